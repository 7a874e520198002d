/*
 * Converts a card's context from JSON and back. fromJson checks the card's own texts first and
 * then passes each connection to WebCardConnectionSummary, whose refusal refuses the whole
 * context; toJson builds the same shape in reverse.
 */
#include "canvas/page/WebCardContext.h"

#include "core/Json.h"

#include <QJsonArray>

namespace lirn {

std::optional<WebCardContext> WebCardContext::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    WebCardContext context;
    context.shapeID = r.requireString(u"shapeId");
    context.title = r.requireString(u"title");
    context.subtitle = r.requireString(u"subtitle");
    context.notes = r.requireString(u"notes");
    const QJsonArray connections = r.requireArray(u"connections");
    if (!r.ok())
        return std::nullopt;
    // An empty array is valid and leaves the card without connections. A non-object element ends
    // the decoding here, since toObject would make an empty object of it.
    for (const QJsonValue &value : connections) {
        if (!value.isObject())
            return std::nullopt;
        auto connection = WebCardConnectionSummary::fromJson(value.toObject());
        if (!connection)
            return std::nullopt;
        context.connections.append(std::move(*connection));
    }
    return context;
}

QJsonObject WebCardContext::toJson() const {
    QJsonArray array;
    for (const WebCardConnectionSummary &connection : connections)
        array.append(connection.toJson());
    // The connections key is written even when the list is empty, because fromJson requires it.
    return QJsonObject{{QStringLiteral("shapeId"), shapeID},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("subtitle"), subtitle},
                       {QStringLiteral("notes"), notes},
                       {QStringLiteral("connections"), array}};
}

} // namespace lirn
