// Keeping the now-playing state in step with the player.
#include "music/MusicPlayback.h"

#include "music/MusicService.h"

#include "music/ArtworkLinks.h"
#include "platform/applemusic/AppleMusicPlayer.h"

#include <QTimer>

#include <cmath>

namespace lirn {

using applemusic::PlaybackStatus;
using applemusic::PlayerItem;
using applemusic::PlayerQueueEntry;

namespace {

// Copies what the player reports into the observed playback fields. State and queue notices each
// start a short settle timer whose end triggers the refresh, while a ticker follows the position
// during playback and offers a snapshot save. These routes meet in updateNowPlaying, which also
// reports the listening path of the source board when a new entry plays. After a restart,
// restoreSavedPlaybackQueue works the other way and loads the saved song into an empty player. The
// player is held by a guarded pointer, so it is checked before use, and again after each
// suspension.
std::optional<QString> playableID(const PlayerItem &item) {
    if (item.kind == PlayerItem::Kind::song || item.kind == PlayerItem::Kind::musicVideo)
        return item.id;
    return std::nullopt;
}

} // namespace

void MusicPlayback::startPlayerObservation() {
    // Old connections and running timers go first, so a repeated call does not leave each notice
    // handled twice. On the first call the connections are still empty, and disconnecting those
    // does nothing.
    disconnect(m_stateConnection);
    disconnect(m_queueConnection);
    disconnect(m_failureConnection);
    m_stateSettle->stop();
    m_queueSettle->stop();
    m_ticker->stop();
    if (!m_player)
        return;
    // Each notice leads to one refresh after its settle pause; notices that arrive while the
    // pause runs are taken in by that same refresh.
    m_stateConnection =
        connect(m_player, &applemusic::AppleMusicPlayer::stateChanged, this, &MusicPlayback::onStateNotice);
    m_queueConnection =
        connect(m_player, &applemusic::AppleMusicPlayer::queueChanged, this, &MusicPlayback::onQueueNotice);
    m_failureConnection = connect(m_player, &applemusic::AppleMusicPlayer::playbackFailed, this,
                                  &MusicPlayback::onPlaybackFailed);
    m_ticker->start();
}

void MusicPlayback::onPlaybackFailed(applemusic::AppleMusicError error) {
    // The title is read from the current entry at the time of the failure; without an entry the
    // message gets an empty title.
    const std::optional<PlayerQueueEntry> entry = m_player ? m_player->currentEntry() : std::nullopt;
    setIsBuffering(false);
    m_music->setLastError(
        playFailureText(entry ? entry->title() : QString(), applemusic::appleMusicErrorText(error)));
}

bool MusicPlayback::isObservingPlayer() const {
    // A Connection tests false once it is disconnected, so this also turns false when observation
    // was restarted without a player. The failure connection is not counted.
    return bool(m_stateConnection) && bool(m_queueConnection) && m_ticker->isActive();
}

void MusicPlayback::onStateNotice() {
    // A running pause is not restarted, so a steady stream of notices cannot put the refresh off
    // for ever.
    if (!m_stateSettle->isActive())
        m_stateSettle->start();
}

void MusicPlayback::onQueueNotice() {
    if (!m_queueSettle->isActive())
        m_queueSettle->start();
}

void MusicPlayback::onTick() {
    // Paused or stopped playback changes nothing here, so a restored position stays on show and no
    // periodic saves are made. A change of play status is left to syncPlaybackState.
    if (!m_player || m_player->playbackStatus() != PlaybackStatus::playing)
        return;
    setPlaybackTime(m_player->playbackTime());
    // Runs before the save so that the snapshot pairs the new position with the entry it belongs
    // to.
    updateNowPlaying();
    savePlaybackSnapshot(false);
}

void MusicPlayback::syncPlaybackState() {
    if (!m_player)
        return;
    const bool playing = m_player->playbackStatus() == PlaybackStatus::playing;
    // Must be worked out before setIsPlaying overwrites the old value, or a start could no longer
    // be told from playback that goes on.
    const bool started = playing && !m_isPlaying;
    setIsPlaying(playing);
    if (playing)
        setIsBuffering(false);
    // Playback that starts ends the error of the play before it. A notice while playing goes on
    // (buffering, a queue change settling) leaves alone what another action has just said, such
    // as a card the catalog could not match.
    if (started)
        m_music->setLastError(std::nullopt);
    setPlaybackTime(m_player->playbackTime());
    updateNowPlaying();
    refreshQueueItems();
}

void MusicPlayback::updateNowPlaying() {
    if (!m_player)
        return;
    const std::optional<PlayerQueueEntry> entry = m_player->currentEntry();
    if (!entry)
        return; // a restored snapshot or the last entry stays on show

    recordListeningPath();

    setCurrentTitle(entry->title());
    setCurrentSubtitle(entry->subtitle());
    if (const std::optional<applemusic::Artwork> artwork = entry->artwork()) {
        setCurrentArtwork(artwork);
        if (const std::optional<QUrl> url = webArtworkLink(artwork, 300))
            setCurrentArtworkURL(url);
    }

    const PlayerItem &item = entry->item;
    // Only the preview clip plays: once it is loaded its length is the entry's duration, so the
    // timeline, seeking and the resume margins measure what is heard.
    const double clip = m_player->clipDuration();
    // A loaded clip of 30 s wins over a song length of 200 s. With no clip loaded the 200 s are
    // used, and with neither known the duration is 0.
    const double duration = clip > 0 ? clip : item.durationSeconds.value_or(0.0);
    switch (item.kind) {
    case PlayerItem::Kind::song:
        setCurrentMusicKitID(item.id);
        setPlaybackDuration(duration);
        setCurrentAlbumTitle(item.albumTitle);
        break;
    case PlayerItem::Kind::musicVideo:
        setCurrentMusicKitID(item.id);
        setPlaybackDuration(duration);
        setCurrentAlbumTitle(std::nullopt);
        break;
    case PlayerItem::Kind::other:
        break;
    }
}

void MusicPlayback::refreshQueueItems() {
    if (!m_player)
        return;
    const std::optional<PlayerQueueEntry> current = m_player->currentEntry();
    QList<QueueDisplayItem> rows;
    for (const PlayerQueueEntry &entry : m_player->entries()) {
        QueueDisplayItem row;
        row.id = entry.id;
        row.musicKitID = playableID(entry.item);
        row.title = entry.title();
        row.subtitle = entry.subtitle().value_or(QString());
        // Rows are matched by entry id rather than catalog id, so a song queued twice is marked
        // only at the place that is playing.
        row.isCurrent = current && current->id == entry.id;
        rows.append(row);
    }
    setQueueItems(rows);
}

// Gives nothing for an entry without a card in m_pathShapes, one no longer in the queue, or one
// that is not a song; the caller leaves those out of the path.
std::optional<MusicPlayback::ListeningPathEntry>
MusicPlayback::listeningPathEntry(const QString &entryID) const {
    const auto shape = m_pathShapes.constFind(entryID);
    if (shape == m_pathShapes.constEnd() || !m_player)
        return std::nullopt;
    for (const PlayerQueueEntry &entry : m_player->entries()) {
        if (entry.id != entryID)
            continue;
        if (entry.item.kind != PlayerItem::Kind::song)
            return std::nullopt;
        return ListeningPathEntry{
            {QStringLiteral("shapeId"), shape.value()},
            {QStringLiteral("musicKitId"), entry.item.id},
            {QStringLiteral("title"), entry.item.title},
            {QStringLiteral("subtitle"), entry.item.subtitle.value_or(QString())},
            {QStringLiteral("kind"), QStringLiteral("song")},
        };
    }
    return std::nullopt;
}

// Called on every tick, so it reports only when the playing entry differs from the last one
// reported. A paused entry is not marked as reported and gets its turn once it plays. Only the
// latest id is kept: playing A, B, then A again gives three reports.
void MusicPlayback::recordListeningPath() {
    if (!m_sourceBoardID || !m_player)
        return;
    if (m_player->playbackStatus() != PlaybackStatus::playing)
        return;
    const std::optional<PlayerQueueEntry> current = m_player->currentEntry();
    if (!current)
        return;
    if (m_lastRecordedEntry && *m_lastRecordedEntry == current->id)
        return; // never reported twice in a row

    QString shapeID;
    // With a filled map, only entries found in it belong to the board. An empty map means the
    // queue was not mapped card by card, and the single source shape stands for the whole of it.
    if (const auto it = m_pathShapes.constFind(current->id); it != m_pathShapes.constEnd()) {
        shapeID = it.value();
    } else if (!m_pathShapes.isEmpty()) {
        return; // this entry was not queued from a card of the board
    } else if (m_sourceShapeID) {
        shapeID = *m_sourceShapeID;
    } else {
        return;
    }
    if (shapeID.isEmpty())
        return;

    QList<ListeningPathEntry> entries;
    if (!m_pathShapes.isEmpty()) {
        const QList<PlayerQueueEntry> queue = m_player->entries();
        // Starting at the queue's size leaves the path empty if the current entry is not found.
        // For a queue A, B, C, D with B playing and C not mapped, the path is B, D.
        qsizetype start = queue.size();
        for (qsizetype i = 0; i < queue.size(); ++i) {
            if (queue[i].id == current->id) {
                start = i;
                break;
            }
        }
        for (qsizetype i = start; i < queue.size(); ++i) {
            if (std::optional<ListeningPathEntry> mapped = listeningPathEntry(queue[i].id))
                entries.append(*mapped);
        }
    }

    // Marked before the signal and the handler run, so a call that comes back here from either
    // does not report the same entry again.
    m_lastRecordedEntry = current->id;
    setSourceShapeID(shapeID);
    if (m_onListeningProgress)
        m_onListeningProgress(*m_sourceBoardID, shapeID, entries);
}

QCoro::Task<void> MusicPlayback::restoreSavedPlaybackQueue() {
    if (!m_music->isAuthorized() || !m_player || !m_player->entries().isEmpty() || m_isPlaying ||
        !m_currentMusicKitID || m_currentMusicKitID->isEmpty())
        co_return;
    // Copied before the first suspension, because a sync during the waits may overwrite
    // m_playbackTime with the player's own position.
    const double savedTime = m_playbackTime;

    // This object may be destroyed while the coroutine is suspended, so self is tested after each
    // wait before any member is touched.
    QPointer<MusicPlayback> self(this);
    const auto found = co_await m_music->catalog()->findSong(*m_currentMusicKitID);
    // A failed lookup and a song that was not found both end quietly, and the restored fields stay
    // on show.
    if (!self || !found || !found.value())
        co_return;
    const applemusic::Song song = *found.value();

    // A play may have started while the song was looked up: then the queue is left alone.
    if (!m_player || !m_player->entries().isEmpty() || m_isPlaying)
        co_return;

    if (const std::optional<applemusic::Artwork> artwork = song.artwork()) {
        setCurrentArtwork(artwork);
        m_music->catalog()->insertArtwork(song.id(), *artwork);
    }
    m_player->setQueue({PlayerItem::fromSong(song)});
    const auto prepared = co_await m_player->prepareToPlay();
    if (!self || !prepared || !m_player)
        co_return;

    const std::optional<double> duration = resumeDuration(song.durationSeconds());
    // With a duration of 30 s, a saved 28 s is restored but 29 s is not, being less than 2 s from
    // the end; 1 s or less starts from the beginning. Without a duration only the lower limit
    // applies, infinity is refused, and NaN fails the comparison.
    const bool positionable = duration ? isResumablePosition(savedTime, 1.0, duration, 2.0)
                                       : savedTime > 1.0 && !std::isinf(savedTime);
    if (positionable) {
        // The player and the observed field are set together, so the timeline shows the position
        // although the ticker does nothing while paused.
        m_player->setPlaybackTime(savedTime);
        setPlaybackTime(savedTime);
    }
    refreshQueueItems();
}

} // namespace lirn
