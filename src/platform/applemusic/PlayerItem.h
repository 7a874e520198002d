#pragma once

#include "platform/applemusic/Artwork.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lirn::applemusic {

class Song;

/// What a queue entry plays: a song (or music video) with what the player shows of it and the
/// link of its preview clip.
struct PlayerItem {
    enum class Kind { song, musicVideo, other };

    /// The catalog (or library) id of the item.
    QString id;
    Kind kind = Kind::song;
    QString title;
    /// The artist name, when known.
    std::optional<QString> subtitle;
    std::optional<QString> albumTitle;
    std::optional<Artwork> artwork;
    std::optional<double> durationSeconds;
    /// The preview clip; empty when the item has none.
    QUrl previewURL;

    /// The item of a catalog or library song (a "music-videos" resource gives kind musicVideo).
    static PlayerItem fromSong(const Song &song);

    bool operator==(const PlayerItem &) const = default;
};

/// One entry of the player queue. The entry id is unique within the player for its life, so the
/// same item queued twice gives two entries.
struct PlayerQueueEntry {
    QString id;
    PlayerItem item;

    QString title() const { return item.title; }
    std::optional<QString> subtitle() const { return item.subtitle; }
    std::optional<Artwork> artwork() const { return item.artwork; }

    bool operator==(const PlayerQueueEntry &) const = default;
};

} // namespace lirn::applemusic
