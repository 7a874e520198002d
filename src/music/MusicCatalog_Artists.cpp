// Artist portraits, discographies, research material and preview clips.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

#include "core/NameKeys.h"
#include "music/ArtworkLinks.h"
#include "music/CatalogText.h"
#include "platform/applemusic/AppleMusicClient.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <algorithm>

namespace lirn {

using applemusic::Song;

using namespace applemusic;

namespace {

// Used twice in previewAudio: as the cap handed to the download and as a check on the bytes that
// come back. The limit is inclusive, so 4,499,999 bytes pass and 4,500,000 are refused.
constexpr qint64 kPreviewSizeLimit = 4'499'999;
constexpr int kPortraitPixels = 160;

// A catalog id is sent as such only when it is made of numeric characters (an empty id too).
bool isUsableCatalogID(const QString &id) {
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c.isNumber(); });
}

// Bridges a task to a QFuture that several callers can wait on. Both parameters are taken by value
// so that they live in the coroutine frame while the task is suspended; the caller keeps no handle
// on this coroutine.
template <typename T> QCoro::Task<void> fulfil(QCoro::Task<T> task, std::shared_ptr<QPromise<T>> promise) {
    T value = co_await std::move(task);
    // The result goes in before finish(), because waiters resume once the future is finished and
    // read the value straight away.
    promise->addResult(std::move(value));
    promise->finish();
}

// The preview link of a song resource: the first preview's link, when it has one.
std::optional<QUrl> songPreviewLink(const MusicResource &resource) {
    // The kind is tested before the resource is wrapped as a Song, since callers pass mixed lists
    // and other kinds must not be read as songs.
    if (resource.kind() != ResourceKind::song)
        return std::nullopt;
    const QList<PreviewAsset> previews = Song(resource).previews();
    if (previews.isEmpty() || !previews.first().url.isValid() || previews.first().url.isEmpty())
        return std::nullopt;
    return previews.first().url;
}

// Looks at no more than the first three items, in order. If items 1 and 2 have no preview and item
// 3 has one, item 3 wins; if only item 4 has one, the answer is nullopt. An empty list gives
// nullopt too.
std::optional<QUrl> firstPreviewAmong(const QList<MusicResource> &items) {
    for (qsizetype i = 0; i < std::min<qsizetype>(3, items.size()); ++i) {
        if (std::optional<QUrl> link = songPreviewLink(items[i]))
            return link;
    }
    return std::nullopt;
}

} // namespace

// Answers from the stored links first, then from a fetch already running under the same key, and
// only then starts its own. Overlapping callers with one key share the first caller's fetch, so
// that caller's song and album ids are the ones used.
QCoro::Task<std::optional<QUrl>> MusicCatalog::artistPortraitURL(QString artistName,
                                                                 std::optional<QString> catalogID,
                                                                 std::optional<QString> songID,
                                                                 std::optional<QString> albumID) {
    if (!m_music->isAuthorized())
        co_return std::nullopt;
    const QString nameKey = normaliseName(artistName);
    // The catalog id is the key when the caller has one, otherwise the normalised name. The same
    // artist asked for once with an id and once without therefore takes two entries.
    const QString cacheKey = catalogID ? *catalogID : nameKey;
    if (const auto known = m_portraitURLs.constFind(cacheKey); known != m_portraitURLs.constEnd())
        co_return known.value();
    if (const auto running = m_portraitRequests.constFind(cacheKey);
        running != m_portraitRequests.constEnd()) {
        // The future is copied out of the container before waiting. While this coroutine is
        // suspended the registering caller removes the entry, which would leave the iterator
        // dangling.
        const QFuture<std::optional<QUrl>> shared = running.value();
        co_return co_await shared;
    }

    // One fetch per key: it is registered before the first suspension, so overlapping callers
    // find it and wait for the same value.
    auto promise = std::make_shared<QPromise<std::optional<QUrl>>>();
    promise->start();
    const QFuture<std::optional<QUrl>> future = promise->future();
    m_portraitRequests.insert(cacheKey, future);
    // QCoro tasks start running when they are called, so the fetch proceeds up to its first
    // suspension right here. That is why the future has to be in m_portraitRequests before this
    // line.
    fulfil(fetchArtistPortraitURL(catalogID, songID, nameKey, albumID, artistName), promise);
    QPointer<MusicCatalog> self(this);
    const std::optional<QUrl> value = co_await future;
    // If the catalog was destroyed during the wait, the value itself is still good to return, but
    // the members below must not be touched.
    if (!self)
        co_return value;
    // The request entry goes away whatever the outcome. Left in place, a finished future holding
    // nullopt would answer later calls for this key and no new fetch would start.
    m_portraitRequests.remove(cacheKey);
    // Only a found link is remembered. A miss is not stored, so the next call for this key tries
    // the fetch again.
    if (value)
        m_portraitURLs.insert(cacheKey, *value);
    else
        m_portraitURLs.remove(cacheKey);
    co_return value;
}

