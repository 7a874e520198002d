// Search-as-you-type over the local library index and the catalog; the newest call wins.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

#include "music/LibraryKeys.h"
#include "music/LocalLibrarySearch.h"
#include "platform/applemusic/AppleMusicClient.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace lirn {

using applemusic::Song;

using namespace applemusic;

namespace {

constexpr qsizetype kAnswerLimit = 16;

// A call made aside has no generation: only its token ends it.
bool isSupersededQuickSearch(const QPointer<MusicCatalog> &self, const CancelToken &token,
                             std::optional<int> generation) {
    return token.isCancelled() || !self || (generation && self->quickSearchGeneration() != *generation);
}

QList<MusicItemSummary> firstOf(const QList<MusicItemSummary> &items, qsizetype count) {
    return items.mid(0, count);
}

} // namespace

QList<ResourceKind> MusicCatalog::catalogSearchTypes(const QString &scope) {
    if (scope == QLatin1String("Songs"))
        return {ResourceKind::song};
    if (scope == QLatin1String("Albums"))
        return {ResourceKind::album};
    if (scope == QLatin1String("Playlists"))
        return {ResourceKind::playlist};
    if (scope == QLatin1String("Artists"))
        return {ResourceKind::artist};
    return {ResourceKind::artist, ResourceKind::album, ResourceKind::song, ResourceKind::playlist};
}

QCoro::Task<QList<MusicItemSummary>>
MusicCatalog::quickSearch(QString query, QString scope, std::function<void()> onCatalogFailure,
                          std::function<void(const QList<MusicItemSummary> &)> onLocalResults,
                          CancelToken cancel, QuickSearchTurn turn) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return co_await m_music->library()->librarySectionItems(scope);
    if (!m_music->isAuthorized()) {
        m_music->setLastError(QStringLiteral("Connect Apple Music first to search."));
        co_return QList<MusicItemSummary>();
    }

    const QString folded = foldForLibrarySearch(trimmed);
    const QString cacheKey = scope + QLatin1Char('|') + folded;
    if (const auto hit = m_quickSearchCache.constFind(cacheKey); hit != m_quickSearchCache.constEnd())
        co_return hit.value();

    std::optional<int> generation;
    if (turn == QuickSearchTurn::inTurn) {
        setQuickSearchGeneration(m_quickSearchGeneration + 1);
        generation = m_quickSearchGeneration;
    }
    QPointer<MusicCatalog> self(this);
    // Parameters are copied into locals before any lambda or background task sees them: the
    // compiler's coroutine support does not reliably hand lambdas the frame's copies.
    const CancelToken token = cancel;
    const QString scopeWord = scope;

    // The index is scanned off the main thread, on copies taken now.
    const LocalLibraryIndex index = m_music->library()->localLibraryIndex();
    QSet<QString> recentKeys = m_music->library()->recentActivityKeys();
    // Temporaries never appear inside a co_await expression here: the compiler destroys some of
    // them twice when the coroutine resumes. The work is started in a statement of its own.
    QFuture<QList<MusicItemSummary>> localSearch =
        QtConcurrent::run([index, folded, scopeWord, recentKeys, token] {
            return searchLocalLibrary(index, folded, scopeWord, recentKeys, token);
        });
    const QList<MusicItemSummary> local = co_await localSearch;
    if (isSupersededQuickSearch(self, token, generation))
        co_return QList<MusicItemSummary>();

    if (scope == QLatin1String("Favorites") || scope == QLatin1String("Library")) {
        const QList<MusicItemSummary> answer = firstOf(local, kAnswerLimit);
        storeQuickSearchResults(answer, cacheKey);
        co_return answer;
    }
    if (onLocalResults && !local.isEmpty())
        onLocalResults(firstOf(local, kAnswerLimit));

    // A short settle lets a fast typist's keystrokes supersede each other before the catalog
    // is asked.
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_quickSearchSettleMs));
    if (isSupersededQuickSearch(self, token, generation) || !m_music->client())
        co_return QList<MusicItemSummary>();

    CatalogSearchRequest request;
    request.term = trimmed;
    request.types = catalogSearchTypes(scope);
    request.limit = scope == QLatin1String("All") ? 6 : 15;
    const auto response = co_await m_music->client()->searchCatalog(request);
    if (!response) {
        if (onCatalogFailure && !token.isCancelled())
            onCatalogFailure();
        co_return firstOf(local, kAnswerLimit);
    }
    if (isSupersededQuickSearch(self, token, generation))
        co_return local;

    QList<Candidate> catalog;
    for (const MusicResource &r : response->artists.items())
        catalog.append({summaryForArtist(Artist(r), false), r.artwork()});
    for (const MusicResource &r : response->albums.items())
        catalog.append({summaryForAlbum(Album(r), false), r.artwork()});
    for (const MusicResource &r : response->songs.items())
        catalog.append({summaryForSong(Song(r), false), r.artwork()});
    for (const MusicResource &r : response->playlists.items())
        catalog.append({summaryForPlaylist(Playlist(r), false), r.artwork()});
    for (const Candidate &c : catalog) {
        if (c.artwork)
            insertArtwork(c.summary.id, *c.artwork);
    }

    // A catalog result that is also among the library matches is shown once, as the library's
    // row: the row the user saw before the catalog answered stays as it was.
    QHash<QString, qsizetype> localByKey;
    for (qsizetype i = local.size() - 1; i >= 0; --i)
        localByKey.insert(searchIdentityKey(local.at(i)), i); // the first match of a key wins
    QSet<QString> seen;
    QList<MusicItemSummary> merged;
    for (const Candidate &c : catalog) {
        const QString key = searchIdentityKey(c.summary);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (const auto twin = localByKey.constFind(key); twin != localByKey.constEnd()) {
            merged.append(local.at(*twin));
            continue;
        }
        merged.append(
            c.summary.withLibraryFlags(m_music->library()->isLocalLibraryKey(libraryItemKey(c.summary)),
                                       m_music->favorites()->isFavorite(c.summary.id, c.summary.title,
                                                                        c.summary.subtitle, c.summary.kind)));
    }
    for (const MusicItemSummary &item : local) {
        const QString key = searchIdentityKey(item);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        merged.append(item);
    }

    recentKeys = m_music->library()->recentActivityKeys();
    QFuture<QList<MusicItemSummary>> ranking = QtConcurrent::run(
        [merged, trimmed, recentKeys] { return localMatchScore(merged, trimmed, recentKeys); });
    const QList<MusicItemSummary> ranked = co_await ranking;
    if (isSupersededQuickSearch(self, token, generation))
        co_return QList<MusicItemSummary>();
    const QList<MusicItemSummary> answer = firstOf(ranked, kAnswerLimit);
    storeQuickSearchResults(answer, cacheKey);
    co_return answer;
}

} // namespace lirn
