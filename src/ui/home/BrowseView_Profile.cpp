/*
 * Fills the browse screen with data that arrives later: the open artist's albums, the top credits
 * and albums loaded ahead for other artists. Each method is a coroutine on the view, so after a
 * wait it checks a QPointer before it touches a member. refreshProfile and preloadArtistAlbums
 * share m_nav.visitedAlbums and the album cache, so what one has loaded spares the other a load.
 */
#include "ui/home/BrowseView.h"

#include "browse/BrowseAlbumCache.h"
#include "core/Clock.h"
#include "knowledge/KnowledgeAPI.h"
#include "music/MusicService.h"

#include <QCoroFuture>
#include <QProcessEnvironment>

namespace lirn {

QCoro::Task<void> BrowseView::refreshProfile(QUuid token, CancelToken cancel) {
    const QUuid pass = token;
    const CancelToken cancelled = cancel;
    QPointer<BrowseView> self(this);
    // Every way out acknowledges the pass unless it was cancelled.
    auto finish = [self, pass, cancelled] {
        if (!self || cancelled.isCancelled())
            return;
        // Records which pass has ended, even one that found nothing new or was overtaken by a
        // newer refreshID without being cancelled.
        self->m_completedProfileRefresh = pass;
        self->refresh();
        emit self->profileRefreshed();
    };
    // Tests the view first, so the members behind it are read only while it lives. A changed
    // refreshID means the profile has moved on and this pass may no longer write to it.
    auto current = [self, pass, cancelled] {
        return self && !cancelled.isCancelled() && self->m_nav.refreshID == pass;
    };

    const std::optional<BrowseArtist> open = openArtistEntry();
    if (!open || !authorized()) {
        finish();
        co_return;
    }
    const BrowseArtist person = *open;
    const QString artistKey = *m_nav.artist;
    // The catalog ID comes first, as in preloadArtistAlbums, so an artist preloaded under that ID
    // is found here without a cache load.
    const QString key = person.catalogID.value_or(artistKey);
    BrowseAlbumCache &cache = BrowseAlbumCache::shared();
    // Read before the first wait, so store() at the end gets the generation this pass began with,
    // not one reached meanwhile.
    const quint64 generation = cache.generation();
    std::optional<BrowseAlbums> cached = m_nav.visitedAlbums.contains(key)
                                             ? std::optional<BrowseAlbums>(m_nav.visitedAlbums.value(key))
                                             : std::nullopt;
    if (!cached) {
        QFuture<std::optional<BrowseAlbums>> loading = cache.load(key);
        cached = co_await loading;
        if (!current()) {
            finish();
            co_return;
        }
        if (cached)
            m_nav.visitedAlbums.insert(key, *cached);
    }
    // Shows what is known at once; the slower requests below only refine it.
    BrowseAlbums albums = m_library.albums(artistKey, cached);
    if (albums != m_nav.profileAlbums) {
        showProfile(albums);
        refresh();
    }
    const bool stale = albums.isStale(Clock::now());
    // Fresh albums end the pass only if the library has its album index; without the index the
    // saved albums are still asked for below.
    if (!stale && m_library.hasAlbumIndex) {
        finish();
        co_return;
    }
    // The catalog fetch runs while the library is asked.
    std::optional<QCoro::Task<std::optional<QList<MusicItemSummary>>>> catalog;
    if (stale && m_music)
        catalog.emplace(m_music->catalog()->artistAlbums(person.name, person.catalogID, cancelled));
    if (!m_library.hasAlbumIndex && m_music) {
        QCoro::Task<std::optional<QList<MusicItemSummary>>> library =
            m_music->libraryAlbumsByArtist(person.name);
        const std::optional<QList<MusicItemSummary>> saved = co_await library;
        // No answer keeps the saved list already held; an empty answer replaces it.
        if (saved)
            albums.saved = *saved;
    }
    if (catalog) {
        const std::optional<QList<MusicItemSummary>> fetched = co_await *catalog;
        if (fetched) {
            albums.catalog = *fetched;
            // Stamped only after a successful fetch, so a failed one keeps the old catalog list
            // together with its old time.
            albums.refreshed = Clock::now();
        }
    }
    if (!current()) {
        finish();
        co_return;
    }
    // Merged again because m_library may have been swapped by rebuildCollection during the waits.
    albums = m_library.albums(artistKey, albums);
    if (cached && *cached == albums) {
        finish();
        co_return;
    }
    m_nav.visitedAlbums.insert(key, albums);
    // Compares the two lists alone: a new time stamp by itself is kept and stored but does not
    // redraw the profile.
    if (albums.saved != m_nav.profileAlbums.saved || albums.catalog != m_nav.profileAlbums.catalog) {
        showProfile(albums);
        refresh();
    }
    QFuture<void> storing = cache.store(albums, key, generation);
    co_await storing;
    finish();
}

QCoro::Task<void> BrowseView::loadCredits(CancelToken token) {
    const CancelToken cancel = token;
    QPointer<BrowseView> self(this);
    // One filled list is enough to skip the lookup. If both came back empty, the next call asks
    // again.
    if (!m_visible || !m_topAuthors.isEmpty() || !m_topPublishers.isEmpty())
        co_return;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The lookups end with the screen (or a newer pass): the token ends both requests.
    QCoro::Task<QList<CreditSummary>> authors =
        KnowledgeAPI::credits(QStringLiteral("author"), QString(), 2, 16, environment, cancel);
    QCoro::Task<QList<CreditSummary>> publishers =
        KnowledgeAPI::credits(QStringLiteral("publisher"), QString(), 3, 14, environment, cancel);
    // QCoro tasks start when they are created, so both requests are already under way and waiting
    // in turn costs no more than the slower one.
    const QList<CreditSummary> writers = co_await authors;
    const QList<CreditSummary> publications = co_await publishers;
    if (!self || cancel.isCancelled())
        co_return;
    // Both lists at once: neither is shown half-loaded.
    m_topAuthors = writers;
    m_topPublishers = publications;
    refresh();
}

QCoro::Task<void> BrowseView::preloadArtistAlbums(BrowseArtist artist) {
    const BrowseArtist person = artist;
    QPointer<BrowseView> self(this);
    const QString key = person.catalogID.value_or(person.id);
    if (!authorized() || m_nav.visitedAlbums.contains(key) || m_preloading.contains(key))
        co_return;
    // Marks the key before the wait, so a second call for the same artist returns above instead of
    // loading twice.
    m_preloading.insert(key);
    QFuture<std::optional<BrowseAlbums>> loading = BrowseAlbumCache::shared().load(key);
    const std::optional<BrowseAlbums> albums = co_await loading;
    if (!self)
        co_return;
    // Removed even when nothing was found, so a later call can try again.
    m_preloading.remove(key);
    // refreshProfile may have filed newer albums during the load; those are not overwritten.
    if (albums && !m_nav.visitedAlbums.contains(key))
        m_nav.visitedAlbums.insert(key, *albums);
}

} // namespace lirn
