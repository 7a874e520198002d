/*
 * Converts one connection of a card, along with the neighbour at its other end, from JSON and
 * back, and hashes it. The three functions each spell out the fields by hand, so a new field has
 * to be added to fromJson, toJson and qHash alike; only the defaulted equality picks it up by
 * itself.
 */
#include "canvas/page/WebCardConnectionSummary.h"

#include "ai/page/PageRecordHash.h"
#include "core/Json.h"

namespace lirn {

std::optional<WebCardConnectionSummary> WebCardConnectionSummary::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    WebCardConnectionSummary c;
    c.edgeID = r.requireString(u"edgeId");
    // Any text is accepted as a direction here; the value is kept as sent and not checked against
    // a list of known words.
    c.direction = r.requireString(u"direction");
    c.label = r.requireString(u"label");
    c.curatorNote = r.requireString(u"curatorNote");
    c.quote = r.optionalString(u"quote");
    c.speaker = r.optionalString(u"speaker");
    c.neighborShapeID = r.requireString(u"neighborShapeId");
    c.neighborMusicKitID = r.requireString(u"neighborMusicKitId");
    c.neighborKind = r.requireString(u"neighborKind");
    c.neighborTitle = r.requireString(u"neighborTitle");
    c.neighborSubtitle = r.requireString(u"neighborSubtitle");
    c.neighborArtworkURL = r.optionalString(u"neighborArtworkUrl");
    // One check after all the reads covers every required field, so a half-filled summary is never
    // returned.
    if (!r.ok())
        return std::nullopt;
    return c;
}

QJsonObject WebCardConnectionSummary::toJson() const {
    QJsonObject object{{QStringLiteral("edgeId"), edgeID},
                       {QStringLiteral("direction"), direction},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("curatorNote"), curatorNote},
                       {QStringLiteral("neighborShapeId"), neighborShapeID},
                       {QStringLiteral("neighborMusicKitId"), neighborMusicKitID},
                       {QStringLiteral("neighborKind"), neighborKind},
                       {QStringLiteral("neighborTitle"), neighborTitle},
                       {QStringLiteral("neighborSubtitle"), neighborSubtitle}};
    // The three optional fields are kept out of the initializer list above, which holds just the
    // fields fromJson requires.
    putOptional(object, QStringLiteral("quote"), quote);
    putOptional(object, QStringLiteral("speaker"), speaker);
    putOptional(object, QStringLiteral("neighborArtworkUrl"), neighborArtworkURL);
    return object;
}

// Equal summaries must hash alike, so only fields that operator== compares may go in, and the
// order of the fields is part of the result.
size_t qHash(const WebCardConnectionSummary &c, size_t seed) {
    PageRecordHash h(seed);
    h << c.edgeID << c.direction << c.label << c.curatorNote << c.quote << c.speaker << c.neighborShapeID
      << c.neighborMusicKitID << c.neighborKind << c.neighborTitle << c.neighborSubtitle
      << c.neighborArtworkURL;
    return h.value();
}

} // namespace lirn
