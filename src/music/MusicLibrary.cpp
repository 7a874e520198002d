// The library's state.
#include "music/MusicLibrary.h"

#include "music/MusicService.h"
#include "music/ObservedSetter.h"

namespace lirn {

LIRN_OBSERVED_SETTER(MusicLibrary, bool, isLoadingLibrary, IsLoadingLibrary)
LIRN_OBSERVED_SETTER(MusicLibrary, bool, didLoadDuringSetup, DidLoadDuringSetup)
LIRN_OBSERVED_SETTER(MusicLibrary, const QStringList &, failedLibraryRequests, FailedLibraryRequests)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, previewAlbums, PreviewAlbums)
LIRN_OBSERVED_SETTER(MusicLibrary, int, libraryRevision, LibraryRevision)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, libraryArtists, LibraryArtists)
LIRN_OBSERVED_SETTER(MusicLibrary, const ImportCounts &, importCounts, ImportCounts)
LIRN_OBSERVED_SETTER(MusicLibrary, const QString &, importStage, ImportStage)
LIRN_OBSERVED_SETTER(MusicLibrary, bool, hasImportedAlbums, HasImportedAlbums)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, libraryAlbums, LibraryAlbums)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, librarySongs, LibrarySongs)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, libraryPlaylists, LibraryPlaylists)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, recentlyPlayed, RecentlyPlayed)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, recentlyAdded, RecentlyAdded)
LIRN_OBSERVED_SETTER(MusicLibrary, const QList<MusicItemSummary> &, recentArtists, RecentArtists)
LIRN_OBSERVED_SETTER(MusicLibrary, bool, hasLoadedRecentActivity, HasLoadedRecentActivity)
LIRN_OBSERVED_SETTER(MusicLibrary, const QSet<QString> &, recentActivityKeys, RecentActivityKeys)

void MusicLibrary::setLocalLibraryIndex(const LocalLibraryIndex &value) {
    // A new index is always announced: it has no cheap equality, and every build is fresh.
    m_localLibraryIndex = value;
    emit localLibraryIndexChanged();
}

MusicLibrary::MusicLibrary(MusicService *music) : QObject(music), m_music(music) {
    // Over a connection too slow to finish a request in time, each request of the library load
    // would wait out a deadline of its own, one after another: the first time-out ends it. A
    // request begun before the running import (one of a run the log-out cancelled) is not its.
    if (m_music->client())
        connect(m_music->client(), &applemusic::AppleMusicClient::requestTimedOut, this,
                [this](quint64 request) {
                    if (!m_isLoadingLibrary || request <= m_requestsBeforeImport)
                        return;
                    m_importTimedOut = true;
                    m_importCancel.cancel();
                });
}

void MusicLibrary::reset() {
    setPreviewAlbums({});
    setLibraryArtists({});
    setLibraryAlbums({});
    setLibrarySongs({});
    setLibraryPlaylists({});
    setRecentlyPlayed({});
    setRecentlyAdded({});
    setRecentArtists({});
    setRecentActivityKeys({});
    setLocalLibraryIndex(LocalLibraryIndex());
    setImportCounts({});
    setFailedLibraryRequests({});
    setHasImportedAlbums(false);
    setHasLoadedRecentActivity(false);
    m_lastCompleteImport.reset();
    setLibraryRevision(m_libraryRevision + 1);
}

} // namespace lirn
