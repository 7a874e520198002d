/*
 * Copies what the player shows of a Song into a plain value, so the item does not refer back to
 * the song.
 */
#include "platform/applemusic/PlayerItem.h"

#include "platform/applemusic/Song.h"

namespace lirn::applemusic {

PlayerItem PlayerItem::fromSong(const Song &song) {
    PlayerItem item;
    item.id = song.id();
    switch (song.kind()) {
    case ResourceKind::song:
        item.kind = Kind::song;
        break;
    case ResourceKind::musicVideo:
        item.kind = Kind::musicVideo;
        break;
    // Other resource kinds still give a filled item, marked only by its kind.
    default:
        item.kind = Kind::other;
        break;
    }
    item.title = song.name();
    item.subtitle = song.artistName();
    item.albumTitle = song.albumName();
    item.artwork = song.artwork();
    item.durationSeconds = song.durationSeconds();
    // A missing preview becomes an empty QUrl, not an absent optional.
    item.previewURL = song.previewURL().value_or(QUrl());
    return item;
}

} // namespace lirn::applemusic
