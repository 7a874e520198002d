// Album tracks, top songs, the choice of editions and the free-text finder around one card.
#include "music/MusicCatalog.h"

#include "music/MusicService.h"

#include "core/Clock.h"
#include "core/TextLimits.h"
#include "music/AlbumEditionPenalty.h"
#include "music/AlbumTrackStore.h"
#include "music/ArtworkLinks.h"
#include "music/CatalogText.h"
#include "platform/applemusic/AppleMusicClient.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace lirn {

using applemusic::Song;

using namespace applemusic;

// Finds tracks and songs related to a card, and serves the memory cache of album tracks. Album
// tracks and top songs are fetched from the catalog as candidates, and preferredEditions reduces
// those with the same normalised title to one. When an id is missing or leads nowhere, the lookups
// fall back on a search by words, and findItemsForText joins several of them into one list.
// cachedAlbumTracks returns entries of m_albumTracks less than an hour old, while loadAlbumTracks
// fills that map from the disk store without asking the service.
std::optional<QList<TrackPreviewItem>> MusicCatalog::cachedAlbumTracks(const QString &key) const {
    if (!m_music->isAuthorized())
        return std::nullopt;
    const auto entry = m_albumTracks.constFind(key);
    if (entry == m_albumTracks.constEnd())
        return std::nullopt;
    // Milliseconds are turned into seconds: an entry 3599.9 seconds old is returned, one of 3600
    // is not. An expired entry stays in the map until it is replaced or evicted.
    const double age = entry->date.msecsTo(Clock::now()) / 1000.0;
    if (age < 3600.0)
        return entry->tracks;
    return std::nullopt;
}

// Keeps one candidate per normalised title, in the order the titles first appeared. If one title
// appears at positions 0, 2 and 5 with penalties 3, 1 and 1, position 2 replaces 0, and 5 replaces
// 2 only if its title is shorter; the winner is still listed at position 0.
QList<MusicItemSummary> MusicCatalog::preferredEditions(const QList<Candidate> &candidates,
                                                        const QSet<QString> &excludedTitleKeys, int limit) {
    struct Edition {
        qsizetype firstPosition;
        int penalty;
        Candidate candidate;
    };
    QHash<QString, Edition> editions;
    for (qsizetype position = 0; position < candidates.size(); ++position) {
        const Candidate &candidate = candidates[position];
        const QString key = normalizedAlbumTitle(candidate.summary.title);
        // Excluded keys must come from normalizedAlbumTitle too, or they will not match. Titles
        // that normalise to nothing are skipped, since they would otherwise all share one entry.
        if (key.isEmpty() || excludedTitleKeys.contains(key))
            continue;
        const int penalty = albumEditionPenalty(candidate.summary.title);
        const auto found = editions.find(key);
        if (found == editions.end()) {
            editions.insert(key, Edition{position, penalty, candidate});
            continue;
        }
        // A lower penalty wins outright and length only breaks a tie. Both comparisons are strict,
        // so between full equals the earlier candidate stays.
        const bool plainer = penalty < found->penalty;
        const bool shorter = penalty == found->penalty && characterCount(candidate.summary.title) <
                                                              characterCount(found->candidate.summary.title);
        if (plainer || shorter) {
            found->penalty = penalty;
            found->candidate = candidate; // the entry keeps its first position
        }
    }
    // QHash gives its values in no defined order, so the sort restores the catalog's. First
    // positions are unique, so no tie can make the result vary.
    QList<Edition> ordered = editions.values();
    std::sort(ordered.begin(), ordered.end(),
              [](const Edition &a, const Edition &b) { return a.firstPosition < b.firstPosition; });
    QList<MusicItemSummary> result;
    // A negative limit counts as 0. With a limit of 6 and 4 editions, 4 are returned, and artwork
    // is registered only for those returned.
    for (qsizetype i = 0; i < std::min<qsizetype>(std::max(limit, 0), ordered.size()); ++i) {
        const Candidate &kept = ordered[i].candidate;
        if (kept.artwork)
            insertArtwork(kept.summary.id, *kept.artwork);
        result.append(kept.summary);
    }
    return result;
}

