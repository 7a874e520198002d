#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <optional>

namespace lirn {

/// A short encyclopedia summary of a card's subject.
struct WikipediaSummary {
    /// The page title as the source gives it.
    QString title;
    /// The page's short description.
    std::optional<QString> description;
    /// The lead paragraph as plain text.
    QString extract;
    /// The page's address for desktop browsers.
    std::optional<QUrl> pageURL;

    bool operator==(const WikipediaSummary &other) const = default;
};

inline size_t qHash(const WikipediaSummary &summary, size_t seed = 0) {
    return qHashMulti(seed, summary.title, summary.description.value_or(QString()), summary.extract,
                      summary.pageURL.value_or(QUrl()));
}

} // namespace lirn