// Tries the sources from most to least exact: the artist's own id, the artists linked to the song,
// those linked to the album, and last a search by name. A source that fails or has no artwork
// leads to the next one; only the loss of the service or the client ends the search early.
QCoro::Task<std::optional<QUrl>>
MusicCatalog::fetchArtistPortraitURL(std::optional<QString> catalogID, std::optional<QString> songID,
                                     QString nameKey, std::optional<QString> albumID, QString artistName) {
    // Tied to the service: every step after a wait first checks that the service still exists.
    QPointer<MusicCatalog> self(this);
    // The client is held through a QPointer of its own because it can vanish during a wait. It is
    // tested again before each later use.
    QPointer<AppleMusicClient> client = m_music->client();
    if (catalogID && isUsableCatalogID(*catalogID) && client) {
        const auto artist = co_await client->catalogResource(ResourceKind::artist, *catalogID);
        if (!self)
            co_return std::nullopt;
        // An artist that was found but yields no artwork link is not a final answer; control falls
        // through to the related items.
        if (artist && artist.value()) {
            if (std::optional<QUrl> link = webArtworkLink(artist.value()->artwork(), kPortraitPixels))
                co_return link;
        }
    }
    // The song comes before the album, and an entry without an id is skipped in the loop.
    const std::pair<ResourceKind, std::optional<QString>> related[] = {{ResourceKind::song, songID},
                                                                       {ResourceKind::album, albumID}};
    for (const auto &[kind, id] : related) {
        if (!id || !client)
            continue;
        ResourceRequestOptions options;
        // The linked artists must be asked for explicitly, because relationship() below reads them
        // from this same response.
        options.include = {QStringLiteral("artists")};
        const auto item = co_await client->catalogResource(kind, *id, options);
        if (!self || !client)
            co_return std::nullopt;
        if (!item || !item.value())
            continue;
        const std::optional<ResourceCollection> firstArtists = item.value()->relationship(u"artists");
        if (!firstArtists)
            continue;
        auto following = client->remainingBatches(*firstArtists);
        const auto artists = co_await std::move(following);
        if (!self)
            co_return std::nullopt;
        if (!artists)
            continue;
        for (const MusicResource &candidate : artists->items()) {
            // Songs and albums can credit several artists. With linked artists A and B and a key
            // that matches B, A is passed over and only B is looked up.
            if (normaliseName(candidate.name()) != nameKey)
                continue;
            auto lookingUp = portraitURLForArtist(Artist(candidate));
            std::optional<QUrl> link = co_await std::move(lookingUp);
            if (!self)
                co_return std::nullopt;
            if (link)
                co_return link;
            // Only the first artist of the matching name is tried per item. If it has no portrait,
            // the loop moves from the song to the album instead of trying further namesakes.
            break;
        }
    }
    if (!client)
        co_return std::nullopt;
    CatalogSearchRequest request;
    request.term = artistName;
    request.types = {ResourceKind::artist};
    request.limit = 5;
    const auto found = co_await client->searchCatalog(request);
    if (!self || !found)
        co_return std::nullopt;
    for (const MusicResource &candidate : found->artists.items()) {
        // The first hit whose normalised name equals the key settles the result, even when its
        // lookup finds no portrait. Hits with merely similar names are never used, so a wrong face
        // is not shown for an unknown artist.
        if (normaliseName(candidate.name()) == nameKey) {
            auto lookingUp = portraitURLForArtist(Artist(candidate));
            co_return co_await std::move(lookingUp);
        }
    }
    co_return std::nullopt;
}

