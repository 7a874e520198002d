// Track rows of albums, playlists and artists, with the memory cache, the disk store and one
// shared load per album.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

#include "core/Clock.h"
#include "music/AlbumTrackStore.h"
#include "music/ArtworkLinks.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/ResourceID.h"
#include "store/CanvasNode.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace lirn {

using applemusic::Song;

using namespace applemusic;

namespace {

// Supplies track rows for a card, trying the nearest source first. For an album, trackPreviews
// looks in m_albumTracks, then joins a load already listed in m_albumRequests, and otherwise
// starts albumTrackPreviews, which reads the disk store before it asks the service. Other kinds go
// straight to the catalog on each call. Failures end as an empty list, which is neither cached nor
// saved, so a later call tries again. When the memory cache has reached this capacity,
// cacheTrackPreviews evicts the oldest entry before it adds one.
constexpr qsizetype kAlbumTracksCapacity = 128;

// Album tracks keep their own number; playlist tracks and top songs are numbered by position.
QList<TrackPreviewItem> mapRows(const QList<MusicResource> &items, bool ownTrackNumbers) {
    QList<TrackPreviewItem> rows;
    for (qsizetype offset = 0; offset < items.size(); ++offset) {
        const Song song(items[offset]);
        TrackPreviewItem row;
        row.id = song.id();
        // An album song numbered 7 keeps 7 even as the first row. Without a number of its own, or
        // when own numbers are not wanted, the row at offset 0 becomes 1.
        const std::optional<int> own = ownTrackNumbers ? song.trackNumber() : std::nullopt;
        row.trackNumber = own ? qint64(*own) : qint64(offset + 1);
        row.title = song.name();
        row.artistName = song.artistName().value_or(QString());
        row.durationSeconds = song.durationSeconds();
        row.artworkURLString = webArtworkURLString(song.artwork(), 240);
        rows.append(row);
    }
    return rows;
}

// A throwaway card carrying an id and a kind, so that callers who have only those can use the
// loaders that take a card.
CanvasNode transientCard(const QString &id, CanvasNodeKind kind) {
    CanvasNodeInit init;
    init.kind = kind;
    init.musicKitID = id;
    init.accentHex = QStringLiteral("#F5737E");
    return CanvasNode(init);
}

// Moves the result of a task into a QFuture, which several callers can await. The promise is
// shared by value, so it stays alive in this coroutine even if the frame that started it ends
// first.
QCoro::Task<void> fulfilTracks(QCoro::Task<QList<TrackPreviewItem>> task,
                               std::shared_ptr<QPromise<QList<TrackPreviewItem>>> promise) {
    QList<TrackPreviewItem> value = co_await std::move(task);
    // The result goes in before finish, because a QPromise ignores results added after it has
    // finished.
    promise->addResult(std::move(value));
    promise->finish();
}

} // namespace

QCoro::Task<QList<TrackPreviewItem>> MusicCatalog::itemTrackPreviews(QString id, CanvasNodeKind kind) {
    co_return co_await trackPreviews(transientCard(id, kind));
}

QCoro::Task<QList<TrackPreviewItem>> MusicCatalog::trackPreviews(CanvasNode card) {
    if (!m_music->isAuthorized() || !card.musicKitID || card.musicKitID->isEmpty())
        co_return QList<TrackPreviewItem>();
    // Only albums use the memory cache, the shared requests and the disk store.
    if (card.kind() != CanvasNodeKind::album)
        co_return co_await catalogTrackPreviews(card);

    const QString id = *card.musicKitID;
    if (std::optional<QList<TrackPreviewItem>> cached = cachedAlbumTracks(id))
        co_return *cached;
    if (const auto running = m_albumRequests.constFind(id); running != m_albumRequests.constEnd()) {
        // The future is copied out before the wait: the call that owns the load removes the map
        // entry, after which the iterator would be invalid.
        const QFuture<QList<TrackPreviewItem>> shared = running.value();
        co_return co_await shared;
    }

    // Registered before the first suspension, so every overlapping caller awaits this load.
    auto promise = std::make_shared<QPromise<QList<TrackPreviewItem>>>();
    promise->start();
    const QFuture<QList<TrackPreviewItem>> future = promise->future();
    m_albumRequests.insert(id, future);
    // Not awaited here, since the result arrives through the promise. QCoro tasks start at once,
    // so the load runs up to its first suspension before this line returns.
    fulfilTracks(albumTrackPreviews(id), promise);
    QPointer<MusicCatalog> self(this);
    const QList<TrackPreviewItem> tracks = co_await future;
    // Without the catalog its maps are gone too, but the rows live in this frame and can still be
    // handed back.
    if (!self)
        co_return tracks;
    // Removed whatever the outcome, so an empty result does not block the next attempt. Nothing
    // suspends between this and the caching below, so a later call on this thread finds either the
    // request or the cached rows when there were any.
    m_albumRequests.remove(id);
    if (!tracks.isEmpty())
        cacheTrackPreviews(tracks, id);
    co_return tracks;
}

