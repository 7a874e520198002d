// The persisted library cache: snapshots written in call order behind one another, read once
// at launch.
#include "music/MusicLibrary.h"

#include "music/MusicService.h"

#include "core/Clock.h"
#include "music/PersistedLibraryCache.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace lirn {

namespace {

// One worker: every write waits for the one before it, so the file ends with the latest call.
QThreadPool &cacheWriter() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

} // namespace

std::optional<QString> MusicLibrary::libraryCacheURL() {
    return PersistedLibraryCache::location();
}

void MusicLibrary::writeLibraryCache() {
    const std::optional<QString> location = libraryCacheURL();
    if (!location)
        return;
    PersistedLibraryCache cache;
    cache.libraryArtists = m_libraryArtists;
    cache.updatedAt = Clock::now();
    cache.lastCompleteImport = m_lastCompleteImport;
    cache.recentlyPlayed = m_recentlyPlayed;
    cache.recentlyAdded = m_recentlyAdded;
    cache.recentArtists = m_recentArtists;
    cache.favoriteSongs = m_music->favorites()->favoriteSongs();
    cache.favoriteIDs =
        QStringList(m_music->favorites()->favoriteIDs().cbegin(), m_music->favorites()->favoriteIDs().cend());
    cache.libraryAlbums = m_libraryAlbums;
    cache.librarySongs = m_librarySongs;
    cache.libraryPlaylists = m_libraryPlaylists;
    const CancelToken cancel = m_cacheCancel;
    const quint64 epoch = PersistedLibraryCache::epoch();
    const QString path = *location;
    m_cacheWrite = QtConcurrent::run(&cacheWriter(), [cache = std::move(cache), path, cancel, epoch] {
        (void)PersistedLibraryCache::write(cache, path, cancel, epoch);
    });
}

void MusicLibrary::cancelCacheWrites() {
    m_cacheCancel.cancel();
    m_cacheCancel = CancelToken();
    PersistedLibraryCache::advanceEpoch();
    // Queued writes now end at once; one already past its last check is committing its file.
    // Waiting for it means a removal that follows cannot be undone by that file arriving.
    cacheWriter().waitForDone();
}

QCoro::Task<void> MusicLibrary::loadLibraryCache() {
    const std::optional<QString> location = libraryCacheURL();
    if (!location)
        co_return;
    const QString path = *location;
    QPointer<MusicLibrary> self(this);
    const quint64 generation = m_generation;
    QFuture<std::optional<PersistedLibraryCache>> reading =
        QtConcurrent::run([path] { return PersistedLibraryCache::read(path); });
    const std::optional<PersistedLibraryCache> cache = co_await reading;
    // A file read before a log-out is the signed-out account's.
    if (!self || !cache || cancelledSince(generation))
        co_return;
    // An import started meanwhile fills everything itself.
    if (m_isLoadingLibrary)
        co_return;

    if (cache->lastCompleteImport)
        m_lastCompleteImport = *cache->lastCompleteImport;
    else if (cache->libraryArtists && !cache->libraryAlbums.isEmpty() && !cache->librarySongs.isEmpty() &&
             !cache->libraryPlaylists.isEmpty())
        m_lastCompleteImport = cache->updatedAt;
    else
        m_lastCompleteImport.reset();
    setLibraryArtists(cache->libraryArtists.value_or(QList<MusicItemSummary>()));
    setRecentlyPlayed(cache->recentlyPlayed);
    setRecentlyAdded(cache->recentlyAdded);
    setRecentArtists(cache->recentArtists);
    m_music->favorites()->setFavoriteSongs(cache->favoriteSongs);
    m_music->favorites()->setFavoriteIDs(
        QSet<QString>(cache->favoriteIDs.cbegin(), cache->favoriteIDs.cend()));
    setLibraryAlbums(cache->libraryAlbums);
    setHasImportedAlbums(!m_libraryAlbums.isEmpty());
    setLibrarySongs(cache->librarySongs);
    setLibraryPlaylists(cache->libraryPlaylists);
    if (!m_recentlyPlayed.isEmpty() || !m_recentlyAdded.isEmpty())
        setHasLoadedRecentActivity(true);
    setLibraryRevision(m_libraryRevision + 1);
    co_await rebuildLocalIndex();
}

} // namespace lirn
