// Playing several cards as one queue, and adding a card's songs to the queue.
#include "music/MusicPlayback.h"

#include "music/MusicService.h"

#include "platform/applemusic/AppleMusicPlayer.h"
#include "store/CanvasNode.h"

#include <algorithm>

namespace lirn {

using applemusic::AppleMusicError;
using applemusic::AppleMusicResult;
using applemusic::MusicResource;
using applemusic::PlayerItem;
using applemusic::QueueInsertionPosition;
using applemusic::ResourceKind;

namespace {

// Serves as both the number of ids per request and the limit passed with it in catalogSongsByID.
// With 45 distinct ids the batches hold 20, 20 and 5.
constexpr int catalogBatchSize = 20;

// Accepts ASCII digits only, so "123" passes and "i.123" fails at its first character. The empty
// check is needed because all_of is true for an empty range.
bool isPlainCatalogID(const QString &id) {
    return !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString quoted(const QString &text) {
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

// Returns one card per item in the same order, which lets playItems pair the cards with shape ids
// by position.
QList<CanvasNode> MusicPlayback::transientCards(const QList<PageCard> &items) {
    QList<CanvasNode> cards;
    cards.reserve(items.size());
    for (const PageCard &item : items) {
        CanvasNode card = transientCard(item);
        card.albumTitle.reset(); // a sequence searches by title and artist alone
        cards.append(card);
    }
    return cards;
}

// Plays the cards as one queue. With resume set, playback that already stands at the first card's
// shape is simply continued. If the same song is current but belongs to another entry or shape,
// the queue is rebuilt and the old position restored afterwards.
QCoro::Task<void> MusicPlayback::playItems(QList<PageCard> items, QString contextLabel, bool resume) {
    const QList<PageCard> cards = items;
    const QString label = contextLabel;
    QPointer<MusicPlayback> self(this);
    double resumeAt = 0;
    if (resume && !cards.isEmpty()) {
        const PageCard &first = cards.first();
        const QString currentID = m_currentMusicKitID.value_or(QString());
        if (first.musicKitID == currentID) {
            const std::optional<applemusic::PlayerQueueEntry> entry =
                m_player ? m_player->currentEntry() : std::nullopt;
            // The same song can appear under several shapes, so a matching song id is not enough;
            // the current entry must also belong to the first card's shape.
            if (entry && m_pathShapes.value(entry->id) == first.shapeID) {
                if (!m_isPlaying) {
                    auto toggling = togglePlayPause();
                    co_await std::move(toggling);
                }
                co_return;
            }
            // Saved before playCards runs, because starting the new queue changes the playback
            // time.
            resumeAt = m_playbackTime;
        }
    }
    QStringList shapes;
    for (const PageCard &card : cards)
        shapes.append(card.shapeID);
    auto playing = playCards(transientCards(cards), label, shapes);
    co_await std::move(playing);
    if (!self || cards.isEmpty())
        co_return;
    // Starting may have failed or ended on another song, so the position is applied only while the
    // first card's song is playing. With a duration of 180 seconds, 177 is resumed but 178 is not,
    // as the last 2 seconds are left out.
    if (resumeAt > 0 && m_isPlaying && m_currentMusicKitID.value_or(QString()) == cards.first().musicKitID &&
        isResumablePosition(resumeAt, 0.0, m_playbackDuration, 2.0))
        seek(resumeAt);
}

// Drops notes together with their shape ids so that both lists stay aligned: song, note, album
// with shapes a, b, c becomes song, album with a, c. If nothing is left, it reports that and
// returns before beginPlayRequest, so a running request is not cancelled.
QCoro::Task<void> MusicPlayback::playCards(QList<CanvasNode> cards, QString label, QStringList shapeIDs) {
    QList<CanvasNode> kept;
    QStringList keptShapes;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards[i].kind() == CanvasNodeKind::note)
            continue;
        kept.append(cards[i]);
        if (i < shapeIDs.size())
            keptShapes.append(shapeIDs[i]);
    }
    const QString name = label;
    if (kept.isEmpty()) {
        m_music->setLastError(QStringLiteral("No playable items in ") + name + u'.');
        co_return;
    }
    const CancelToken token = beginPlayRequest();
    auto running = runPlayCards(kept, keptShapes, name, token);
    co_await std::move(running);
}

// Collects the songs of all cards in order, queues them as one list and remembers which shape each
// queue entry came from. A card without a match or without songs is skipped, and the sequence
// fails only when no card yields a song.
QCoro::Task<void> MusicPlayback::runPlayCards(QList<CanvasNode> cards, QStringList shapeIDs, QString label,
                                              CancelToken token) {
    QList<CanvasNode> sequence = cards;
    const QStringList shapes = shapeIDs;
    const QString name = label;
    const CancelToken cancel = token;
    QPointer<MusicPlayback> self(this);
    auto gate = ensureAuthorized();
    const bool authorized = co_await std::move(gate);
    if (!self || !authorized || cancel.isCancelled())
        co_return;

    m_music->setLastError(std::nullopt);
    setIsBuffering(true);
    setActiveContextLabel(name);
    // The first card stands in for the now-playing details while the songs are still being looked
    // up.
    if (!sequence.isEmpty()) {
        setCurrentTitle(sequence.first().title);
        setCurrentSubtitle(sequence.first().subtitle);
        setCurrentArtwork(std::nullopt);
        setCurrentArtworkURL(sequence.first().artworkURL());
    }

    QStringList catalogIDs;
    for (const CanvasNode &card : sequence) {
        // Only songs with an all-digit id join the batch request. Library ids and cards of other
        // kinds go through playableSongs further down.
        if (card.kind() == CanvasNodeKind::song && card.musicKitID && isPlainCatalogID(*card.musicKitID))
            catalogIDs.append(*card.musicKitID);
    }
    auto prefetching = catalogSongsByID(catalogIDs, cancel);
    const QHash<QString, Song> prefetched = co_await std::move(prefetching);
    if (!self)
        co_return;

    // A card played alone may bring up to 50 tracks, while in a longer sequence each album,
    // playlist or artist adds at most 3, so that one card does not crowd out the rest.
    const int perCard = sequence.size() == 1 ? 50 : 3;
    QList<Song> songs;
    QStringList songShapes;
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        if (cancel.isCancelled())
            co_return;
        CanvasNode &card = sequence[i];
        if (!card.musicKitID) {
            auto searching = m_music->catalog()->resolve(card.kind(), card.title, card.subtitle);
            const std::optional<MusicItemSummary> match = co_await std::move(searching);
            if (!self)
                co_return;
            if (!match)
                continue;
            card.musicKitID = match->id;
            card.artworkURLString = match->artworkURLString;
            card.accentHex = match->accentHex;
        }
        QList<Song> cardSongs;
        // A song missing from the prefetched map, for example because its batch failed, falls
        // through to a lookup of its own.
        if (card.kind() == CanvasNodeKind::song && prefetched.contains(*card.musicKitID)) {
            cardSongs = {prefetched.value(*card.musicKitID)};
        } else {
            auto reading = playableSongs(*card.musicKitID, card.kind(), perCard);
            cardSongs = co_await std::move(reading);
            if (!self)
                co_return;
        }
        songs.append(cardSongs);
        // The shape id is repeated once per song to keep songShapes parallel to songs. A card of
        // shape a with three songs followed by one of shape b with one song gives a, a, a, b.
        if (i < shapes.size()) {
            for (qsizetype n = 0; n < cardSongs.size(); ++n)
                songShapes.append(shapes[i]);
        }
    }
    if (cancel.isCancelled())
        co_return;
    if (songs.isEmpty()) {
        setIsBuffering(false);
        m_music->setLastError(QStringLiteral("Couldn't resolve playable tracks for ") + name + u'.');
        co_return;
    }
    if (!m_player)
        co_return;

