/*
 * Parses a board document and picks out the data of its music cards, checking the shape of the
 * whole node list before collecting anything.
 */
#include "store/BoardDocument.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lirn {

std::optional<QList<QJsonObject>> boardMusicCardData(const QString &documentJSON) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(documentJSON.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue nodesValue = document.object().value(QLatin1StringView("nodes"));
    if (!nodesValue.isArray())
        return std::nullopt;
    const QJsonArray nodes = nodesValue.toArray();
    // A separate pass, so that a bad element anywhere gives none. Unlike this, a music node
    // without a data object is merely skipped below.
    for (const QJsonValue &node : nodes)
        if (!node.isObject())
            return std::nullopt;
    QList<QJsonObject> cards;
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        // The comparison covers type and case: a missing "type", a number or "Music" does not
        // match.
        if (node.value(QLatin1StringView("type")) != QJsonValue(QStringLiteral("music")))
            continue;
        const QJsonValue data = node.value(QLatin1StringView("data"));
        if (data.isObject())
            cards.append(data.toObject());
    }
    return cards;
}

} // namespace lirn