QCoro::Task<QList<MusicItemSummary>> MusicCatalog::leadingEditions(ResourceCollection first, qsizetype count,
                                                                   CandidatesOf candidates,
                                                                   QSet<QString> excludedTitleKeys,
                                                                   int limit) {
    const ResourceCollection listing = first;
    const qsizetype enough = count;
    const CandidatesOf make = candidates;
    const QSet<QString> excluded = excludedTitleKeys;
    const int most = limit;
    QPointer<MusicCatalog> self(this);
    QPointer<AppleMusicClient> client = m_music->client();
    if (!client)
        co_return QList<MusicItemSummary>();
    // The same count is given to the paging call and to the function that makes the candidates.
    auto following = client->remainingBatches(listing, AppleMusicClient::defaultMaxPages, {}, enough);
    const auto gathered = co_await std::move(following);
    if (!self)
        co_return QList<MusicItemSummary>();
    // If fetching further pages fails, the first page is still used. catalogAlbumTracks is
    // stricter and returns nothing in that case.
    const QList<MusicResource> items = gathered ? gathered->items() : listing.items();
    // make is a pointer to a member function called on this catalog, which is why self is checked
    // first.
    co_return preferredEditions((this->*make)(items, enough), excluded, most);
}

// Builds a candidate from a song, borrowing the album's cover when the song has no artwork link.
// Tracks that are not songs, or whose id starts with "i.", give nullopt.
std::optional<MusicCatalog::Candidate> MusicCatalog::albumTrackCandidate(const MusicResource &track,
                                                                         const Album &album) const {
    if (track.kind() != ResourceKind::song)
        return std::nullopt; // music videos are left out
    const Song song(track);
    if (song.id().startsWith(QLatin1String("i.")))
        return std::nullopt;
    const std::optional<Artwork> artwork = song.artwork() ? song.artwork() : album.artwork();
    MusicItemSummary summary = summaryForSong(song, false);
    if (summary.artworkURLString)
        return Candidate{summary, artwork};
    const std::optional<QString> albumLink = webArtworkURLString(album.artwork(), 400);
    // With no link from the album either, the summary goes out as it is, without a picture.
    if (!albumLink)
        return Candidate{summary, artwork};
    // From here the row shows the album's cover. The album title is filled in only when missing,
    // and the favourite flag, play count and last played date are cleared.
    summary.artworkURLString = albumLink;
    if (!summary.albumTitle)
        summary.albumTitle = album.name();
    summary.isFavorite = false;
    summary.libraryPlays.reset();
    summary.lastPlayed.reset();
    return Candidate{summary, artwork};
}

// A failed request and an unknown album both give nullopt, so the caller cannot tell them apart
// and simply tries another way.
QCoro::Task<std::optional<Album>> MusicCatalog::catalogAlbumByID(QString id) {
    QPointer<AppleMusicClient> client = m_music->client();
    if (!client)
        co_return std::nullopt;
    const auto response = co_await client->catalogResource(ResourceKind::album, id);
    if (!response || !response.value())
        co_return std::nullopt;
    co_return Album(*response.value());
}

