/*
 * Picks the page of a search result that belongs to a resource kind.
 */
#include "platform/applemusic/CatalogRequests.h"

namespace lirn::applemusic {

const ResourceCollection &SearchResults::of(ResourceKind kind) const {
    // Static because a reference to it is returned for kinds without a page; a local would be gone
    // by then.
    static const ResourceCollection empty;
    switch (kind) {
    case ResourceKind::song:
        return songs;
    case ResourceKind::album:
        return albums;
    case ResourceKind::artist:
        return artists;
    case ResourceKind::playlist:
        return playlists;
    case ResourceKind::musicVideo:
        return musicVideos;
    case ResourceKind::station:
        return stations;
    case ResourceKind::other:
        break;
    }
    return empty;
}

} // namespace lirn::applemusic