// Uses the artwork the given resource already carries and asks the catalog for the full artist
// only when there is none. No member is touched after the wait, so this method needs no guard on
// the catalog itself; callers that go on using the catalog check it themselves.
QCoro::Task<std::optional<QUrl>> MusicCatalog::portraitURLForArtist(Artist artist) {
    if (std::optional<QUrl> link = webArtworkLink(artist.artwork(), kPortraitPixels))
        co_return link;
    QPointer<AppleMusicClient> client = m_music->client();
    if (!client)
        co_return std::nullopt;
    const auto fetched = co_await client->catalogResource(ResourceKind::artist, artist.id());
    if (!fetched || !fetched.value())
        co_return std::nullopt;
    co_return webArtworkLink(fetched.value()->artwork(), kPortraitPixels);
}

// Lists an artist's albums, newest first. The result is nullopt when the artist is not certain or
// any request fails, while an empty list means that the listing succeeded and held no albums.
QCoro::Task<std::optional<QList<MusicItemSummary>>>
MusicCatalog::artistAlbums(QString artistName, std::optional<QString> catalogID, CancelToken cancel) {
    if (!m_music->isAuthorized() || !m_music->client())
        co_return std::nullopt;
    QPointer<MusicCatalog> self(this);
    QPointer<AppleMusicClient> client = m_music->client();
    const QString nameKey = normaliseName(artistName);
    QString artistID;
    if (catalogID && isUsableCatalogID(*catalogID)) {
        artistID = *catalogID;
    } else {
        CatalogSearchRequest request;
        request.term = artistName;
        request.types = {ResourceKind::artist};
        request.limit = 8;
        const auto found = co_await client->searchCatalog(request);
        if (!found || !client)
            co_return std::nullopt;
        // All hits of the same normalised name are collected instead of stopping at the first,
        // since the count decides: one match gives the id, two namesakes give nothing.
        QStringList same;
        for (const MusicResource &candidate : found->artists.items()) {
            if (normaliseName(candidate.name()) == nameKey)
                same.append(candidate.id());
        }
        if (same.size() != 1)
            co_return std::nullopt; // none, or several artists of that name: not certain
        artistID = same.first();
    }
    ResourceRequestOptions options;
    options.include = {QStringLiteral("albums")};
    const auto response = co_await client->catalogResource(ResourceKind::artist, artistID, options);
    if (!response || !response.value() || !client)
        co_return std::nullopt;
    const Artist artist(*response.value());
    // This also guards an id supplied by the caller: if it belongs to an artist of another name,
    // the listing is refused instead of showing someone else's albums.
    if (normaliseName(artist.name()) != nameKey)
        co_return std::nullopt;
    const std::optional<ResourceCollection> batch = artist.albums();
    if (!batch)
        co_return std::nullopt;

    // Every further page through the client's pager, which stops loops and endless chains; a
    // cancelled listing or a failed page gives nothing rather than part of the discography.
    auto following = client->remainingBatches(*batch, AppleMusicClient::defaultMaxPages, cancel);
    const auto gathered = co_await std::move(following);
    // From here on the member summaryForAlbum is needed, so the catalog itself must still exist;
    // up to this point only the client was used after a wait.
    if (!self || !gathered)
        co_return std::nullopt;
    QList<MusicResource> albums = gathered->items();

    // Newest first, undated albums last. With a from 2020 and b undated the result is true, so a
    // leads; with both undated it is false both ways, which keeps the order valid and, as the sort
    // is stable, leaves them as the catalog listed them.
    std::stable_sort(albums.begin(), albums.end(), [](const MusicResource &a, const MusicResource &b) {
        const QDate da = a.releaseDate().value_or(QDate());
        const QDate db = b.releaseDate().value_or(QDate());
        if (!db.isValid())
            return da.isValid();
        return da.isValid() && da > db;
    });
    QList<MusicItemSummary> result;
    for (const MusicResource &album : albums)
        result.append(summaryForAlbum(Album(album), false));
    co_return result;
}

