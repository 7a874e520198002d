/*
 * Fetches the user's library over the web API and passes the results to the service's setters.
 * importLibrary drives the stages in order, ending with the index rebuild and the recently added
 * list. importLibraryKind follows one kind's "next" links and returns the joined list, or the
 * first error without the pages already read. Both are coroutines that can outlive the service, so
 * after each wait they check that it still exists before touching a member.
 */
#include "music/MusicService.h"

#include "platform/applemusic/AppleMusicClient.h"

#include <QPointer>

// The library import in its least form: the four kinds one after another, page by page, with
// live counts. Favourites and recent activity come with the library's own work.

namespace lirn {

using applemusic::AppleMusicError;
using applemusic::AppleMusicResult;

QCoro::Task<AppleMusicResult<QList<MusicItemSummary>>> MusicService::importLibraryKind(QString kind) {
    const QString kindWord = kind;
    QPointer<MusicService> self(this);
    QList<MusicItemSummary> items;
    QSet<QString> visited;
    std::optional<QString> next = QStringLiteral("/v1/me/library/") + kindWord + QStringLiteral("?limit=100");
    while (next) {
        // Ends the loop when a link leads back to a page already read, and caps a kind at 200
        // pages: with 100 items a page, 20000 items. Either stop returns the items gathered so far
        // as a success.
        if (visited.contains(*next) || visited.size() >= 200)
            break;
        visited.insert(*next);
        // Pages and their "next" links are paths on the web API host.
        const QString address =
            m_client ? m_client->resolveAddress(*next).value_or(QUrl()).toString(QUrl::FullyEncoded)
                     : QString();
        auto reading = webAPIGet(address);
        auto page = co_await std::move(reading);
        if (!self)
            co_return AppleMusicError::cancelled;
        if (!page)
            co_return page.error();
        items += page->items;
        ImportCounts counts = m_importCounts;
        counts[kindWord] = int(items.size());
        setImportCounts(counts);
        next = page->next;
    }
    co_return items;
}

QCoro::Task<void> MusicService::importLibrary() {
    if (!isAuthorized() || m_isLoadingLibrary)
        co_return;
    QPointer<MusicService> self(this);
    // Set before the first wait, so a second call made during an import returns at the guard
    // above.
    setIsLoadingLibrary(true);
    setFailedLibraryRequests({});
    setImportCounts({});
    setImportStage(QStringLiteral("Importing library"));
    const QStringList kinds{QStringLiteral("artists"), QStringLiteral("albums"), QStringLiteral("songs"),
                            QStringLiteral("playlists")};
    QStringList failed;
    for (const QString &kind : kinds) {
        auto imported = co_await importLibraryKind(kind);
        if (!self)
            co_return;
        // A failed kind keeps the list it had, and the remaining kinds are still imported.
        if (!imported) {
            failed.append(kind);
            setFailedLibraryRequests(failed);
            continue;
        }
        // Matched by position in kinds, so the order of that list and of these branches must
        // change together.
        if (kind == kinds[0])
            setLibraryArtists(*imported);
        else if (kind == kinds[1]) {
            setLibraryAlbums(*imported);
            setHasImportedAlbums(true);
        } else if (kind == kinds[2])
            setLibrarySongs(*imported);
        else
            setLibraryPlaylists(*imported);
    }
    setLibraryRevision(m_libraryRevision + 1);
    setImportStage(QStringLiteral("Indexing music"));
    co_await rebuildLocalIndex();
    if (!self)
        co_return;
    setImportStage(QStringLiteral("Updating recent activity"));
    co_await refreshRecentlyAdded();
    if (!self)
        co_return;
    setIsLoadingLibrary(false);
}

} // namespace lirn
