/*
 * Gathers the music service's library, recent and favorite lists into one value that a collection
 * build can read.
 */
#include "browse/DiscoveryLibrary.h"

#include "music/MusicService.h"

namespace lirn {

DiscoveryLibrary DiscoveryLibrary::fromMusicService(const MusicService &music) {
    DiscoveryLibrary library;
    library.artists = music.library()->libraryArtists();
    library.albums = music.library()->libraryAlbums().isEmpty() ? music.library()->previewAlbums()
                                                                : music.library()->libraryAlbums();
    // Read separately because albums may hold the previews, so a filled list does not show that
    // the index is complete.
    library.hasAlbumIndex = music.library()->hasImportedAlbums();
    library.songs = music.library()->librarySongs();
    library.added = music.library()->recentlyAdded();
    library.played = music.library()->recentlyPlayed();
    library.favorites = music.favorites()->favoriteSongs();
    return library;
}

} // namespace lirn
