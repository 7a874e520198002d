/*
 * Converts cards between the page's JSON messages and WebCanvasCard values, and hashes them.
 * Decoding runs every field through one JsonReader, whose failure state decides at the end whether
 * a card comes back at all. The list functions build on that single-card decoding, and toJson
 * writes the same ten keys back.
 */
#include "ai/page/WebCanvasCard.h"

#include "ai/page/PageRecordHash.h"
#include "core/Json.h"

namespace lirn {

std::optional<WebCanvasCard> WebCanvasCard::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    WebCanvasCard card;
    card.shapeID = r.requireString(u"shapeId");
    card.musicKitID = r.requireString(u"musicKitId");
    card.kind = r.requireString(u"kind");
    card.title = r.requireString(u"title");
    card.subtitle = r.requireString(u"subtitle");
    card.albumTitle = r.optionalString(u"albumTitle");
    card.artworkURL = r.optionalString(u"artworkUrl");
    card.releaseYear = r.optionalInt(u"releaseYear");
    card.durationSeconds = r.optionalDouble(u"durationSeconds");
    card.notes = r.optionalString(u"notes");
    if (!r.ok())
        return std::nullopt;
    return card;
}

std::optional<QList<WebCanvasCard>> WebCanvasCard::listFromJson(const QJsonArray &array) {
    return decodeJsonObjects<WebCanvasCard>(array);
}

std::optional<QList<WebCanvasCard>> WebCanvasCard::requireList(JsonReader &reader, QStringView key) {
    const QJsonArray array = reader.requireArray(key);
    // Stops a missing key from passing as a list that is merely empty. A card that fails below is
    // not recorded in the reader, which is not passed on, so callers must test the returned
    // optional and not just reader.ok().
    if (!reader.ok())
        return std::nullopt;
    return listFromJson(array);
}

QJsonObject WebCanvasCard::toJson() const {
    QJsonObject object{{QStringLiteral("shapeId"), shapeID},
                       {QStringLiteral("musicKitId"), musicKitID},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("subtitle"), subtitle}};
    putOptional(object, QStringLiteral("albumTitle"), albumTitle);
    putOptional(object, QStringLiteral("artworkUrl"), artworkURL);
    putOptional(object, QStringLiteral("releaseYear"), releaseYear);
    putOptional(object, QStringLiteral("durationSeconds"), durationSeconds);
    putOptional(object, QStringLiteral("notes"), notes);
    return object;
}

size_t qHash(const WebCanvasCard &card, size_t seed) {
    // Feeds in the same ten fields that the defaulted operator== compares. Equal cards must hash
    // equally, so never add a value here that equality ignores.
    PageRecordHash h(seed);
    h << card.shapeID << card.musicKitID << card.kind << card.title << card.subtitle << card.albumTitle
      << card.artworkURL << card.releaseYear << card.durationSeconds << card.notes;
    return h.value();
}

} // namespace lirn
