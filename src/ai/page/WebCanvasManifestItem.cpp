/*
 * Converts the entries of the page's board manifest to and from JSON. It follows the same pattern
 * as the card decoding, with one reader per object and one verdict at the end, but the frame is
 * required and there is no album title or duration.
 */
#include "ai/page/WebCanvasManifestItem.h"

#include "core/Json.h"

namespace lirn {

std::optional<WebCanvasManifestItem> WebCanvasManifestItem::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    WebCanvasManifestItem item;
    item.shapeID = r.requireString(u"shapeId");
    item.musicKitID = r.requireString(u"musicKitId");
    item.kind = r.requireString(u"kind");
    item.title = r.requireString(u"title");
    item.subtitle = r.requireString(u"subtitle");
    item.artworkURL = r.optionalString(u"artworkUrl");
    item.releaseYear = r.optionalInt(u"releaseYear");
    item.notes = r.optionalString(u"notes");
    // The frame is required, so the zeros the struct starts with never stand in for a coordinate
    // the page left out.
    item.x = r.requireDouble(u"x");
    item.y = r.requireDouble(u"y");
    item.w = r.requireDouble(u"w");
    item.h = r.requireDouble(u"h");
    // One check covers all the reads above, so a half-filled item is dropped here and never
    // reaches the caller.
    if (!r.ok())
        return std::nullopt;
    return item;
}

std::optional<QList<WebCanvasManifestItem>> WebCanvasManifestItem::listFromJson(const QJsonArray &array) {
    return decodeJsonObjects<WebCanvasManifestItem>(array);
}

QJsonObject WebCanvasManifestItem::toJson() const {
    QJsonObject object{{QStringLiteral("shapeId"), shapeID},
                       {QStringLiteral("musicKitId"), musicKitID},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("subtitle"), subtitle},
                       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("w"), w},
                       {QStringLiteral("h"), h}};
    // Written only when set, which fits fromJson, where these three keys may be absent.
    putOptional(object, QStringLiteral("artworkUrl"), artworkURL);
    putOptional(object, QStringLiteral("releaseYear"), releaseYear);
    putOptional(object, QStringLiteral("notes"), notes);
    return object;
}

} // namespace lirn
