// The catalog's caches.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

namespace lirn {

#define LIRN_OBSERVED_SETTER(Type, name, Name)                                                               \
    void MusicCatalog::set##Name(Type value) {                                                               \
        if (m_##name == value)                                                                               \
            return;                                                                                          \
        m_##name = value;                                                                                    \
        emit name##Changed();                                                                                \
    }

LIRN_OBSERVED_SETTER(const ArtworkCache &, artworkCache, ArtworkCache)
LIRN_OBSERVED_SETTER(const ResolveCache &, resolveCache, ResolveCache)
LIRN_OBSERVED_SETTER(const QuickSearchCache &, quickSearchCache, QuickSearchCache)
LIRN_OBSERVED_SETTER(int, quickSearchGeneration, QuickSearchGeneration)

#undef LIRN_OBSERVED_SETTER

MusicCatalog::MusicCatalog(MusicService *music) : QObject(music), m_music(music) {}

void MusicCatalog::insertArtwork(const QString &id, const applemusic::Artwork &artwork) {
    m_artworkCache.insert(id, artwork);
    emit artworkCacheChanged();
}

void MusicCatalog::storeQuickSearchResults(const QList<MusicItemSummary> &results, const QString &key) {
    if (results.size() > 500)
        return;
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
    m_albumRequests.clear();
    m_portraitURLs.clear();
    m_resolveCache.clear();
    emit resolveCacheChanged();
    m_artworkCache.clear();
    emit artworkCacheChanged();
    clearQuickSearchCache();
}

} // namespace lirn
