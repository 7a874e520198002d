/*
 * Gives TrackPreviewItem its equality, hash, duration text and JSON form. The two encoders write
 * six keys that fromJson reads back, so a new field has to be added to all three, and also to
 * operator== and qHash, which must agree for the type to work as a key in QHash or QSet. The list
 * functions pass the work to shared JSON templates.
 */
#include "music/TrackPreviewItem.h"

#include "core/Json.h"
#include "music/ValueHashing.h"

#include <cmath>

namespace lirn {

namespace {

// JSON has no notation for NaN or infinity, so a duration with such a value is written as if
// absent. Both encoders go through here and so agree; an item with a NaN duration is decoded again
// without one.
std::optional<double> finiteOrAbsent(const std::optional<double> &value) {
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

} // namespace

bool TrackPreviewItem::operator==(const TrackPreviewItem &other) const {
    return id == other.id && trackNumber == other.trackNumber && title == other.title &&
           artistName == other.artistName &&
           valuehash::sameOptionalDouble(durationSeconds, other.durationSeconds) &&
           artworkURLString == other.artworkURLString;
}

// Items that compare equal must hash alike: combineOptional folds -0 into 0 because operator==
// treats them as equal.
size_t qHash(const TrackPreviewItem &item, size_t seed) {
    using namespace valuehash;
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combineOptional(seed, item.trackNumber);
    seed = combine(seed, item.title);
    seed = combine(seed, item.artistName);
    seed = combineOptional(seed, item.durationSeconds);
    seed = combineOptional(seed, item.artworkURLString);
    return seed;
}

QString TrackPreviewItem::durationText() const {
    // "!(d > 0)" also rejects NaN.
    if (!durationSeconds || !(*durationSeconds > 0))
        return QString();
    const double d = *durationSeconds;
    // Beyond this a whole number of seconds no longer fits; no real track comes near it.
    if (!std::isfinite(d) || d >= 9.2e18)
        return QString();
    // The fraction is cut off, not rounded: 215.9 becomes 215 and gives "3:35", 3725 gives
    // "62:05", and 0.5 gives "0:00".
    const qint64 s = qint64(d);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject TrackPreviewItem::toJsonObject() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    putOptional(o, QStringLiteral("trackNumber"), trackNumber);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("artistName"), artistName);
    putOptional(o, QStringLiteral("durationSeconds"), finiteOrAbsent(durationSeconds));
    putOptional(o, QStringLiteral("artworkURLString"), artworkURLString);
    return o;
}

QByteArray TrackPreviewItem::toJson() const {
    // QJsonObject keeps its keys sorted, so the text is built with a separate writer, where the
    // order of these calls matters.
    OrderedJsonWriter w;
    w.add(QStringLiteral("id"), id)
        .addOptional(QStringLiteral("trackNumber"), trackNumber)
        .add(QStringLiteral("title"), title)
        .add(QStringLiteral("artistName"), artistName)
        .addOptional(QStringLiteral("durationSeconds"), finiteOrAbsent(durationSeconds))
        .addOptional(QStringLiteral("artworkURLString"), artworkURLString);
    return w.toJson();
}

std::optional<TrackPreviewItem> TrackPreviewItem::fromJson(const QJsonObject &object) {
    JsonReader r(object);
    TrackPreviewItem t;
    t.id = r.requireString(u"id");
    t.trackNumber = r.optionalInt(u"trackNumber");
    t.title = r.requireString(u"title");
    t.artistName = r.requireString(u"artistName");
    t.durationSeconds = r.optionalDouble(u"durationSeconds");
    t.artworkURLString = r.optionalString(u"artworkURLString");
    // One check after all the reads covers every field; on failure the partly filled item is
    // dropped.
    if (!r.ok())
        return std::nullopt;
    return t;
}

std::optional<TrackPreviewItem> TrackPreviewItem::fromJson(const QByteArray &json) {
    return decodeJsonObject<TrackPreviewItem>(json);
}

QByteArray encodeTrackPreviewItems(const QList<TrackPreviewItem> &tracks) {
    return jsonArrayOf(tracks);
}

std::optional<QList<TrackPreviewItem>> decodeTrackPreviewItems(const QJsonArray &array) {
    return decodeJsonObjects<TrackPreviewItem>(array);
}

std::optional<QList<TrackPreviewItem>> decodeTrackPreviewItems(const QByteArray &json) {
    return decodeJsonObjects<TrackPreviewItem>(json);
}

} // namespace lirn
