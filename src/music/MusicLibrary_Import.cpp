// The library import: the four kinds read page by page at the same time, with live counts and
// covers, then the index, the favourites and the recent activity.
#include "music/MusicLibrary.h"

#include "music/MusicService.h"

#include "core/Clock.h"
#include "platform/applemusic/PageTrail.h"

#include <QLocale>
#include <QPointer>

namespace lirn {

using applemusic::AppleMusicError;
using applemusic::AppleMusicResult;
using applemusic::PageTrail;

namespace {

const QString artistsWord = QStringLiteral("artists");
const QString albumsWord = QStringLiteral("albums");
const QString songsWord = QStringLiteral("songs");
const QString playlistsWord = QStringLiteral("playlists");

// Enough pages for a library of 100,000 items of one kind even when the service sends them 25
// at a time (its default page size, whatever limit was asked); a listing that goes on past
// this fails the kind rather than passing for the whole library.
constexpr int maxLibraryPages = 4000;

} // namespace

QString MusicLibrary::libraryStatusText() const {
    qlonglong total = 0;
    for (int count : m_importCounts)
        total += count;
    if (total <= 0)
        return m_importStage;
    return m_importStage + QStringLiteral(" · ") + QLocale().toString(total) + QStringLiteral(" items");
}

void MusicLibrary::appendPreviewAlbums(const QList<MusicItemSummary> &albums) {
    constexpr qsizetype maxPreviews = 512;
    if (!m_libraryAlbums.isEmpty() || m_previewAlbums.size() >= maxPreviews)
        return;
    QList<MusicItemSummary> previews = m_previewAlbums;
    QSet<QString> ids;
    for (const MusicItemSummary &item : previews)
        ids.insert(item.id);
    for (const MusicItemSummary &item : albums) {
        if (previews.size() >= maxPreviews)
            break;
        if (!item.artworkURLString || !QUrl(*item.artworkURLString).isValid() || ids.contains(item.id))
            continue;
        previews.append(item);
        ids.insert(item.id);
    }
    if (previews.size() == m_previewAlbums.size())
        return;
    setPreviewAlbums(previews);
    setLibraryRevision(m_libraryRevision + 1);
}

QCoro::Task<AppleMusicResult<QList<MusicItemSummary>>> MusicLibrary::pagedLibraryItems(QString kind,
                                                                                       bool withCatalog) {
    const QString kindWord = kind;
    const bool catalog = withCatalog;
    const CancelToken cancel = m_importCancel;
    QPointer<MusicLibrary> self(this);
    QList<MusicItemSummary> items;
    QSet<QString> seen;
    PageTrail trail(maxLibraryPages);
    QString path = QStringLiteral("/v1/me/library/%1?limit=%2").arg(kindWord).arg(libraryPageSize);
    if (catalog)
        path += QStringLiteral("&include=catalog");
    // The service may send fewer items than asked on any page: only the end of the "next"
    // links ends the listing, never a short page.
    std::optional<QString> next = path;
    while (next) {
        if (cancel.isCancelled() || !m_music->client())
            co_return AppleMusicError::cancelled;
        const std::optional<QUrl> address = m_music->client()->resolveAddress(*next);
        if (!address)
            co_return AppleMusicError::invalidAddress;
        if (const AppleMusicResult<void> admitted = trail.admit(*address); !admitted)
            co_return admitted.error();
        auto reading = webAPIGet(address->toString(QUrl::FullyEncoded));
        const AppleMusicResult<WebAPIPage> page = co_await std::move(reading);
        if (!self || cancel.isCancelled())
            co_return AppleMusicError::cancelled;
        if (!page)
            co_return page.error();
        if (page->rawCount == 0)
            break;
        bool anyNew = false;
        for (const MusicItemSummary &item : page->items) {
            if (seen.contains(item.id))
                continue;
            seen.insert(item.id);
            items.append(item);
            anyNew = true;
        }
        // A page of items already read means the service ignored the offset of its own link.
        if (!page->items.isEmpty() && !anyNew)
            co_return AppleMusicError::repeatedPage;
        if (kindWord == albumsWord)
            appendPreviewAlbums(page->items);
        ImportCounts counts = m_importCounts;
        counts[kindWord] = int(items.size());
        setImportCounts(counts);
        next = page->next;
    }
    co_return items;
}

QCoro::Task<std::optional<QList<MusicItemSummary>>> MusicLibrary::importKindViaWebAPI(QString kind) {
    auto reading = pagedLibraryItems(kind, true);
    AppleMusicResult<QList<MusicItemSummary>> items = co_await std::move(reading);
    if (!items)
        co_return std::nullopt;
    co_return std::move(*items);
}

QCoro::Task<std::optional<QList<MusicItemSummary>>> MusicLibrary::importLibraryKind(QString kind) {
    const QString kindWord = kind;
    const CancelToken cancel = m_importCancel;
    QPointer<MusicLibrary> self(this);
    const auto recordFailure = [this, kindWord] {
        QStringList failed = m_failedLibraryRequests;
        failed.append(kindWord);
        setFailedLibraryRequests(failed);
    };
    if (kindWord == artistsWord || kindWord == albumsWord) {
        auto viaWeb = importKindViaWebAPI(kindWord);
        std::optional<QList<MusicItemSummary>> items = co_await std::move(viaWeb);
        if (!self || cancel.isCancelled())
            co_return std::nullopt;
        if (items)
            co_return items;
        const QList<MusicItemSummary> &stored = kindWord == artistsWord ? m_libraryArtists : m_libraryAlbums;
        if (!stored.isEmpty()) {
            recordFailure();
            co_return std::nullopt;
        }
    }
    // Songs need their catalog ids; the second reading of artists and albums takes the
    // library's own ids where there is no catalog counterpart.
    auto paging = pagedLibraryItems(kindWord, kindWord == songsWord);
    AppleMusicResult<QList<MusicItemSummary>> items = co_await std::move(paging);
    if (!self || cancel.isCancelled())
        co_return std::nullopt;
    if (!items) {
        recordFailure();
        co_return std::nullopt;
    }
    co_return std::move(*items);
}

void MusicLibrary::cancelImport() {
    m_importCancel.cancel();
    m_importCancel = CancelToken();
    ++m_generation;
    // The cancelled run may wait on the service a long while yet; what it brings is no longer
    // wanted, so the library is idle from now on and a new import may start.
    setIsLoadingLibrary(false);
}

bool MusicLibrary::importStopped(const CancelToken &run) {
    if (!(run == m_importCancel))
        return true;
    if (!run.isCancelled())
        return false;
    if (m_importTimedOut)
        m_music->setLastError(applemusic::appleMusicErrorText(AppleMusicError::timedOut));
    setIsLoadingLibrary(false);
    return true;
}

QCoro::Task<void>
MusicLibrary::importLibrary(std::optional<QList<MusicItemSummary>> prefetchedRecentlyAdded) {
    if (!m_music->isAuthorized() || m_isLoadingLibrary || !m_music->client())
        co_return;
    const std::optional<QList<MusicItemSummary>> prefetched = prefetchedRecentlyAdded;
    setIsLoadingLibrary(true);
    setFailedLibraryRequests({});
    setImportCounts({});
    setImportStage(QStringLiteral("Importing library"));
    m_importCancel = CancelToken();
    m_importTimedOut = false;
    m_requestsBeforeImport = m_music->client()->requestsBegun();
    const CancelToken cancel = m_importCancel;
    QPointer<MusicLibrary> self(this);
    // After every pause: a run that cancelImport() replaced leaves everything to what came
    // after it, the lists that arrived before included.
    const auto replaced = [this, &self, &cancel] { return !self || !(cancel == m_importCancel); };

    auto artists = importLibraryKind(artistsWord);
    auto albums = importLibraryKind(albumsWord);
    auto songs = importLibraryKind(songsWord);
    auto playlists = importLibraryKind(playlistsWord);

    std::optional<QList<MusicItemSummary>> recent = prefetched;
    if (!recent) {
        auto reading = recentlyAddedPage();
        const AppleMusicResult<WebAPIPage> page = co_await std::move(reading);
        if (replaced())
            co_return;
        if (page)
            recent = page->items;
    }
    if (recent && m_libraryAlbums.isEmpty() && !recent->isEmpty()) {
        setRecentlyAdded(*recent);
        if (m_previewAlbums.isEmpty()) {
            QList<MusicItemSummary> previews;
            for (const MusicItemSummary &item : *recent) {
                if (item.kind == CanvasNodeKind::album && item.artworkURLString &&
                    QUrl(*item.artworkURLString).isValid())
                    previews.append(item);
            }
            setPreviewAlbums(previews);
        }
        setLibraryRevision(m_libraryRevision + 1);
    }

    // A time-out cancels the run but keeps it current: the kinds read before it still apply.
    std::optional<QList<MusicItemSummary>> artistList = co_await std::move(artists);
    if (replaced())
        co_return;
    if (artistList)
        setLibraryArtists(*artistList);
    std::optional<QList<MusicItemSummary>> albumList = co_await std::move(albums);
    if (replaced())
        co_return;
    if (albumList) {
        setLibraryAlbums(*albumList);
        setHasImportedAlbums(true);
    }
    std::optional<QList<MusicItemSummary>> playlistList = co_await std::move(playlists);
    if (replaced())
        co_return;
    if (playlistList)
        setLibraryPlaylists(*playlistList);
    std::optional<QList<MusicItemSummary>> songList = co_await std::move(songs);
    if (replaced())
        co_return;
    if (songList)
        setLibrarySongs(*songList);

    if (cancel.isCancelled()) {
        // Stopped by a time-out: the kinds not read are failures the user can retry.
        if (m_importTimedOut) {
            QStringList failed = m_failedLibraryRequests;
            const std::pair<QString, bool> kinds[] = {{artistsWord, artistList.has_value()},
                                                      {albumsWord, albumList.has_value()},
                                                      {songsWord, songList.has_value()},
                                                      {playlistsWord, playlistList.has_value()}};
            for (const auto &[word, read] : kinds) {
                if (!read && !failed.contains(word))
                    failed.append(word);
            }
            setFailedLibraryRequests(failed);
            m_music->setLastError(applemusic::appleMusicErrorText(AppleMusicError::timedOut));
        }
        setIsLoadingLibrary(false);
        co_return;
    }
    if (m_localLibraryIndex.isEmpty()) {
        setLibraryRevision(m_libraryRevision + 1);
        setImportStage(QStringLiteral("Indexing music"));
        co_await rebuildLocalIndex();
        if (!self || importStopped(cancel))
            co_return;
        writeLibraryCache();
    }
    setImportStage(QStringLiteral("Loading favorites"));
    co_await m_music->favorites()->loadFavorites();
    if (!self || importStopped(cancel))
        co_return;
    setImportStage(QStringLiteral("Updating recent activity"));
    if (m_failedLibraryRequests.isEmpty())
        m_lastCompleteImport = Clock::now();
    else
        m_lastCompleteImport.reset();
    const QList<MusicItemSummary> recentForRefresh = recent.value_or(m_recentlyAdded);
    co_await refreshRecentActivity(recentForRefresh, true);
    if (!self || importStopped(cancel))
        co_return;
    setIsLoadingLibrary(false);
}

} // namespace lirn
