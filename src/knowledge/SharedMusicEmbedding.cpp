/*
 * Decodes the shared knowledge server's two JSON answers, a list of catalog vectors and a map of
 * phrase vectors. Both parsers check the outer object first, then pass each number array through
 * the same float reader. They work all or nothing: one malformed entry discards the whole answer,
 * so a caller never receives a partly filled result.
 */
#include "knowledge/SharedMusicEmbedding.h"

#include "core/Json.h"

#include <QHash>

namespace lirn {

namespace {

// A missing key arrives as an undefined value, fails the array test and gives none. An empty array
// is accepted and gives an empty list, so callers cannot take "has a value" to mean "has numbers".
std::optional<QList<float>> floatsFrom(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<float> floats;
    floats.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isDouble())
            return std::nullopt;
        floats.append(float(element.toDouble()));
    }
    return floats;
}

} // namespace

std::optional<QList<SharedMusicEmbedding>> SharedMusicEmbedding::listFromAnswer(const QByteArray &text) {
    const std::optional<QJsonObject> object = parseJsonObject(text);
    if (!object)
        return std::nullopt;
    JsonReader answer(*object);
    const QJsonArray embeddings = answer.requireArray(u"embeddings");
    if (!answer.ok())
        return std::nullopt;
    QList<SharedMusicEmbedding> result;
    result.reserve(embeddings.size());
    for (const QJsonValue &element : embeddings) {
        if (!element.isObject())
            return std::nullopt;
        JsonReader r(element.toObject());
        SharedMusicEmbedding embedding;
        embedding.cacheKey = r.requireString(u"cacheKey");
        embedding.includedArtwork = r.requireBool(u"includedArtwork");
        embedding.includedAudio = r.requireBool(u"includedAudio");
        // The vector is read past the JsonReader, so r.ok() knows nothing about it and both
        // results have to be tested.
        const std::optional<QList<float>> vector = floatsFrom(element.toObject().value(u"vector"));
        if (!r.ok() || !vector)
            return std::nullopt;
        embedding.vector = *vector;
        result.append(embedding);
    }
    return result;
}

std::optional<QHash<QString, QList<float>>> poleVectorsFromAnswer(const QByteArray &text) {
    const std::optional<QJsonObject> object = parseJsonObject(text);
    if (!object)
        return std::nullopt;
    JsonReader answer(*object);
    const QJsonObject poles = answer.requireObject(u"poles");
    if (!answer.ok())
        return std::nullopt;
    QHash<QString, QList<float>> result;
    // An empty "poles" object is a valid answer and gives an empty hash, not none.
    for (auto it = poles.begin(); it != poles.end(); ++it) {
        const std::optional<QList<float>> vector = floatsFrom(it.value());
        if (!vector)
            return std::nullopt;
        result.insert(it.key(), *vector);
    }
    return result;
}

} // namespace lirn