void MusicCatalog::cacheTrackPreviews(const QList<TrackPreviewItem> &tracks, const QString &key) {
    if (m_albumTracks.size() >= kAlbumTracksCapacity) {
        // end() stands for "none seen yet", so the first entry is always taken and later ones
        // replace it only with an earlier date. At 128 entries one leaves and the new one brings
        // the count back to 128.
        auto oldest = m_albumTracks.end();
        for (auto it = m_albumTracks.begin(); it != m_albumTracks.end(); ++it) {
            if (oldest == m_albumTracks.end() || it->date < oldest->date)
                oldest = it;
        }
        if (oldest != m_albumTracks.end())
            m_albumTracks.erase(oldest);
    }
    // The date is the moment of caching, also for rows read from disk. It decides both eviction
    // order and the age that cachedAlbumTracks measures.
    m_albumTracks.insert(key, AlbumTracksEntry{Clock::now(), tracks});
}

QCoro::Task<QList<TrackPreviewItem>> MusicCatalog::albumTrackPreviews(QString id) {
    QPointer<MusicCatalog> self(this);
    // A load that a reset overtakes must not save what it fetched for the previous account.
    const quint64 epoch = AlbumTrackStore::shared().epoch();
    const QDateTime now = Clock::now();
    QFuture<std::optional<QList<TrackPreviewItem>>> reading = AlbumTrackStore::shared().load(id, now);
    const std::optional<QList<TrackPreviewItem>> stored = co_await reading;
    if (stored)
        co_return *stored;
    if (!self)
        co_return QList<TrackPreviewItem>();
    const CanvasNode card = transientCard(id, CanvasNodeKind::album);
    QList<TrackPreviewItem> tracks;
    // Ids starting with "l." are looked up in the library, others in the catalog. For the library
    // the paged web walk comes first; if it fails or finds nothing, the request through
    // libraryTrackPreviews is tried.
    if (id.startsWith(QLatin1String("l."))) {
        const auto viaWeb = co_await libraryAlbumTracksViaWebAPI(id);
        if (!self)
            co_return QList<TrackPreviewItem>();
        if (viaWeb && !viaWeb->isEmpty())
            tracks = viaWeb.value();
        else
            tracks = co_await libraryTrackPreviews(card);
    } else {
        tracks = co_await catalogTrackPreviews(card);
    }
    // If the epoch was 4 at the start and is 5 now, the rows are dropped. Returning an empty list
    // also keeps trackPreviews from putting them in the memory cache.
    if (!self || epoch != AlbumTrackStore::shared().epoch())
        co_return QList<TrackPreviewItem>();
    if (!tracks.isEmpty()) {
        // The starting epoch goes along with the rows, not the current one, so the store is told
        // which epoch they belong to.
        QFuture<void> saving = AlbumTrackStore::shared().save(tracks, id, epoch);
        co_await saving;
    }
    co_return tracks;
}

QCoro::Task<QList<TrackPreviewItem>> MusicCatalog::catalogTrackPreviews(CanvasNode card) {
    if (!m_music->isAuthorized() || !card.musicKitID || !m_music->client())
        co_return QList<TrackPreviewItem>();
    // Left unset here: each case below must either assign it or return, as song and note do.
    ResourceKind kind;
    ResourceRequestOptions options;
    switch (card.kind()) {
    case CanvasNodeKind::album:
        kind = ResourceKind::album;
        options.include = {QStringLiteral("tracks")};
        break;
    case CanvasNodeKind::playlist:
        kind = ResourceKind::playlist;
        options.include = {QStringLiteral("tracks")};
        break;
    case CanvasNodeKind::artist:
        kind = ResourceKind::artist;
        options.views = {QStringLiteral("top-songs")};
        break;
    case CanvasNodeKind::song:
    case CanvasNodeKind::note:
        co_return QList<TrackPreviewItem>();
    }
    QPointer<MusicCatalog> self(this);
    QPointer<AppleMusicClient> client = m_music->client();
    const auto response = co_await client->catalogResource(kind, *card.musicKitID, options);
    if (!self || !client)
        co_return QList<TrackPreviewItem>();
    if (!response) {
        // Only a failed request asks the library.
        auto fromLibrary = libraryTrackPreviews(card);
        co_return co_await std::move(fromLibrary);
    }
    // A request can succeed and still carry no resource. That counts as an answer, so the library
    // is not asked.
    if (!response.value())
        co_return QList<TrackPreviewItem>();
    const MusicResource &item = *response.value();
    // The name read here must match the one requested in options above: artists carry their songs
    // in a view, albums and playlists in a relationship.
    const std::optional<ResourceCollection> firstRows =
        kind == ResourceKind::artist ? item.view(u"top-songs") : item.relationship(u"tracks");
    if (!firstRows)
        co_return QList<TrackPreviewItem>();
    // Every row: a long album or playlist comes on several pages. A failed page gives no list
    // rather than a short one that would be kept for a day.
    auto following = client->remainingBatches(*firstRows);
    const auto rows = co_await std::move(following);
    if (!rows)
        co_return QList<TrackPreviewItem>();
    co_return mapRows(rows->items(), kind == ResourceKind::album);
}