    QList<PlayerItem> items;
    for (const Song &song : songs)
        items.append(PlayerItem::fromSong(song));
    const QStringList entries = m_player->setQueue(items);
    // Entries of the replaced queue must not keep their shapes, so the map is emptied before the
    // new pairs go in.
    m_pathShapes.clear();
    // Entries and shapes are paired by position, and the loop stops at the shorter list. Songs of
    // cards without a shape id get no pair.
    for (qsizetype i = 0; i < entries.size() && i < songShapes.size(); ++i)
        m_pathShapes.insert(entries[i], songShapes[i]);

    auto starting = startQueue(entries, name, cancel);
    co_await std::move(starting);
}

// Prepares the player and then plays. The entry ids are needed for the failure path, where
// verifyPlaybackStarted uses them to tell this queue from an older one that is still running.
QCoro::Task<void> MusicPlayback::startQueue(QStringList entries, QString title, CancelToken token) {
    const QStringList queued = entries;
    const QString name = title;
    const CancelToken cancel = token;
    QPointer<MusicPlayback> self(this);
    if (!m_player)
        co_return;
    auto preparing = m_player->prepareToPlay();
    AppleMusicResult<void> started = co_await std::move(preparing);
    if (!self || !m_player || cancel.isCancelled())
        co_return;
    // play() is called only after a successful prepare. Its result replaces the first one, so the
    // code below handles a failure of either step in the same way.
    if (started) {
        auto playing = m_player->play();
        started = co_await std::move(playing);
        if (!self)
            co_return;
    }
    if (started) {
        setIsBuffering(false);
        syncPlaybackState();
        co_return;
    }
    // A cancelled start is not an error to show the user, so it ends without a message.
    if (started.error() == AppleMusicError::cancelled || cancel.isCancelled())
        co_return;
    auto verifying =
        verifyPlaybackStarted(applemusic::appleMusicErrorText(started.error()), name, queued, cancel);
    co_await std::move(verifying);
}

// Loads many songs with few requests and returns them by id. The result may be incomplete or
// empty, so callers need another way to get a missing song. Cancellation returns an empty map,
// even if some batches had already arrived.
QCoro::Task<QHash<QString, applemusic::Song>> MusicPlayback::catalogSongsByID(QStringList ids,
                                                                              CancelToken token) {
    const CancelToken cancel = token;
    QHash<QString, Song> found;
    // With a single id a batch saves nothing, so the ordinary lookup is left to handle it.
    if (ids.size() < 2)
        co_return found;
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &id : ids) {
        // The set removes repeated ids while the list keeps their first-seen order, so a song
        // placed on several cards is requested once.
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    }
    QPointer<applemusic::AppleMusicClient> client = m_music->client();
    for (qsizetype start = 0; start < distinct.size(); start += catalogBatchSize) {
        if (cancel.isCancelled() || !client)
            co_return QHash<QString, Song>();
        const QStringList batch = distinct.mid(start, catalogBatchSize);
        auto requesting = client->catalogResources(ResourceKind::song, batch, {}, catalogBatchSize);
        const AppleMusicResult<QList<MusicResource>> reply = co_await std::move(requesting);
        if (!reply)
            continue; // its cards are looked up one by one
        for (const MusicResource &item : *reply)
            found.insert(item.id(), Song(item));
    }
    co_return found;
}