QCoro::Task<QList<MusicItemSummary>> MusicCatalog::catalogAlbumTracks(QString albumTitle, QString artistName,
                                                                      std::optional<QString> catalogID,
                                                                      QSet<QString> excludedTitleKeys,
                                                                      int limit) {
    if (!m_music->isAuthorized())
        co_return QList<MusicItemSummary>();
    QPointer<MusicCatalog> self(this);
    QString lookupID;
    // A usable id that does not start with "l." is looked up directly. Otherwise the album is
    // first resolved by its title and artist.
    if (catalogID && !catalogID->isEmpty() && !catalogID->startsWith(QLatin1String("l."))) {
        lookupID = *catalogID;
    } else {
        const auto resolved = co_await resolve(CanvasNodeKind::album, albumTitle, artistName);
        if (!self)
            co_return QList<MusicItemSummary>();
        // If the words lead nowhere, the given id is tried after all. With no id either, the
        // string is empty and the method ends below.
        lookupID = resolved ? resolved->id : catalogID.value_or(QString());
    }
    if (lookupID.isEmpty())
        co_return QList<MusicItemSummary>();

    std::optional<Album> album = co_await catalogAlbumByID(lookupID);
    if (!self)
        co_return QList<MusicItemSummary>();
    // A second chance by words for an id the catalog did not return; it needs a title to search
    // with.
    if (!album && !albumTitle.isEmpty()) {
        const auto resolved = co_await resolve(CanvasNodeKind::album, albumTitle, artistName);
        if (!self)
            co_return QList<MusicItemSummary>();
        if (resolved)
            album = co_await catalogAlbumByID(resolved->id);
        if (!self)
            co_return QList<MusicItemSummary>();
    }
    // Taken only now, after the lookups, so it reflects the client as it is after those waits.
    QPointer<AppleMusicClient> client = m_music->client();
    if (!album || !client)
        co_return QList<MusicItemSummary>();

    ResourceRequestOptions options;
    options.include = {QStringLiteral("tracks")};
    // A second request for the same album, because catalogAlbumByID asks without the tracks.
    const auto loaded = co_await client->catalogResource(ResourceKind::album, album->id(), options);
    if (!self || !client || !loaded || !loaded.value())
        co_return QList<MusicItemSummary>();
    const Album withTracks(*loaded.value());
    const std::optional<ResourceCollection> firstTracks = withTracks.tracks();
    if (!firstTracks)
        co_return QList<MusicItemSummary>();
    // The whole track list: an album's tracks may come on several pages.
    auto following = client->remainingBatches(*firstTracks);
    const auto tracks = co_await std::move(following);
    if (!self || !tracks)
        co_return QList<MusicItemSummary>();
    QList<Candidate> candidates;
    for (const MusicResource &track : tracks->items()) {
        // Uses the album from the second response, which supplies the cover and title for tracks
        // lacking their own.
        if (std::optional<Candidate> candidate = albumTrackCandidate(track, withTracks))
            candidates.append(*candidate);
    }
    co_return preferredEditions(candidates, excludedTitleKeys, limit);
}

// Tries the artist's top-songs view when an id is given, then a song search by name. Both routes
// end in preferredEditions, so exclusions and limit apply alike.
QCoro::Task<QList<MusicItemSummary>> MusicCatalog::artistTopSongs(QString artistName,
                                                                  std::optional<QString> catalogID,
                                                                  QSet<QString> excludedTitleKeys,
                                                                  int limit) {
    if (!m_music->isAuthorized() || !m_music->client())
        co_return QList<MusicItemSummary>();
    QPointer<MusicCatalog> self(this);
    QPointer<AppleMusicClient> client = m_music->client();
    if (catalogID && !catalogID->isEmpty()) {
        ResourceRequestOptions options;
        options.views = {QStringLiteral("top-songs")};
        const auto response = co_await client->catalogResource(ResourceKind::artist, *catalogID, options);
        if (!self)
            co_return QList<MusicItemSummary>();
        if (response && response.value() && client) {
            if (const std::optional<ResourceCollection> top = Artist(*response.value()).topSongs()) {
                // The view comes in pages too.
                auto choosing =
                    leadingEditions(*top, 25, &MusicCatalog::songCandidates, excludedTitleKeys, limit);
                const QList<MusicItemSummary> result = co_await std::move(choosing);
                if (!self)
                    co_return QList<MusicItemSummary>();
                // An empty choice, for instance when all the titles were excluded, goes on to the
                // search instead of ending here.
                if (!result.isEmpty())
                    co_return result;
            }
        }
    }
    if (!client)
        co_return QList<MusicItemSummary>();
    CatalogSearchRequest request;
    request.term = artistName;
    request.types = {ResourceKind::song};
    request.limit = 20;
    const auto found = co_await client->searchCatalog(request);
    if (!self || !found)
        co_return QList<MusicItemSummary>();
    // The name was only a free-text term, so the songs found pass through creditedTo before the
    // choice.
    const QList<MusicResource> kept = creditedTo(found->songs.items(), artistName);
    co_return preferredEditions(songCandidates(kept, kept.size()), excludedTitleKeys, limit);
}

