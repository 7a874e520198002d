#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace lirn {

/// The last playing item and position, kept in the defaults under "lirn.savedPlaybackSnapshot"
/// so that the now-playing area survives a restart.
struct SavedPlaybackSnapshot {
    std::optional<QString> musicKitID;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> albumTitle;
    std::optional<QString> artworkURLString;
    /// Seconds.
    double playbackTime = 0;
    /// Seconds.
    double playbackDuration = 0;
    std::optional<QString> contextLabel;
    /// The board's UUID as text (may not parse; the reader decides).
    std::optional<QString> sourceBoardID;
    std::optional<QString> sourceBoardName;
    std::optional<QString> sourceShapeID;

    bool operator==(const SavedPlaybackSnapshot &other) const = default;

    QJsonObject toJsonObject() const;
    /// Compact JSON text with the keys in declaration order; absent texts left out. Empty when
    /// a time is not a finite number (such a record has no JSON form and is not saved).
    QByteArray toJson() const;
    /// Both times are required numbers; the texts may be missing or null but are strings
    /// otherwise; unknown keys are ignored.
    static std::optional<SavedPlaybackSnapshot> fromJson(const QJsonObject &object);
    static std::optional<SavedPlaybackSnapshot> fromJson(const QByteArray &json);
};

} // namespace lirn
