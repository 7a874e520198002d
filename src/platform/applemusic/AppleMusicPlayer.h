#pragma once

#include "platform/applemusic/AppleMusicResult.h"
#include "platform/applemusic/PlaybackStatus.h"
#include "platform/applemusic/PlayerItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QMediaPlayer;
class QAudioOutput;
class QTemporaryDir;

namespace lirn::applemusic {

class AppleMusicClient;

/// The application's music player: a queue of entries, one current entry, transport and
/// position. Full tracks need Apple's own player, which this platform lacks, so it plays each
/// entry's preview clip. The clip is downloaded by the client (https or loopback http only,
/// size-capped) into a private temporary file and the media backend plays that local file:
/// the backend itself never fetches from the network.
class AppleMusicPlayer : public QObject {
    Q_OBJECT
public:
    /// client is used for the clip downloads and must outlive the player's coroutines.
    explicit AppleMusicPlayer(AppleMusicClient *client, QObject *parent = nullptr);
    ~AppleMusicPlayer() override;

    /// The largest clip accepted (default AppleMusicClient::defaultMediaSizeCap).
    void setClipSizeCap(qint64 bytes) { m_clipSizeCap = bytes; }
    /// Output volume 0…1 (tests mute the player).
    void setVolume(float volume);

    // Queue.
    QList<PlayerQueueEntry> entries() const { return m_entries; }
    std::optional<PlayerQueueEntry> currentEntry() const;
    /// Replaces the queue; the entry of startIndex (clamped) becomes current. Playback stops.
    /// Returns the new entries' ids in order.
    QStringList setQueue(const QList<PlayerItem> &items, int startIndex = 0);
    /// Inserts one item after the current entry (at the head when there is none) or at the
    /// tail; the current entry stays. Returns the new entry's id.
    QString insert(const PlayerItem &item, QueueInsertionPosition position);
    /// Empties the queue and stops.
    void clearQueue();

    // Transport.
    /// Loads the current entry's clip, ready to play. Fails with noPreview when the entry has no
    /// clip link, insecureLink, tooLarge or a network error for a bad download, emptyQueue when
    /// the queue is empty, cancelled when the queue changed meanwhile.
    QCoro::Task<AppleMusicResult<void>> prepareToPlay();
    /// Prepares when needed and starts playing the current entry.
    QCoro::Task<AppleMusicResult<void>> play();
    void pause();
    /// Stops and rewinds the current entry.
    void stop();
    /// Moves to the next entry (playing it when the player was playing); endOfQueue on the last.
    QCoro::Task<AppleMusicResult<void>> skipToNextEntry();
    /// Moves to the previous entry; endOfQueue on the first.
    QCoro::Task<AppleMusicResult<void>> skipToPreviousEntry();

    PlaybackStatus playbackStatus() const { return m_status; }
    /// Seconds into the current entry.
    double playbackTime() const;
    void setPlaybackTime(double seconds);
    /// The loaded clip's length in seconds (0 before it is known).
    double clipDuration() const;
    bool isPreparedToPlay() const;

signals:
    /// The playback status changed.
    void stateChanged();
    /// The entries or the current entry changed.
    void queueChanged();
    /// A clip failed while playing (the status becomes interrupted).
    void playbackFailed(lirn::applemusic::AppleMusicError error);

private:
    QCoro::Task<AppleMusicResult<void>> loadCurrent();
    QCoro::Task<AppleMusicResult<void>> moveTo(int index);
    void setStatus(PlaybackStatus status);
    void unload();
    QString newEntryID();
    void handleEndOfClip();

    QPointer<AppleMusicClient> m_client;
    std::unique_ptr<QTemporaryDir> m_clipDir;
    QMediaPlayer *m_media = nullptr;
    QAudioOutput *m_audio = nullptr;
    QList<PlayerQueueEntry> m_entries;
    int m_current = -1;
    QString m_loadedEntryID;
    QString m_clipPath;
    double m_pendingTime = 0;
    quint64 m_generation = 0;
    quint64 m_nextEntryNumber = 1;
    qint64 m_clipSizeCap;
    PlaybackStatus m_status = PlaybackStatus::stopped;
    int m_clipFileNumber = 0;
};

} // namespace lirn::applemusic
