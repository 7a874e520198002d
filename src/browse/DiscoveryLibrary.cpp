#include "browse/DiscoveryLibrary.h"

#include "music/MusicService.h"

namespace lirn {

DiscoveryLibrary DiscoveryLibrary::fromMusicService(const MusicService &music) {
    DiscoveryLibrary library;
    library.artists = music.libraryArtists();
    library.albums = music.libraryAlbums().isEmpty() ? music.previewAlbums() : music.libraryAlbums();
    library.hasAlbumIndex = music.hasImportedAlbums();
    library.songs = music.librarySongs();
    library.added = music.recentlyAdded();
    library.played = music.recentlyPlayed();
    library.favorites = music.favorites()->favoriteSongs();
    return library;
}

} // namespace lirn