// Pairs each summary with the item's raw artwork. The signature matches songCandidates on purpose
// of use: artistCatalogMaterial passes either one to leadingEditions as a member pointer, so the
// two must change together.
QList<MusicCatalog::Candidate> MusicCatalog::albumCandidates(const QList<MusicResource> &items,
                                                             qsizetype count) const {
    QList<Candidate> out;
    for (qsizetype i = 0; i < std::min(count, items.size()); ++i)
        out.append({summaryForAlbum(Album(items[i]), false), items[i].artwork()});
    return out;
}

QList<MusicCatalog::Candidate> MusicCatalog::songCandidates(const QList<MusicResource> &items,
                                                            qsizetype count) const {
    QList<Candidate> out;
    // The smaller of the two sizes bounds the loop: a count of 20 with 7 items reads 7, and an
    // empty list gives an empty result.
    for (qsizetype i = 0; i < std::min(count, items.size()); ++i)
        out.append({summaryForSong(Song(items[i]), false), items[i].artwork()});
    return out;
}

// Keeps items whose credit contains the name instead of equalling it, so joint credits such as "A
// & B" survive a search for "A". Order is preserved, and an item without a credit is tested as an
// empty string.
QList<MusicResource> MusicCatalog::creditedTo(const QList<MusicResource> &items, const QString &artistName) {
    QList<MusicResource> out;
    for (const MusicResource &item : items) {
        // Songs and albums both carry the credit in the "artistName" attribute.
        if (localizedCaseInsensitiveContains(item.stringAttribute(u"artistName").value_or(QString()),
                                             artistName))
            out.append(item);
    }
    return out;
}

// Works down four sources and returns the first that yields anything: the artist's albums, the
// artist's top songs, albums from a search, songs from that search. Results of different sources
// are never mixed, and each failure ends in an empty list.
QCoro::Task<QList<MusicItemSummary>> MusicCatalog::artistCatalogMaterial(QString artistName,
                                                                         std::optional<QString> catalogID,
                                                                         QSet<QString> excludedTitleKeys,
                                                                         int limit) {
    if (!m_music->isAuthorized() || !m_music->client())
        co_return QList<MusicItemSummary>();
    QPointer<MusicCatalog> self(this);
    QPointer<AppleMusicClient> client = m_music->client();
    if (catalogID && !catalogID->isEmpty()) {
        ResourceRequestOptions options;
        options.include = {QStringLiteral("albums")};
        // Albums and top songs are requested together, so falling back from one to the other needs
        // no second artist request.
        options.views = {QStringLiteral("top-songs")};
        const auto response = co_await client->catalogResource(ResourceKind::artist, *catalogID, options);
        if (!self)
            co_return QList<MusicItemSummary>();
        if (response && response.value() && client) {
            const Artist artist(*response.value());
            if (const std::optional<ResourceCollection> albums = artist.albums()) {
                auto choosing =
                    leadingEditions(*albums, 30, &MusicCatalog::albumCandidates, excludedTitleKeys, limit);
                const QList<MusicItemSummary> result = co_await std::move(choosing);
                if (!self)
                    co_return QList<MusicItemSummary>();
                // An empty choice is not returned, whatever emptied it; the next source gets its
                // turn.
                if (!result.isEmpty())
                    co_return result;
            }
            // The client is tested again because choosing among the albums above may have
            // suspended.
            if (const std::optional<ResourceCollection> songs = artist.topSongs(); songs && client) {
                auto choosing =
                    leadingEditions(*songs, 20, &MusicCatalog::songCandidates, excludedTitleKeys, limit);
                const QList<MusicItemSummary> result = co_await std::move(choosing);
                if (!self)
                    co_return QList<MusicItemSummary>();
                if (!result.isEmpty())
                    co_return result;
            }
        }
    }
    if (!client)
        co_return QList<MusicItemSummary>();
    CatalogSearchRequest request;
    request.term = artistName;
    // Both kinds come from one search, which lets the song fallback below run without another
    // request.
    request.types = {ResourceKind::album, ResourceKind::song};
    request.limit = 20;
    const auto found = co_await client->searchCatalog(request);
    if (!self || !found)
        co_return QList<MusicItemSummary>();
    const QList<MusicResource> albums = creditedTo(found->albums.items(), artistName);
    // The full size is passed as the count, so nothing is cut before the editions are chosen; the
    // limit is given to preferredEditions instead.
    QList<MusicItemSummary> result =
        preferredEditions(albumCandidates(albums, albums.size()), excludedTitleKeys, limit);
    if (!result.isEmpty())
        co_return result;
    const QList<MusicResource> songs = creditedTo(found->songs.items(), artistName);
    co_return preferredEditions(songCandidates(songs, songs.size()), excludedTitleKeys, limit);
}

