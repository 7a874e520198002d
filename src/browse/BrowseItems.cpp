/*
 * Turns what a browse page shows into items for playing or placing, either filling a track's gaps
 * from its record or stripping an item down to a plain card.
 */
#include "browse/BrowseItems.h"

namespace lirn::BrowseItems {

MusicItemSummary trackItem(const TrackPreviewItem &track, const BrowseRecord &record) {
    MusicItemSummary item;
    item.id = track.id;
    item.kind = CanvasNodeKind::song;
    item.title = track.title;
    item.subtitle = track.artistName.isEmpty() ? record.artist : track.artistName;
    item.albumTitle = record.title;
    // The track's own artwork wins, then the record's cover, then the album's artwork.
    if (track.artworkURLString)
        item.artworkURLString = track.artworkURLString;
    else if (record.cover)
        item.artworkURLString = record.cover;
    else if (record.album)
        item.artworkURLString = record.album->artworkURLString;
    item.accentHex = kPlainAccent;
    if (record.album) {
        item.releaseYear = record.album->releaseYear;
        item.genreNames = record.album->genreNames;
    }
    item.durationSeconds = track.durationSeconds;
    return item;
}

CanvasNode creditCard(const MusicItemSummary &item) {
    MusicItemSummary plain = item;
    // Only the copy is stripped, so the caller's item keeps its year, duration and genres.
    plain.accentHex = kCreditCardAccent;
    plain.releaseYear.reset();
    plain.durationSeconds.reset();
    plain.genreNames.clear();
    return plain.makeCanvasNode(QString(), false, 0, 0, 0);
}

} // namespace lirn::BrowseItems
