// The catalog's caches.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"
#include "music/ObservedSetter.h"

namespace lirn {

// Changes the catalog's in-memory caches and announces each change of an observed one by a signal.
// Whole-value replacement goes through the generated setters, while single inserts and clears edit
// the hash in place and then emit themselves.
LIRN_OBSERVED_SETTER(MusicCatalog, const ArtworkCache &, artworkCache, ArtworkCache)
LIRN_OBSERVED_SETTER(MusicCatalog, const ResolveCache &, resolveCache, ResolveCache)
LIRN_OBSERVED_SETTER(MusicCatalog, const QuickSearchCache &, quickSearchCache, QuickSearchCache)
LIRN_OBSERVED_SETTER(MusicCatalog, int, quickSearchGeneration, QuickSearchGeneration)

MusicCatalog::MusicCatalog(MusicService *music) : QObject(music), m_music(music) {}

void MusicCatalog::insertArtwork(const QString &id, const applemusic::Artwork &artwork) {
    m_artworkCache.insert(id, artwork);
    emit artworkCacheChanged();
}

void MusicCatalog::storeQuickSearchResults(const QList<MusicItemSummary> &results, const QString &key) {
    if (results.size() > 500)
        return;
    // The 64th key still fits; the next store finds 64 and starts over with one, even when its key
    // was already present.
    if (m_quickSearchCache.size() > 63) {
        m_quickSearchCache.clear();
        emit quickSearchCacheChanged();
    }
    m_quickSearchCache.insert(key, results);
    emit quickSearchCacheChanged();
}

void MusicCatalog::clearQuickSearchCache() {
    m_quickSearchCache.clear();
    emit quickSearchCacheChanged();
}

void MusicCatalog::reset() {
    m_albumTracks.clear();
    // Dropping the futures does not cancel their work.
    m_albumRequests.clear();
    m_portraitURLs.clear();
    m_resolveCache.clear();
    // Directly connected slots run here, while the artwork and quick-search caches are still
    // filled.
    emit resolveCacheChanged();
    m_artworkCache.clear();
    emit artworkCacheChanged();
    clearQuickSearchCache();
}

} // namespace lirn
