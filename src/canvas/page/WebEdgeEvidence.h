#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

/// One cited evidence item of a connection.
struct WebEdgeEvidence {
    std::optional<QStringList> authors;
    std::optional<QString> locator;
    QString speaker;
    QString quote;
    QString context;
    QString sourceURL;
    QString sourceTitle;
    QString publisher;
    QString publishedAt;
    QString relationType;
    QString directness;
    QString artistWork;
    QString subjectWork;

    /// sourceURL + "|" + speaker + "|" + the first 28 characters of quote.
    QString id() const;

    static std::optional<WebEdgeEvidence> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    bool operator==(const WebEdgeEvidence &other) const = default;
};

size_t qHash(const WebEdgeEvidence &evidence, size_t seed = 0);

} // namespace lirn
