/*
 * Compares the albums of one artist, judges their age and turns them into JSON and back. toJson()
 * and fromJson() must agree on the three key names, and fromJson() gives either a whole value or
 * none.
 */
#include "browse/BrowseAlbums.h"

#include "core/Json.h"

namespace lirn {

bool BrowseAlbums::isStale(const QDateTime &now) const {
    // The limit itself still counts as fresh: 3,600,000 ms is not stale, 3,600,001 ms is. A time
    // after now gives a negative distance.
    return !refreshed || refreshed->msecsTo(now) > kCatalogFreshMSecs;
}

bool BrowseAlbums::operator==(const BrowseAlbums &other) const {
    if (saved != other.saved || catalog != other.catalog)
        return false;
    if (refreshed.has_value() != other.refreshed.has_value())
        return false;
    // Both dates are present or both absent by now, so testing one is enough before reading both.
    return !refreshed || *refreshed == *other.refreshed;
}

QByteArray BrowseAlbums::toJson() const {
    OrderedJsonWriter writer;
    writer.addRaw(QStringLiteral("saved"), encodeMusicItemSummaries(saved));
    writer.addRaw(QStringLiteral("catalog"), encodeMusicItemSummaries(catalog));
    if (refreshed)
        writer.addDate(QStringLiteral("refreshed"), *refreshed);
    return writer.toJson();
}

std::optional<BrowseAlbums> BrowseAlbums::fromJson(const QByteArray &json) {
    const std::optional<QJsonObject> object = parseJsonObject(json);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    const QJsonArray savedArray = reader.requireArray(u"saved");
    const QJsonArray catalogArray = reader.requireArray(u"catalog");
    const std::optional<QDateTime> refreshed = reader.optionalDate(u"refreshed");
    if (!reader.ok())
        return std::nullopt;
    std::optional<QList<MusicItemSummary>> saved = decodeMusicItemSummaries(savedArray);
    std::optional<QList<MusicItemSummary>> catalog = decodeMusicItemSummaries(catalogArray);
    // One undecodable list rejects the whole value, so a caller does not mistake it for an artist
    // without albums.
    if (!saved || !catalog)
        return std::nullopt;
    return BrowseAlbums{std::move(*saved), std::move(*catalog), refreshed};
}

} // namespace lirn
