/*
 * Judges what a local server's probe brought back: the status decides whether the server is there,
 * and only a 2xx body is read for model names. A listing that cannot be read costs the server its
 * models, not its place among those found.
 */
#include "ai/LocalServerListing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirn {

namespace {

// LM Studio's listings say "embedding" or "embeddings"; such a model cannot chat.
bool isEmbeddingModel(const QJsonObject &entry) {
    // A missing type reads as empty text and matches neither word, so such an entry counts as a
    // chat model.
    const QString type = entry.value(QStringLiteral("type")).toString();
    return type.compare(u"embedding", Qt::CaseInsensitive) == 0 ||
           type.compare(u"embeddings", Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList localServerChatModels(const QByteArray &body, LocalServerListing listing) {
    const QString listKey =
        listing == LocalServerListing::ollama ? QStringLiteral("models") : QStringLiteral("data");
    const QString nameKey =
        listing == LocalServerListing::ollama ? QStringLiteral("name") : QStringLiteral("id");
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonValue list = document.object().value(listKey);
    if (!list.isArray())
        return {};
    QStringList result;
    for (const QJsonValue &entry : list.toArray()) {
        const QJsonValue name = entry.toObject().value(nameKey);
        // One bad entry drops the names already gathered too: ids "a" and then 7 give an empty
        // list, not "a".
        if (!entry.isObject() || !name.isString())
            return {};
        if (!name.toString().isEmpty() && !isEmbeddingModel(entry.toObject()))
            result.append(name.toString());
    }
    return result;
}

std::optional<DetectedLocalServer> localServerFound(const std::optional<LocalServerAnswer> &answer,
                                                    LocalServerListing listing, DetectedLocalServer server) {
    if (!answer)
        return std::nullopt;
    // Must come before the 2xx check, which would report a server that wants a key as absent.
    if (answer->status == 401 || answer->status == 403) {
        server.needsKey = true;
        return server;
    }
    if (answer->status < 200 || answer->status >= 300)
        return std::nullopt;
    server.models = localServerChatModels(answer->body, listing);
    return server;
}

} // namespace lirn
