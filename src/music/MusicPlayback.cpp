// The playback state, its start-up and the snapshot that carries it across launches.
#include "music/MusicPlayback.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/IDText.h"
#include "music/MusicService.h"
#include "music/ObservedSetter.h"
#include "music/SavedPlaybackSnapshot.h"

#include <QTimer>

namespace lirn {

// Holds the playback state that other playback code reads and changes through the setters
// generated here, and carries part of it across launches. Construction creates the timers, fills
// the now-playing fields from the saved snapshot, then starts watching the player. Saving copies
// the same fields into a SavedPlaybackSnapshot and stores its JSON under one defaults key, so save
// and restore must cover the same fields. A log-out needs both reset, which clears the player and
// the fields in memory, and forgetPlaybackSnapshot, which removes the stored copy.
LIRN_OBSERVED_SETTER(MusicPlayback, bool, isPlaying, IsPlaying)
LIRN_OBSERVED_SETTER(MusicPlayback, bool, isBuffering, IsBuffering)
LIRN_OBSERVED_SETTER(MusicPlayback, double, playbackTime, PlaybackTime)
LIRN_OBSERVED_SETTER(MusicPlayback, double, playbackDuration, PlaybackDuration)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QString> &, currentTitle, CurrentTitle)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QString> &, currentSubtitle, CurrentSubtitle)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<applemusic::Artwork> &, currentArtwork,
                     CurrentArtwork)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QUrl> &, currentArtworkURL, CurrentArtworkURL)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QString> &, currentMusicKitID, CurrentMusicKitID)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QString> &, currentAlbumTitle, CurrentAlbumTitle)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QString> &, activeContextLabel, ActiveContextLabel)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QUuid> &, sourceBoardID, SourceBoardID)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QString> &, sourceBoardName, SourceBoardName)
LIRN_OBSERVED_SETTER(MusicPlayback, const std::optional<QString> &, sourceShapeID, SourceShapeID)
LIRN_OBSERVED_SETTER(MusicPlayback, const QList<QueueDisplayItem> &, queueItems, QueueItems)
LIRN_OBSERVED_SETTER(MusicPlayback, const QDateTime &, lastPlaybackSaveDate, LastPlaybackSaveDate)

QString MusicPlayback::savedPlaybackSnapshotKey() {
    // Saving, restoring and forgetting share this key; if its value changed, snapshots stored
    // earlier would no longer be found.
    return QStringLiteral("lirn.savedPlaybackSnapshot");
}

// All three timers must exist before startPlayerObservation, which stops and starts them. Music is
// the parent of this object, and this object is the parent of the timers, so each is deleted with
// its owner.
MusicPlayback::MusicPlayback(MusicService *music, applemusic::AppleMusicPlayer *player, Defaults *defaults)
    : QObject(music), m_music(music), m_player(player), m_defaults(defaults) {
    // The pause counts from the first notice of a burst, because onStateNotice does not restart a
    // running timer: notices at 0, 10 and 30 ms give one sync at about 40 ms.
    m_stateSettle = new QTimer(this);
    m_stateSettle->setSingleShot(true);
    m_stateSettle->setInterval(stateSettleMs);
    connect(m_stateSettle, &QTimer::timeout, this, &MusicPlayback::syncPlaybackState);

    m_queueSettle = new QTimer(this);
    m_queueSettle->setSingleShot(true);
    m_queueSettle->setInterval(queueSettleMs);
    // A queue change needs only the current entry and the rows read again; play status and
    // position are left to the state timer and the ticker.
    connect(m_queueSettle, &QTimer::timeout, this, [this] {
        updateNowPlaying();
        refreshQueueItems();
    });

    m_ticker = new QTimer(this);
    m_ticker->setInterval(tickerMs);
    connect(m_ticker, &QTimer::timeout, this, &MusicPlayback::onTick);

    restorePlaybackSnapshot();
    startPlayerObservation();
}

void MusicPlayback::reset() {
    if (m_player) {
        // Stopped and emptied, not only paused: a paused queue would refill now playing from
        // the previous account and be saved again at quit.
        m_player->stop();
        m_player->clearQueue();
    }
    // Cleared so that the next entry to play counts as new for recordListeningPath.
    m_lastRecordedEntry.reset();
    setIsPlaying(false);
    setIsBuffering(false);
    setPlaybackTime(0);
    setPlaybackDuration(0);
    setCurrentTitle(std::nullopt);
    setCurrentSubtitle(std::nullopt);
    setCurrentArtwork(std::nullopt);
    setCurrentArtworkURL(std::nullopt);
    setCurrentMusicKitID(std::nullopt);
    setCurrentAlbumTitle(std::nullopt);
    setActiveContextLabel(std::nullopt);
    setSourceBoardID(std::nullopt);
    setSourceBoardName(std::nullopt);
    setSourceShapeID(std::nullopt);
    setQueueItems({});
    // A leftover map would make recordListeningPath skip later entries that are not in it, even
    // those started from a single card.
    m_pathShapes.clear();
}

