// Playing items by id, board cards, page cards and single songs, and checking failed starts.
#include "music/MusicPlayback.h"

#include "music/MusicService.h"

#include "music/MusicServiceError.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "store/CanvasNode.h"

#include <QCoro/QCoroTimer>

#include <cmath>

namespace lirn {

using applemusic::AppleMusicError;
using applemusic::AppleMusicResult;
using applemusic::MusicResource;
using applemusic::PlaybackStatus;
using applemusic::PlayerItem;
using applemusic::ResourceCollection;
using applemusic::ResourceKind;

namespace {

// How long verifyPlaybackStarted waits after a reported failure before it reads the player's
// status, which gives a player that is slow to start time to get going.
constexpr std::chrono::milliseconds startGracePeriod{450};

// Tells library song and album ids by prefix: "i.abc" and "l.abc" match, while "p.abc" or an id
// made of digits does not. Playlist ids are tested separately in playlistByID.
bool isLibraryID(const QString &id) {
    return id.startsWith(QLatin1String("i.")) || id.startsWith(QLatin1String("l."));
}

// Missing, empty and unparsable text all give nullopt, so a caller that passes the result on
// clears the artwork URL instead of setting an invalid one.
std::optional<QUrl> urlFrom(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Order and duplicates are kept, so queue item n stands for song n. A song that occurs twice
// becomes two items.
QList<PlayerItem> playerItems(const QList<applemusic::Song> &songs) {
    QList<PlayerItem> items;
    items.reserve(songs.size());
    for (const applemusic::Song &song : songs)
        items.append(PlayerItem::fromSong(song));
    return items;
}

} // namespace

QString MusicPlayback::playFailureText(const QString &title, const QString &reason) {
    return QStringLiteral("Couldn't play ") + title + QStringLiteral(": ") + reason;
}

// The position must lie strictly above the minimum and strictly below the duration less the end
// margin. With minimum 0, duration 200 and margin 2, a position of 197.9 passes, but 0 and 198 do
// not. A missing or non-finite duration is refused, as there is then no end to measure against.
bool MusicPlayback::isResumablePosition(double position, double minimum, std::optional<double> duration,
                                        double endMargin) {
    if (!std::isfinite(position) || position <= minimum || !duration || !std::isfinite(*duration))
        return false;
    return position < *duration - endMargin;
}

// With a 30-second clip and a 200-second song the result is 30. Without a player, or with a clip
// length of 0, the song's own duration comes back unchanged, even when it is empty.
std::optional<double> MusicPlayback::resumeDuration(std::optional<double> songDuration) const {
    // Only the preview clip plays, so its own length is what a position must fall within.
    if (m_player && m_player->clipDuration() > 0)
        return m_player->clipDuration();
    return songDuration;
}

// Makes the newest request win: the previous token is cancelled first, then a fresh one is stored
// and handed out. This relies on copies of a token sharing their cancelled state, since running
// coroutines hold copies and test them after their waits.
CancelToken MusicPlayback::beginPlayRequest() {
    m_playRequest.cancel();
    m_playRequest = CancelToken();
    return m_playRequest;
}

// No new token is made here, so the stored one stays cancelled. The next play has to go through
// beginPlayRequest to get a usable token.
void MusicPlayback::cancelPlayRequest() {
    m_playRequest.cancel();
}

// Called after a start or a lookup has failed. It waits for the grace period, reads the real
// player state and then either clears the last error or reports the given reason. With no
// requestEntries, anything that plays counts as success; with a list, the current entry must be in
// it.
QCoro::Task<void> MusicPlayback::verifyPlaybackStarted(QString reason, QString title,
                                                       std::optional<QStringList> requestEntries,
                                                       CancelToken token) {
    const QString why = reason;
    const QString name = title;
    const std::optional<QStringList> entries = requestEntries;
    const CancelToken cancel = token;
    QPointer<MusicPlayback> self(this);
    co_await QCoro::sleepFor(startGracePeriod);
    // The object may have been destroyed during the sleep, so self is tested before any member is
    // touched. A cancelled request leaves the error and the buffering flag alone, as they may
    // already belong to a newer request.
    if (!self || cancel.isCancelled())
        co_return;
    syncPlaybackState();
    bool started = m_player && m_player->playbackStatus() == PlaybackStatus::playing;
    // What plays must be what this request started: a previous queue that is still playing
    // after a failed lookup is no success of this request.
    if (started && entries) {
        const std::optional<applemusic::PlayerQueueEntry> current = m_player->currentEntry();
        // An empty list contains no id, so callers that queued nothing pass an empty QStringList
        // and get the failure reported even while older music plays on.
        started = current && entries->contains(current->id);
    }
    setIsBuffering(false);
    m_music->setLastError(started ? std::nullopt : std::optional<QString>(playFailureText(name, why)));
}

// Asks the catalog first and goes to the library only for ids that start with "p.". An error from
// the catalog is not passed on: for other ids it becomes an empty result, which playByID treats as
// not found and may answer with a search by title. An error from the library is returned as such.
QCoro::Task<AppleMusicResult<std::optional<applemusic::Playlist>>> MusicPlayback::playlistByID(QString id) {
    const QString wanted = id;
    QPointer<applemusic::AppleMusicClient> client = m_music->client();
    if (!client)
        co_return AppleMusicError::cancelled;
    auto fromCatalog = client->catalogResource(ResourceKind::playlist, wanted);
    const auto catalog = co_await std::move(fromCatalog);
    if (catalog && catalog.value())
        co_return std::optional<applemusic::Playlist>(applemusic::Playlist(*catalog.value()));
    // The library knows its items only by library ids; a catalog id is never sent there.
    if (!client || !wanted.startsWith(QLatin1String("p.")))
        co_return std::optional<applemusic::Playlist>();
    applemusic::LibraryRequest request;
    request.kind = ResourceKind::playlist;
    request.ids = {wanted};
    auto fromLibrary = client->library(request);
    const auto library = co_await std::move(fromLibrary);
    if (!library)
        co_return library.error();
    const QList<MusicResource> items = library->items();
    if (items.isEmpty())
        co_return std::optional<applemusic::Playlist>();
    co_return std::optional<applemusic::Playlist>(applemusic::Playlist(items.first()));
}

// Gets the tracks in one of three ways: from the tracks already attached to the resource, from the
// library's track listing, or by loading the catalog resource again with its tracks included.
// Every failure ends in an empty list, so callers cannot tell an error from an empty collection.
QCoro::Task<QList<applemusic::Song>> MusicPlayback::songsOfCollection(MusicResource resource, int limit) {
    const MusicResource item = resource;
    // A negative limit becomes 0, and a cap of 0 returns below before any request is sent.
    const int cap = std::max(0, limit);
    QPointer<applemusic::AppleMusicClient> client = m_music->client();
    if (!client || cap == 0)
        co_return QList<Song>();
    std::optional<ResourceCollection> first = item.relationship(u"tracks");
    // Only a starting value, because the result needs one; each of the three branches below
    // overwrites it or returns.
    AppleMusicResult<ResourceCollection> tracks = AppleMusicError::notFound;
    if (first) {
        auto reading =
            client->remainingBatches(*first, applemusic::AppleMusicClient::defaultMaxPages, {}, cap);
        tracks = co_await std::move(reading);
    } else if (item.isLibrary()) {
        const QString type =
            item.kind() == ResourceKind::playlist ? QStringLiteral("playlists") : QStringLiteral("albums");
        // The id becomes part of a URL path, so it is encoded to keep special characters from
        // changing the path. This call takes no cap, and the loop at the end does the trimming.
        auto reading = client->allPages(QStringLiteral("/v1/me/library/") + type + u'/' +
                                        applemusic::AppleMusicClient::encodePathSegment(item.id()) +
                                        QStringLiteral("/tracks"));
        tracks = co_await std::move(reading);
    } else {
        applemusic::ResourceRequestOptions options;
        // Without this include the reply need not carry the tracks relationship that is read from
        // it below.
        options.include = {QStringLiteral("tracks")};
        auto loading = client->catalogResource(item.kind(), item.id(), options);
        const auto loaded = co_await std::move(loading);
        if (!client || !loaded || !loaded.value())
            co_return QList<Song>();
        const std::optional<ResourceCollection> withTracks = loaded.value()->relationship(u"tracks");
        if (!withTracks)
            co_return QList<Song>();
        auto reading =
            client->remainingBatches(*withTracks, applemusic::AppleMusicClient::defaultMaxPages, {}, cap);
        tracks = co_await std::move(reading);
    }
    if (!tracks)
        co_return QList<Song>();
    // The limit counts tracks; the music videos among them are then left out.
    QList<Song> songs;
    const QList<MusicResource> items = tracks->items();
    // With a cap of 3 and the tracks song, video, song, song, the loop stops after the third track
    // and returns two songs, not three.
    for (qsizetype i = 0; i < items.size() && i < cap; ++i) {
        if (items[i].kind() == ResourceKind::song)
            songs.append(Song(items[i]));
    }
    co_return songs;
}

// Turns an id of any card kind into songs. The limit applies to albums, playlists and artists; a
// song id gives at most one song whatever the limit. Errors, missing items and notes all give an
// empty list.
QCoro::Task<QList<applemusic::Song>> MusicPlayback::playableSongs(QString id, CanvasNodeKind kind,
                                                                  int limit) {
    const QString wanted = id;
    const CanvasNodeKind what = kind;
    const int cap = limit;
    QPointer<MusicPlayback> self(this);
    switch (what) {
    case CanvasNodeKind::song: {
        auto finding = m_music->catalog()->findSong(wanted);
        const auto found = co_await std::move(finding);
        if (!found || !found.value())
            co_return QList<Song>();
        co_return QList<Song>{*found.value()};
    }
    case CanvasNodeKind::album: {
        auto finding = m_music->catalog()->findAlbum(wanted);
        const auto found = co_await std::move(finding);
        // songsOfCollection is a member function, so self must still be alive here. The song case
        // above needs no such test because it touches no member after its wait.
        if (!self || !found || !found.value())
            co_return QList<Song>();
        auto songs = songsOfCollection(*found.value(), cap);
        co_return co_await std::move(songs);
    }
    case CanvasNodeKind::playlist: {
        auto finding = playlistByID(wanted);
        const auto found = co_await std::move(finding);
        if (!self || !found || !found.value())
            co_return QList<Song>();
        auto songs = songsOfCollection(*found.value(), cap);
        co_return co_await std::move(songs);
    }
    case CanvasNodeKind::artist: {
        QPointer<applemusic::AppleMusicClient> client = m_music->client();
        if (!client)
            co_return QList<Song>();
        applemusic::ResourceRequestOptions options;
        // The top songs are a view that has to be asked for by name; topSongs() reads it from the
        // reply below.
        options.views = {QStringLiteral("top-songs")};
        auto loading = client->catalogResource(ResourceKind::artist, wanted, options);
        const auto loaded = co_await std::move(loading);
        if (!loaded || !loaded.value())
            co_return QList<Song>();
        const std::optional<ResourceCollection> top = applemusic::Artist(*loaded.value()).topSongs();
        if (!top)
            co_return QList<Song>();
        QList<Song> songs;
        for (const MusicResource &item : top->items()) {
            if (songs.size() >= cap)
                break;
            songs.append(Song(item));
        }
        co_return songs;
    }
    case CanvasNodeKind::note:
        break;
    }
    co_return QList<Song>();
}

// Searches the catalog by title and artist and plays the match through playByID. True means that
// the request is over, because the match was tried, the request was cancelled or the object is
// gone. False means that there was no other item to try and the caller should carry on with its
// own id.
QCoro::Task<bool> MusicPlayback::playCatalogMatch(QString id, CanvasNodeKind kind, QString title,
                                                  QString subtitle, std::optional<QString> albumTitle,
                                                  CanvasNode *card, CancelToken token) {
    const QString itemID = id;
    const CanvasNodeKind what = kind;
    const QString name = title;
    const QString artist = subtitle;
    const std::optional<QString> album = albumTitle;
    CanvasNode *const resolvedCard = card;
    const CancelToken cancel = token;
    QPointer<MusicPlayback> self(this);
    auto searching = m_music->catalog()->resolve(what, name, artist, album);
    const std::optional<MusicItemSummary> match = co_await std::move(searching);
    if (!self)
        co_return true;
    // A match with the same id would only repeat the lookup the caller makes or has already made,
    // so it counts as no match.
    if (!match || match->id == itemID)
        co_return false;
    if (cancel.isCancelled())
        co_return true;
    // The card is updated before the retry, so the new id and artwork are in place while the match
    // is still loading.
    if (resolvedCard)
        showCardAsNowPlaying(*match, *resolvedCard);
    // Fallback is switched off for the retry. This ends the recursion after one step: playByID
    // calls playCatalogMatch, which calls playByID, which can no longer search.
    auto retry = playByID(match->id, what, name, artist, album, false, nullptr, cancel);
    co_await std::move(retry);
    co_return true;
}

// Looks up the item, builds the queue and starts it. A library song or album is first tried as its
// catalog match. After the lookup there are three outcomes: items were found and get queued,
// nothing was found and a search by title may follow, or the lookup failed and its error is
// reported without a search. The card pointer may be null; otherwise it must stay valid until this
// task ends.
QCoro::Task<void> MusicPlayback::playByID(QString id, CanvasNodeKind kind, QString title, QString subtitle,
                                          std::optional<QString> albumTitle, bool allowFallback,
                                          CanvasNode *card, CancelToken token) {
    const QString itemID = id;
    const CanvasNodeKind what = kind;
    const QString name = title;
    const QString artist = subtitle;
    const std::optional<QString> album = albumTitle;
    const bool mayFallBack = allowFallback;
    CanvasNode *const resolvedCard = card;
    const CancelToken cancel = token;
    QPointer<MusicPlayback> self(this);

    // A library song or album plays as its catalog match when there is one.
    if (mayFallBack && !name.isEmpty() && (what == CanvasNodeKind::song || what == CanvasNodeKind::album) &&
        isLibraryID(itemID)) {
        auto matching = playCatalogMatch(itemID, what, name, artist, album, resolvedCard, cancel);
        const bool ended = co_await std::move(matching);
        if (ended || !self)
            co_return;
    }

    // Look the item up and build its queue.
    std::optional<QString> failure;
    // Kept apart from failure because only a missing item leads to the catalog search. An error
    // such as a failed request says nothing about whether the item exists.
    bool notFound = false;
    QList<PlayerItem> items;
    std::optional<applemusic::Artwork> artwork;
    switch (what) {
    case CanvasNodeKind::song: {
        auto finding = m_music->catalog()->findSong(itemID);
        const auto found = co_await std::move(finding);
        if (!found) {
            failure = applemusic::appleMusicErrorText(found.error());
        } else if (found.value()) {
            items = {PlayerItem::fromSong(*found.value())};
            artwork = found.value()->artwork();
        }
        break;
    }
    case CanvasNodeKind::album:
    case CanvasNodeKind::playlist: {
        // Albums and playlists are reduced to a plain resource here so that both can share the
        // track loading below.
        std::optional<MusicResource> collection;
        if (what == CanvasNodeKind::album) {
            auto finding = m_music->catalog()->findAlbum(itemID);
            const auto found = co_await std::move(finding);
            if (!found)
                failure = applemusic::appleMusicErrorText(found.error());
            else if (found.value())
                collection = *found.value();
        } else {
            auto finding = playlistByID(itemID);
            const auto found = co_await std::move(finding);
            if (!found)
                failure = applemusic::appleMusicErrorText(found.error());
            else if (found.value())
                collection = *found.value();
        }
        // The lookups above are waits, and songsOfCollection is about to be called on this object.
        if (!self)
            co_return;
        if (collection) {
            // The whole album or playlist is queued, track by track.
            auto reading = songsOfCollection(*collection, 300);
            const QList<Song> songs = co_await std::move(reading);
            items = playerItems(songs);
            artwork = collection->artwork();
        }
        break;
    }
    case CanvasNodeKind::artist: {
        auto reading = playableSongs(itemID, CanvasNodeKind::artist, 300);
        const QList<Song> songs = co_await std::move(reading);
        items = playerItems(songs);
        // The songs came without the artist's own picture, so the artist is loaded once more for
        // it. If that fails, playback goes on without artwork.
        if (!songs.isEmpty() && m_music->client()) {
            auto loading = m_music->client()->catalogResource(ResourceKind::artist, itemID);
            const auto loaded = co_await std::move(loading);
            if (loaded && loaded.value())
                artwork = loaded.value()->artwork();
        }
        break;
    }
    case CanvasNodeKind::note:
        // A note has nothing to play, so the buffering flag a caller may have set is cleared
        // before leaving.
        setIsBuffering(false);
        co_return;
    }
    if (!self)
        co_return;
    if (!failure && items.isEmpty())
        notFound = true;

    if (!failure && !notFound) {
        // Last check before the player's queue is replaced. Without it, a slow lookup could
        // overwrite the queue of a newer request.
        if (cancel.isCancelled())
            co_return;
        setCurrentArtwork(artwork);
        if (!m_player)
            co_return;
        const QStringList entries = m_player->setQueue(items);
        // The map ties queue entries to shapes for sequences built by runPlayCards. This queue has
        // no shapes, so the old ties are dropped.
        m_pathShapes.clear();
        // The title is used only in the failure message, which reads "Couldn't play item: ..."
        // when no name is known.
        auto starting = startQueue(entries, name.isEmpty() ? QStringLiteral("item") : name, cancel);
        co_await std::move(starting);
        co_return;
    }

    if (notFound && mayFallBack && !name.isEmpty()) {
        // For a library song or album this can be the second search: the first one returned false
        // and the library id then turned up nothing either.
        auto matching = playCatalogMatch(itemID, what, name, artist, album, resolvedCard, cancel);
        const bool ended = co_await std::move(matching);
        if (ended || !self)
            co_return;
        auto verifying = verifyPlaybackStarted(MusicServiceError::itemNotFound(name).errorDescription(), name,
                                               QStringList(), cancel);
        co_await std::move(verifying);
        co_return;
    }
    const QString reason = failure ? *failure : MusicServiceError::itemNotFound(name).errorDescription();
    // Nothing of this request was queued: whatever still plays is not its success.
    auto verifying =
        verifyPlaybackStarted(reason, name.isEmpty() ? QStringLiteral("item") : name, QStringList(), cancel);
    co_await std::move(verifying);
}

// Asks for authorization when it is missing and then reads the state again instead of relying on
// the request's outcome. False can also mean that the object was destroyed during the wait, so
// callers test self before anything else.
QCoro::Task<bool> MusicPlayback::ensureAuthorized() {
    QPointer<MusicPlayback> self(this);
    if (!m_music->isAuthorized()) {
        auto asking = m_music->requestAuthorization();
        co_await std::move(asking);
        if (!self)
            co_return false;
    }
    if (!m_music->isAuthorized()) {
        m_music->setLastError(QStringLiteral("Authorize Apple Music in Settings (Ctrl+,) to play tracks."));
        co_return false;
    }
    co_return true;
}

// Moves the card and the now-playing state over to the matched item. Artwork the card already has
// is kept, and the match's picture fills in only where there is none.
void MusicPlayback::showCardAsNowPlaying(const MusicItemSummary &summary, CanvasNode &card) {
    card.musicKitID = summary.id;
    if (!card.artworkURLString || card.artworkURLString->isEmpty())
        card.artworkURLString = summary.artworkURLString;
    setCurrentMusicKitID(summary.id);
    if (!m_currentArtworkURL)
        setCurrentArtworkURL(urlFrom(summary.artworkURLString));
}

// Returns a copy of the card with any id, artwork and accent colour found on the way, so the
// caller can keep them. A note returns before beginPlayRequest and therefore does not cancel what
// is being started.
QCoro::Task<CanvasNode> MusicPlayback::playCard(CanvasNode card) {
    CanvasNode played = card;
    if (played.kind() == CanvasNodeKind::note)
        co_return played;
    const CancelToken token = beginPlayRequest();
    auto running = runPlayCard(played, token);
    co_return co_await std::move(running);
}

// Passes the authorization gate, shows the card's details, finds an id if the card has none, and
// hands over to playByID. Each early exit still returns the card as far as it has been filled in.
QCoro::Task<CanvasNode> MusicPlayback::runPlayCard(CanvasNode card, CancelToken token) {
    CanvasNode played = card;
    const CancelToken cancel = token;
    QPointer<MusicPlayback> self(this);
    auto gate = ensureAuthorized();
    const bool authorized = co_await std::move(gate);
    if (!self || !authorized || cancel.isCancelled())
        co_return played;

    // Shared state changes only from here on. A refused or superseded request has already
    // returned, so the current title and artwork stay as they were and the message from
    // ensureAuthorized is not wiped.
    m_music->setLastError(std::nullopt);
    setIsBuffering(true);
    setCurrentTitle(played.title);
    setCurrentSubtitle(played.subtitle);
    setCurrentArtwork(std::nullopt);
    setCurrentArtworkURL(played.artworkURL());
    setActiveContextLabel(played.title);

    if (!played.musicKitID) {
        auto searching =
            m_music->catalog()->resolve(played.kind(), played.title, played.subtitle, played.albumTitle);
        const std::optional<MusicItemSummary> match = co_await std::move(searching);
        if (!self)
            co_return played;
        if (match) {
            if (cancel.isCancelled())
                co_return played;
            // The match replaces the card's artwork and accent colour along with its id, so that
            // all three describe the same item.
            played.musicKitID = match->id;
            played.artworkURLString = match->artworkURLString;
            played.accentHex = match->accentHex;
            setCurrentArtworkURL(urlFrom(match->artworkURLString));
        }
    }
    if (cancel.isCancelled())
        co_return played;
    if (!played.musicKitID) {
        setIsBuffering(false);
        m_music->setLastError(QStringLiteral("Could not find \"") + played.title +
                              QStringLiteral("\" in Apple Music."));
        co_return played;
    }
    // played lives in this coroutine's frame, and the task is awaited before the frame ends, so
    // the pointer stays valid. playByID may change the card through it, which is why the card is
    // returned afterwards.
    auto playing = playByID(*played.musicKitID, played.kind(), played.title, played.subtitle,
                            played.albumTitle, true, &played, cancel);
    co_await std::move(playing);
    co_return played;
}

// Acts as a toggle: a card that is already playing is paused, and any other card starts a new
// request. The filled-in card that playCard returns is dropped here.
QCoro::Task<void> MusicPlayback::playItem(PageCard card) {
    const PageCard item = card;
    if (isCardPlaying(item)) {
        auto pausing = togglePlayPause();
        co_await std::move(pausing);
        co_return;
    }
    auto playing = playCard(transientCard(item));
    co_await std::move(playing);
}

QCoro::Task<void> MusicPlayback::playSongByID(QString id) {
    const QString songID = id;
    const CancelToken token = beginPlayRequest();
    auto running = runPlaySongByID(songID, token);
    co_await std::move(running);
}

// Unlike runPlayCard, this sets no title or artwork at the start, because the id is all that is
// known.
QCoro::Task<void> MusicPlayback::runPlaySongByID(QString id, CancelToken token) {
    const QString songID = id;
    const CancelToken cancel = token;
    QPointer<MusicPlayback> self(this);
    auto gate = ensureAuthorized();
    const bool authorized = co_await std::move(gate);
    if (!self || !authorized || cancel.isCancelled())
        co_return;
    m_music->setLastError(std::nullopt);
    setIsBuffering(true);
    // Fallback is allowed, but the empty title rules out both catalog searches in playByID, which
    // require a name. A song that is not found is therefore reported directly.
    auto playing =
        playByID(songID, CanvasNodeKind::song, QString(), QString(), std::nullopt, true, nullptr, cancel);
    co_await std::move(playing);
}

} // namespace lirn
