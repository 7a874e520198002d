#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// One entry of the shared credits index: a writer, publication or speaker and how widely it
/// is cited. JSON keys are the field names; all four are required.
struct CreditSummary {
    QString kind; ///< "author", "publisher" or "speaker"
    QString name;
    qint64 artistCount = 0;
    qint64 findingCount = 0;

    /// kind + "|" + name, lower-cased: two entries differing only in case share it.
    QString id() const;

    bool operator==(const CreditSummary &other) const = default;

    /// A JSON array of summaries; fails as a whole on any bad element.
    static std::optional<QList<CreditSummary>> listFromJson(const QByteArray &text);
};

size_t qHash(const CreditSummary &summary, size_t seed = 0);

} // namespace lirn