QCoro::Task<QList<MusicItemSummary>> MusicCatalog::findItemsForText(CanvasNodeKind kind, QString title,
                                                                    QString subtitle, QString musicKitID,
                                                                    std::optional<QString> albumTitle) {
    QList<MusicItemSummary> answer;
    if (!m_music->isAuthorized())
        co_return answer;
    const auto none = []() -> QCoro::Task<std::optional<MusicItemSummary>> { co_return std::nullopt; };
    const auto empty = []() -> QCoro::Task<QList<MusicItemSummary>> { co_return QList<MusicItemSummary>(); };

    // The lookups of one card are started together and awaited in order.
    switch (kind) {
    case CanvasNodeKind::song: {
        // The card's own title is excluded from the top songs, so the song does not suggest
        // itself.
        const QString titleKey = normalizedAlbumTitle(title);
        // Tasks start when created, so all three lookups are under way before the first await. The
        // awaits fix the order instead: artist, album, then up to 6 songs, at most 8 items.
        auto artist = !subtitle.isEmpty() ? resolve(CanvasNodeKind::artist, subtitle, QString()) : none();
        auto album = albumTitle && !albumTitle->isEmpty()
                         ? resolve(CanvasNodeKind::album, *albumTitle, subtitle)
                         : none();
        auto songs = !subtitle.isEmpty() ? artistTopSongs(subtitle, std::nullopt, {titleKey}, 6) : empty();
        if (const auto a = co_await std::move(artist))
            answer.append(*a);
        if (const auto b = co_await std::move(album))
            answer.append(*b);
        answer.append(co_await std::move(songs));
        break;
    }
    case CanvasNodeKind::album: {
        auto artist = !subtitle.isEmpty() ? resolve(CanvasNodeKind::artist, subtitle, QString()) : none();
        // An empty musicKitID is treated like a missing one, so the album is then found by title
        // and artist. With the artist in front the answer holds at most 11 items.
        auto tracks = catalogAlbumTracks(title, subtitle, musicKitID, {}, 10);
        if (const auto a = co_await std::move(artist))
            answer.append(*a);
        answer.append(co_await std::move(tracks));
        break;
    }
    case CanvasNodeKind::artist: {
        auto material = artistCatalogMaterial(title, musicKitID, {}, 6);
        auto songs = artistTopSongs(title, musicKitID, {}, 6);
        answer.append(co_await std::move(material));
        answer.append(co_await std::move(songs));
        break;
    }
    // Playlists and notes have no lookups, so their answer is empty.
    case CanvasNodeKind::playlist:
    case CanvasNodeKind::note:
        break;
    }
    co_return answer;
}

// Does nothing when fresh rows are in memory or a load of the album is running. A miss on disk
// ends quietly, leaving the fetch to trackPreviews.
QCoro::Task<void> MusicCatalog::loadAlbumTracks(QString key, CancelToken cancel) {
    if (!m_music->isAuthorized() || cachedAlbumTracks(key) || m_albumRequests.contains(key))
        co_return;
    QPointer<MusicCatalog> self(this);
    const QDateTime now = Clock::now();
    QFuture<std::optional<QList<TrackPreviewItem>>> reading = AlbumTrackStore::shared().load(key, now);
    const std::optional<QList<TrackPreviewItem>> stored = co_await reading;
    // A list from disk never replaces what appeared in memory meanwhile, and is not stored
    // while a load of the same album runs.
    if (!self || !stored || cancel.isCancelled() || m_albumRequests.contains(key) || cachedAlbumTracks(key))
        co_return;
    // Cached with the current time, so the hour in memory starts now, however old the rows on disk
    // are.
    cacheTrackPreviews(*stored, key);
}

} // namespace lirn