// Adds a card's songs without replacing the queue. When the queue is empty there is nothing to add
// to, so the card is played instead. The outcome is reported through the last error or the status
// banner.
QCoro::Task<void> MusicPlayback::addToQueue(PageCard card, bool playNext) {
    const PageCard item = card;
    const bool next = playNext;
    QPointer<MusicPlayback> self(this);
    if (!m_music->isAuthorized()) {
        m_music->setLastError(QStringLiteral("Connect Apple Music first to queue tracks."));
        co_return;
    }
    // An unknown kind is treated as a song.
    const CanvasNodeKind kind = canvasNodeKindFromRaw(item.kind).value_or(CanvasNodeKind::song);
    if (kind == CanvasNodeKind::note || !m_player)
        co_return;
    if (m_player->entries().isEmpty()) {
        auto playing = playItem(item);
        co_await std::move(playing);
        co_return;
    }
    QString id = item.musicKitID;
    // A card without an id is matched by title and subtitle first. No match, or a match with an
    // empty id, ends in the same message.
    if (id.isEmpty()) {
        auto searching = m_music->catalog()->resolve(kind, item.title, item.subtitle);
        const std::optional<MusicItemSummary> match = co_await std::move(searching);
        if (!self)
            co_return;
        if (match)
            id = match->id;
        if (id.isEmpty()) {
            m_music->setLastError(QStringLiteral("Couldn't match ") + quoted(item.title) +
                                  QStringLiteral(" on Apple Music."));
            co_return;
        }
    }
    // At most 12 songs of an album, playlist or artist are added.
    auto reading = playableSongs(id, kind, 12);
    const QList<Song> songs = co_await std::move(reading);
    if (!self)
        co_return;
    if (songs.isEmpty()) {
        m_music->setLastError(QStringLiteral("No playable tracks found for ") + quoted(item.title) + u'.');
        co_return;
    }
    auto inserting = insertIntoQueue(songs, next);
    const AppleMusicResult<void> inserted = co_await std::move(inserting);
    if (!self)
        co_return;
    if (!inserted) {
        m_music->setLastError(QStringLiteral("Couldn't update queue: ") +
                              applemusic::appleMusicErrorText(inserted.error()));
        co_return;
    }
    m_music->setStatusBanner((next ? QStringLiteral("Playing next: ") : QStringLiteral("Added to queue: ")) +
                             item.title);
    // The insertions changed the player's queue, so the displayed items are read again.
    refreshQueueItems();
}

// Does nothing and reports success when the list is empty or the player is gone, which can happen
// during the waits in addToQueue.
QCoro::Task<AppleMusicResult<void>> MusicPlayback::insertIntoQueue(QList<Song> songs, bool playNext) {
    const QList<Song> list = songs;
    if (list.isEmpty() || !m_player)
        co_return AppleMusicResult<void>();
    // Each insertion after the current entry lands before the earlier ones, so the block is
    // inserted from its last song to its first to keep its order.
    if (playNext) {
        // With X playing, Y next and the songs A, B, C, the insertions run C, B, A and leave X, A,
        // B, C, Y. The index is signed, so the loop ends properly after 0.
        for (qsizetype i = list.size() - 1; i >= 0; --i)
            m_player->insert(PlayerItem::fromSong(list[i]), QueueInsertionPosition::afterCurrentEntry);
    } else {
        for (const Song &song : list)
            m_player->insert(PlayerItem::fromSong(song), QueueInsertionPosition::tail);
    }
    co_return AppleMusicResult<void>();
}

} // namespace lirn