// Finds a preview link according to the node kind, then downloads it. After its first wait the
// method works on locals only, with the client behind a QPointer, so it does not check the catalog
// itself.
QCoro::Task<std::optional<MusicCatalog::PreviewAudio>>
MusicCatalog::previewAudio(std::optional<QString> musicKitID, CanvasNodeKind kind) {
    if (!m_music->isAuthorized() || !musicKitID || musicKitID->isEmpty() || !m_music->client())
        co_return std::nullopt;
    QPointer<AppleMusicClient> client = m_music->client();
    std::optional<QUrl> link;
    switch (kind) {
    case CanvasNodeKind::song: {
        const auto song = co_await findSong(*musicKitID);
        if (!song || !song.value())
            co_return std::nullopt;
        link = songPreviewLink(*song.value());
        break;
    }
    case CanvasNodeKind::album: {
        const auto album = co_await findAlbum(*musicKitID);
        // The client is needed again below when the tracks have to be loaded separately, hence the
        // test right after the wait.
        if (!album || !album.value() || !client)
            co_return std::nullopt;
        std::optional<ResourceCollection> tracks = album.value()->tracks();
        // The album may arrive without its tracks. Library and catalog albums are then loaded by
        // different routes, because the id of a library album is only valid under the library
        // path.
        if (!tracks) {
            if (album.value()->isLibrary()) {
                const QString albumID = album.value()->id();
                const QString tracksPath = QStringLiteral("/v1/me/library/albums/") +
                                           AppleMusicClient::encodePathSegment(albumID) +
                                           QStringLiteral("/tracks");
                // One page is enough, since firstPreviewAmong reads only the first three tracks.
                const auto page = co_await client->page(tracksPath);
                if (!page)
                    co_return std::nullopt;
                tracks = *page;
            } else {
                ResourceRequestOptions options;
                options.include = {QStringLiteral("tracks")};
                const auto loaded =
                    co_await client->catalogResource(ResourceKind::album, album.value()->id(), options);
                if (!loaded || !loaded.value())
                    co_return std::nullopt;
                tracks = Album(*loaded.value()).tracks();
            }
        }
        if (tracks)
            link = firstPreviewAmong(tracks->items());
        break;
    }
    case CanvasNodeKind::artist: {
        ResourceRequestOptions options;
        options.views = {QStringLiteral("top-songs")};
        // The id goes straight to the catalog here; unlike songs and albums, artists have no
        // library fallback.
        const auto artist = co_await client->catalogResource(ResourceKind::artist, *musicKitID, options);
        if (!artist || !artist.value())
            co_return std::nullopt;
        if (const std::optional<ResourceCollection> top = Artist(*artist.value()).topSongs())
            link = firstPreviewAmong(top->items());
        break;
    }
    case CanvasNodeKind::playlist:
    case CanvasNodeKind::note:
        co_return std::nullopt;
    }
    if (!link || !client)
        co_return std::nullopt;
    const auto download = co_await client->downloadMedia(*link, kPreviewSizeLimit);
    // An empty body counts as no preview, and the size is checked on the received data as well as
    // during the request.
    if (!download || download->data.isEmpty() || download->data.size() > kPreviewSizeLimit)
        co_return std::nullopt;
    // The type sent with the download is kept; audio/mp4 stands in only when none was given.
    co_return PreviewAudio{download->data,
                           download->mimeType.isEmpty() ? QStringLiteral("audio/mp4") : download->mimeType};
}

} // namespace lirn