void MusicPlayback::forgetPlaybackSnapshot() {
    if (!m_defaults)
        return;
    m_defaults->remove(savedPlaybackSnapshotKey());
    m_defaults->sync();
}

// Absent defaults, empty data or JSON that cannot be read leave the fields as they are. A readable
// snapshot overwrites its fields, including with absent values. The player queue is not touched
// here; restoreSavedPlaybackQueue later refills it from the restored id and time.
void MusicPlayback::restorePlaybackSnapshot() {
    if (!m_defaults)
        return;
    const QByteArray data = m_defaults->data(savedPlaybackSnapshotKey());
    if (data.isEmpty())
        return;
    const std::optional<SavedPlaybackSnapshot> snapshot = SavedPlaybackSnapshot::fromJson(data);
    if (!snapshot)
        return;

    setCurrentMusicKitID(snapshot->musicKitID);
    setCurrentTitle(snapshot->title);
    setCurrentSubtitle(snapshot->subtitle);
    setCurrentAlbumTitle(snapshot->albumTitle);
    std::optional<QUrl> artworkURL;
    if (snapshot->artworkURLString) {
        // Strict parsing rejects malformed text instead of repairing it, and the result is then
        // simply no URL.
        const QUrl url(*snapshot->artworkURLString, QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty())
            artworkURL = url;
    }
    setCurrentArtworkURL(artworkURL);
    setPlaybackTime(snapshot->playbackTime);
    setPlaybackDuration(snapshot->playbackDuration);
    setActiveContextLabel(snapshot->contextLabel);
    std::optional<QUuid> boardID;
    if (snapshot->sourceBoardID) {
        // Malformed text parses to a null UUID, which is turned into an absent board id so that
        // recordListeningPath does not report to a board that cannot exist.
        const QUuid id = QUuid::fromString(*snapshot->sourceBoardID);
        if (!id.isNull())
            boardID = id;
    }
    setSourceBoardID(boardID);
    setSourceBoardName(snapshot->sourceBoardName);
    setSourceShapeID(snapshot->sourceShapeID);
}

void MusicPlayback::savePlaybackSnapshot(bool force) {
    if (!m_currentTitle || !m_defaults)
        return;
    const QDateTime now = Clock::now();
    // An invalid date means no save yet, so the first one passes. After a save at 10.0 s, a tick
    // at 11.5 s is skipped (1.5 < 2.0) and one at 12.0 s writes again.
    if (!force && m_lastPlaybackSaveDate.isValid() &&
        m_lastPlaybackSaveDate.msecsTo(now) / 1000.0 < snapshotThrottleSeconds)
        return;
    setLastPlaybackSaveDate(now);

    SavedPlaybackSnapshot snapshot;
    snapshot.musicKitID = m_currentMusicKitID;
    snapshot.title = m_currentTitle;
    snapshot.subtitle = m_currentSubtitle;
    snapshot.albumTitle = m_currentAlbumTitle;
    // The encoded form writes a space as %20, which the strict parsing in restorePlaybackSnapshot
    // accepts.
    if (m_currentArtworkURL)
        snapshot.artworkURLString = m_currentArtworkURL->toString(QUrl::FullyEncoded);
    snapshot.playbackTime = m_playbackTime;
    snapshot.playbackDuration = m_playbackDuration;
    snapshot.contextLabel = m_activeContextLabel;
    if (m_sourceBoardID)
        snapshot.sourceBoardID = idText(*m_sourceBoardID);
    snapshot.sourceBoardName = m_sourceBoardName;
    snapshot.sourceShapeID = m_sourceShapeID;

    const QByteArray data = snapshot.toJson();
    if (data.isEmpty())
        return; // no JSON form (a time that is not a finite number)
    m_defaults->setValue(savedPlaybackSnapshotKey(), data);
}

void MusicPlayback::savePlaybackSnapshotNow() {
    // Forcing gets past the throttle but not past the title check, so with nothing on show only
    // the flush below runs.
    savePlaybackSnapshot(true);
    if (m_defaults)
        m_defaults->sync();
}

} // namespace lirn
