#pragma once

#include "music/MusicItemSummary.h"

#include <QList>

namespace lirn {

class MusicService;

/// A copy of the user's library lists that one collection build reads.
struct DiscoveryLibrary {
    QList<MusicItemSummary> artists;
    /// The library albums, or the preview albums while the library has none.
    QList<MusicItemSummary> albums;
    /// The library's album list is complete.
    bool hasAlbumIndex = false;
    QList<MusicItemSummary> songs;
    QList<MusicItemSummary> added;
    QList<MusicItemSummary> played;
    QList<MusicItemSummary> favorites;

    /// Copies the service's lists (main thread).
    static DiscoveryLibrary fromMusicService(const MusicService &music);
};

} // namespace lirn
