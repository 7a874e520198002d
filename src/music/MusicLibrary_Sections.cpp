// Library sections: the lists the canvas and the palette show before anything is typed, and
// the launch refresh that brings the cached library up to date.
#include "music/MusicLibrary.h"

#include "music/MusicService.h"

#include "core/Clock.h"
#include "music/LibraryKeys.h"

#include <QPointer>

namespace lirn {

using applemusic::AppleMusicResult;

// Answers a section word with a list put together from what the library holds in memory, and
// decides at refresh how much to read again. librarySectionItems first loads recent activity and
// favourites if they are missing, then picks sources by section, dropping duplicates by key.
// refreshRecentlyAdded runs a full import when the last complete one is absent or stale, or when
// the recently added page differs; otherwise it settles for refreshRecentActivity.
QCoro::Task<QList<MusicItemSummary>> MusicLibrary::librarySectionItems(QString section) {
    const QString word = section;
    if (!m_music->isAuthorized())
        co_return QList<MusicItemSummary>();
    QPointer<MusicLibrary> self(this);
    // Not tried during an import: a refresh from outside one gives up at its first check while the
    // library is loading.
    if (!m_hasLoadedRecentActivity && !m_isLoadingLibrary) {
        co_await refreshRecentActivity(std::nullopt, false);
        if (!self)
            co_return QList<MusicItemSummary>();
    }
    if (m_music->favorites()->favoriteSongs().isEmpty() && !m_music->favorites()->isLoadingFavorites() &&
        !m_isLoadingLibrary) {
        co_await m_music->favorites()->loadFavorites();
        if (!self)
            co_return QList<MusicItemSummary>();
    }

    QList<MusicItemSummary> result;
    QSet<QString> keys;
    // favourite: always flagged; otherwise as the favourite test decides.
    const auto take = [&](const QList<MusicItemSummary> &source, qsizetype limit, bool favourite,
                          std::optional<CanvasNodeKind> kind) {
        qsizetype taken = 0;
        for (const MusicItemSummary &item : source) {
            if (limit >= 0 && taken >= limit)
                break;
            if (kind && item.kind != *kind)
                continue;
            // Counted before the duplicate test, so repeats use up the limit: if two of the first
            // four added items are already listed, a limit of 4 appends only two. A negative limit
            // means no limit.
            ++taken;
            const QString key = libraryItemKey(item);
            if (keys.contains(key))
                continue;
            keys.insert(key);
            result.append(item.withLibraryFlags(
                true, favourite ||
                          m_music->favorites()->isFavorite(item.id, item.title, item.subtitle, item.kind)));
        }
        return taken;
    };
    if (word == QLatin1String("Favorites")) {
        take(m_music->favorites()->favoriteSongs(), 24, true, std::nullopt);
    } else if (word == QLatin1String("Artists")) {
        take(m_recentArtists, 16, false, std::nullopt);
    } else if (word == QLatin1String("Albums")) {
        take(m_recentlyPlayed, -1, false, CanvasNodeKind::album);
        take(m_recentlyAdded, -1, false, CanvasNodeKind::album);
        // The count of album items kept from both recent lists decides.
        if (result.size() <= 7) {
            // With seven albums or fewer, the library albums that have artwork follow without a
            // limit; those already listed are dropped by key.
            QList<MusicItemSummary> withArtwork;
            for (const MusicItemSummary &album : m_libraryAlbums) {
                if (album.artworkURLString)
                    withArtwork.append(album);
            }
            take(withArtwork, -1, false, std::nullopt);
        }
    } else if (word == QLatin1String("Songs")) {
        take(m_recentlyPlayed, -1, false, CanvasNodeKind::song);
        take(m_music->favorites()->favoriteSongs(), 14, true, std::nullopt);
    } else if (word == QLatin1String("Playlists")) {
        take(m_recentlyPlayed, -1, false, CanvasNodeKind::playlist);
        take(m_recentlyAdded, -1, false, CanvasNodeKind::playlist);
    } else {
        // Any other word gets this mix of at most 6 + 4 + 4 + 4 = 18 items, fewer when sources
        // overlap.
        take(m_recentlyPlayed, 6, false, std::nullopt);
        take(m_recentArtists, 4, false, std::nullopt);
        take(m_recentlyAdded, 4, false, std::nullopt);
        take(m_music->favorites()->favoriteSongs(), 4, true, std::nullopt);
    }
    co_return result;
}

QCoro::Task<void> MusicLibrary::refreshRecentlyAdded() {
    if (!m_music->client())
        co_return;
    constexpr qint64 freshSeconds = 3600;
    const QDateTime now = Clock::now();
    // importLibrary clears this time when a kind failed, so an incomplete import is followed by a
    // full one here.
    if (!m_lastCompleteImport) {
        co_await importLibrary();
        co_return;
    }
    const qint64 ageMs = m_lastCompleteImport->msecsTo(now);
    // A negative age means the clock was set back and counts as stale. The light path needs an age
    // from 0 to 3,599,999 ms.
    if (ageMs < 0 || ageMs >= freshSeconds * 1000) {
        co_await importLibrary();
        co_return;
    }
    QPointer<MusicLibrary> self(this);
    const quint64 generation = m_generation;
    auto reading = recentlyAddedPage();
    const AppleMusicResult<WebAPIPage> page = co_await std::move(reading);
    if (!self || m_isLoadingLibrary || cancelledSince(generation))
        co_return;
    if (!page) {
        // Handing over the held list spares a second request for the page that just failed.
        co_await refreshRecentActivity(m_recentlyAdded, false);
        co_return;
    }
    // Ids are compared place by place, so a mere change of order counts as different; the size
    // test keeps the index within both lists.
    bool same = page->items.size() == m_recentlyAdded.size();
    for (qsizetype i = 0; same && i < page->items.size(); ++i)
        same = page->items.at(i).id == m_recentlyAdded.at(i).id;
    if (!same)
        co_await importLibrary(page->items);
    else
        co_await refreshRecentActivity(page->items, false);
}

} // namespace lirn