QCoro::Task<QList<TrackPreviewItem>> MusicCatalog::libraryTrackPreviews(CanvasNode card) {
    QPointer<AppleMusicClient> client = m_music->client();
    if (!card.musicKitID || !client)
        co_return QList<TrackPreviewItem>();
    LibraryRequest request;
    switch (card.kind()) {
    case CanvasNodeKind::album:
        request.kind = ResourceKind::album;
        break;
    case CanvasNodeKind::playlist:
        request.kind = ResourceKind::playlist;
        break;
    // Artists end here, so a failed catalog request for an artist gives an empty list.
    default:
        co_return QList<TrackPreviewItem>();
    }
    // The library knows its items by library ids only: a catalog id is never sent there.
    if (!isLibraryResourceID(*card.musicKitID))
        co_return QList<TrackPreviewItem>();
    request.ids = {*card.musicKitID};
    request.include = {QStringLiteral("tracks")};
    const auto response = co_await client->library(request);
    if (!response || !client)
        co_return QList<TrackPreviewItem>();
    const QList<MusicResource> items = response->items();
    if (items.isEmpty())
        co_return QList<TrackPreviewItem>();
    const std::optional<ResourceCollection> firstTracks = items.first().relationship(u"tracks");
    if (!firstTracks)
        co_return QList<TrackPreviewItem>();
    auto following = client->remainingBatches(*firstTracks);
    const auto tracks = co_await std::move(following);
    if (!tracks)
        co_return QList<TrackPreviewItem>();
    co_return mapRows(tracks->items(), request.kind == ResourceKind::album);
}

// Reads a library album page by page. An error on a later page discards the rows already read and
// returns the error, which sends albumTrackPreviews on to its other library request.
QCoro::Task<AppleMusicResult<QList<TrackPreviewItem>>> MusicCatalog::libraryAlbumTracksViaWebAPI(QString id) {
    if (!m_music->client())
        co_return AppleMusicError::cancelled;
    const std::optional<QUrl> first = m_music->client()->resolveAddress(
        QStringLiteral("/v1/me/library/albums/") + AppleMusicClient::encodePathSegment(id) +
        QStringLiteral("/tracks"));
    if (!first)
        co_return AppleMusicError::invalidAddress;
    // Fully encoded, because the loop parses the string again in strict mode, which rejects badly
    // encoded addresses.
    QString url = first->toString(QUrl::FullyEncoded);
    // The client's trail bounds the walk: a link met twice fails it, and an endless chain of
    // new links stops at the cap with the rows read so far.
    PageTrail trail(AppleMusicClient::defaultMaxPages);
    QList<TrackPreviewItem> rows;
    QPointer<MusicCatalog> self(this);
    while (!trail.isFull()) {
        // Each address is admitted before it is requested, so a repeated link fails the walk
        // without another fetch.
        if (const AppleMusicResult<void> admitted = trail.admit(QUrl(url, QUrl::StrictMode)); !admitted)
            co_return admitted.error();
        auto reading = m_music->library()->webAPIGet(url);
        const auto page = co_await std::move(reading);
        if (!self)
            co_return AppleMusicError::cancelled;
        if (!page)
            co_return page.error();
        for (const MusicItemSummary &item : page->items) {
            if (item.kind != CanvasNodeKind::song)
                continue;
            TrackPreviewItem row;
            row.id = item.id;
            // Counts kept rows across pages, so skipped items leave no gap: song, other item, song
            // gives 1 and 2, and after 100 rows the next page starts at 101.
            row.trackNumber = rows.size() + 1;
            row.title = item.title;
            row.artistName = item.subtitle;
            row.durationSeconds = item.durationSeconds;
            row.artworkURLString = item.artworkURLString;
            rows.append(row);
        }
        if (!page->next)
            break;
        url = *page->next;
    }
    co_return rows;
}

} // namespace lirn
