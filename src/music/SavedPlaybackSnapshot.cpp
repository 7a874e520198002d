/*
 * Converts the saved playback record to JSON and back. There are two ways out: toJsonObject builds
 * an object for use inside other JSON code, while toJson writes the text itself so that the keys
 * keep a fixed order. Both ways in lead to a complete record or none. The key names are spelled
 * out in toJsonObject, toJson and fromJson, so a new or renamed field has to be changed in all
 * three.
 */
#include "music/SavedPlaybackSnapshot.h"

#include "core/Json.h"

#include <cmath>

namespace lirn {

// QJsonObject keeps its keys sorted by name, so the order of these inserts does not show in the
// result.
QJsonObject SavedPlaybackSnapshot::toJsonObject() const {
    QJsonObject o;
    putOptional(o, QStringLiteral("musicKitID"), musicKitID);
    putOptional(o, QStringLiteral("title"), title);
    putOptional(o, QStringLiteral("subtitle"), subtitle);
    putOptional(o, QStringLiteral("albumTitle"), albumTitle);
    putOptional(o, QStringLiteral("artworkURLString"), artworkURLString);
    // Both times are written even when zero, because fromJson rejects a record that lacks either.
    o.insert(QStringLiteral("playbackTime"), playbackTime);
    o.insert(QStringLiteral("playbackDuration"), playbackDuration);
    putOptional(o, QStringLiteral("contextLabel"), contextLabel);
    putOptional(o, QStringLiteral("sourceBoardID"), sourceBoardID);
    putOptional(o, QStringLiteral("sourceBoardName"), sourceBoardName);
    putOptional(o, QStringLiteral("sourceShapeID"), sourceShapeID);
    return o;
}

QByteArray SavedPlaybackSnapshot::toJson() const {
    // A non-finite number would come out as null and make the record unreadable.
    if (!std::isfinite(playbackTime) || !std::isfinite(playbackDuration))
        return QByteArray();
    // Adds the keys in the order in which the struct declares its fields; moving a line here
    // changes the stored text.
    OrderedJsonWriter w;
    w.addOptional(QStringLiteral("musicKitID"), musicKitID)
        .addOptional(QStringLiteral("title"), title)
        .addOptional(QStringLiteral("subtitle"), subtitle)
        .addOptional(QStringLiteral("albumTitle"), albumTitle)
        .addOptional(QStringLiteral("artworkURLString"), artworkURLString)
        .add(QStringLiteral("playbackTime"), playbackTime)
        .add(QStringLiteral("playbackDuration"), playbackDuration)
        .addOptional(QStringLiteral("contextLabel"), contextLabel)
        .addOptional(QStringLiteral("sourceBoardID"), sourceBoardID)
        .addOptional(QStringLiteral("sourceBoardName"), sourceBoardName)
        .addOptional(QStringLiteral("sourceShapeID"), sourceShapeID);
    return w.toJson();
}

std::optional<SavedPlaybackSnapshot> SavedPlaybackSnapshot::fromJson(const QJsonObject &object) {
    // The reader is asked once, after all fields are read, whether anything went wrong, so s may
    // be half filled until then and must not be returned before that check.
    JsonReader r(object);
    SavedPlaybackSnapshot s;
    s.musicKitID = r.optionalString(u"musicKitID");
    s.title = r.optionalString(u"title");
    s.subtitle = r.optionalString(u"subtitle");
    s.albumTitle = r.optionalString(u"albumTitle");
    s.artworkURLString = r.optionalString(u"artworkURLString");
    s.playbackTime = r.requireDouble(u"playbackTime");
    s.playbackDuration = r.requireDouble(u"playbackDuration");
    s.contextLabel = r.optionalString(u"contextLabel");
    s.sourceBoardID = r.optionalString(u"sourceBoardID");
    s.sourceBoardName = r.optionalString(u"sourceBoardName");
    s.sourceShapeID = r.optionalString(u"sourceShapeID");
    if (!r.ok())
        return std::nullopt;
    return s;
}

std::optional<SavedPlaybackSnapshot> SavedPlaybackSnapshot::fromJson(const QByteArray &json) {
    return decodeJsonObject<SavedPlaybackSnapshot>(json);
}

} // namespace lirn
