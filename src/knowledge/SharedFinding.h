#pragma once

#include "store/FindingOrigin.h"
#include "store/InfluenceEvidence.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace lirn {

/// The research method tag findings of this version carry.
inline const QString kSharedFindingMethod = QStringLiteral("influences-v1");

/// One finding as exchanged with the shared knowledge server; its JSON keys are its field names.
struct SharedFinding {
    QString subject;
    QString artist;
    QString relation;
    QString speaker;
    QString quote;
    QString context;
    QString sourceURL;
    QString sourceTitle;
    QString publisher;
    QString mediaType;
    QString directness;
    QString provider;
    QString model;
    QString method;
    std::optional<QString> artistWork;
    std::optional<QString> subjectWork;
    std::optional<QString> subjectKind;
    std::optional<QString> publishedAt;
    std::optional<QString> locator;
    std::optional<QStringList> authors;
    /// Seconds since 1970-01-01 00:00 UTC.
    double created = 0;

    /// The wire form of a stored row, with the model and provider that produced it.
    static SharedFinding fromEvidence(const InfluenceEvidence &row, const QString &model,
                                      const QString &provider);
    /// A new evidence row with this id, not yet in any store (texts trimmed, keys derived).
    InfluenceEvidence makeEvidence(const QUuid &id) const;

    bool operator==(const SharedFinding &other) const = default;

    QJsonObject toJsonObject() const;
    /// Compact JSON, keys in declaration order, absent optionals left out.
    QByteArray toJson() const;
    /// Strict: the 14 texts and "created" required; optionals may be missing or null.
    static std::optional<SharedFinding> fromJson(const QJsonObject &object, QString *error = nullptr);

    static QByteArray listToJson(const QList<SharedFinding> &findings);
    /// A JSON array of findings; fails as a whole on any bad element.
    static std::optional<QList<SharedFinding>> listFromJson(const QByteArray &text, QString *error = nullptr);
};

/// The provenance of a saved finding: its model, provider and method, and whether it came from the server.
FindingOrigin makeFindingOrigin(const QUuid &findingID, const SharedFinding &finding, bool remote);

} // namespace lirn
