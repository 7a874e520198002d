#pragma once

#include "browse/BrowseSources.h"
#include "music/MusicItemSummary.h"
#include "music/TrackPreviewItem.h"
#include "store/EvidenceDTO.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace lirn {

/// One album shown by the browse screens: a board album card, the album of a board song card
/// or a library album.
struct BrowseRecord {
    QString title;
    QString artist;
    /// The record key of `title` and `artist`.
    QString id;
    std::optional<MusicItemSummary> album;
    std::optional<QString> cover;
    /// Names of the boards holding a card of the album or one of its songs.
    QSet<QString> boards;
    /// Titles of the album's songs found on boards, each once, in the order found.
    QStringList songs;
    /// Evidence about the album's artist; rows citing this album first.
    BrowseSources sources;
    /// The board songs that carry a catalog identifier, each identifier once.
    QList<TrackPreviewItem> boardTracks;

    /// True when the evidence names this album or one of its songs as its artist's work
    /// (compared case-insensitively).
    bool isCitedBy(const EvidenceDTO &evidence) const;

    bool operator==(const BrowseRecord &other) const = default;
};

} // namespace lirn
