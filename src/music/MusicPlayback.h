#pragma once

#include "core/CancelToken.h"
#include "music/MusicItemSummary.h"
#include "music/PageCard.h"
#include "music/QueueDisplayItem.h"
#include "music/TrackPreviewItem.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicResult.h"
#include "platform/applemusic/Artwork.h"
#include "platform/applemusic/Playlist.h"
#include "platform/applemusic/Song.h"
#include "store/CanvasNodeKind.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

class QTimer;

namespace lirn {

class Defaults;
class MusicService;
struct CanvasNode;

/// What plays and what is queued: the now-playing fields, the player queue's rows, the play
/// requests (one at a time), the transport, and the playback snapshot kept across launches.
///
/// Observed state as in MusicService: a setter stores an equal value silently and emits only
/// when the value differs (a NaN never equals). Definitions are split by concern, all on this
/// one state: MusicPlayback.cpp (state, snapshot), MusicPlayback_Observers.cpp,
/// MusicPlayback_Play.cpp (start check, items, cards, songs by id), MusicPlayback_Transport.cpp,
/// MusicPlayback_Sequence.cpp (sequences and queue insertion).
class MusicPlayback : public QObject {
    Q_OBJECT
public:
    using Song = applemusic::Song;
    /// One listening path entry: "shapeID", "musicKitID", "title", "subtitle", "kind".
    using ListeningPathEntry = QMap<QString, QString>;
    /// (board id, shape id, entries from the current one to the end of the queue).
    using ListeningProgressCallback =
        std::function<void(const QUuid &, const QString &, const QList<ListeningPathEntry> &)>;

    /// Timings of the observers (seconds), and the snapshot's throttle.
    static constexpr int stateSettleMs = 40;
    static constexpr int queueSettleMs = 60;
    static constexpr int tickerMs = 500;
    static constexpr double snapshotThrottleSeconds = 2.0;
    /// The defaults key of the saved playback snapshot.
    static QString savedPlaybackSnapshotKey();

    /// Part of music (its account, catalog and messages): restores the saved playback snapshot
    /// and starts the player observers. The player and defaults must outlive it.
    MusicPlayback(MusicService *music, applemusic::AppleMusicPlayer *player, Defaults *defaults);

    applemusic::AppleMusicPlayer *player() const { return m_player; }

    // Now playing and queue
    /// The player is playing.
    bool isPlaying() const { return m_isPlaying; }
    /// A play request is under way.
    bool isBuffering() const { return m_isBuffering; }
    /// Position within the current queue entry, in seconds.
    double playbackTime() const { return m_playbackTime; }
    /// Duration of the current song or video; 0 when unknown.
    double playbackDuration() const { return m_playbackDuration; }
    /// Title of the current entry, or of the saved item after a restart.
    const std::optional<QString> &currentTitle() const { return m_currentTitle; }
    /// Subtitle (artist) of the current entry.
    const std::optional<QString> &currentSubtitle() const { return m_currentSubtitle; }
    /// Artwork of the current entry; never saved.
    const std::optional<applemusic::Artwork> &currentArtwork() const { return m_currentArtwork; }
    /// Image URL of the current item (http or https only).
    const std::optional<QUrl> &currentArtworkURL() const { return m_currentArtworkURL; }
    /// Catalog id of the current song or video.
    const std::optional<QString> &currentMusicKitID() const { return m_currentMusicKitID; }
    /// Album title of the current song.
    const std::optional<QString> &currentAlbumTitle() const { return m_currentAlbumTitle; }
    /// Label of the collection being played.
    const std::optional<QString> &activeContextLabel() const { return m_activeContextLabel; }
    /// Board whose card started playback.
    const std::optional<QUuid> &sourceBoardID() const { return m_sourceBoardID; }
    /// Name of that board.
    const std::optional<QString> &sourceBoardName() const { return m_sourceBoardName; }
    /// Canvas shape id of the card now playing on that board.
    const std::optional<QString> &sourceShapeID() const { return m_sourceShapeID; }
    /// The rows of the player queue, in queue order.
    const QList<QueueDisplayItem> &queueItems() const { return m_queueItems; }
    /// When the playback snapshot was last written (invalid: never).
    const QDateTime &lastPlaybackSaveDate() const { return m_lastPlaybackSaveDate; }

    void setIsPlaying(bool value);
    void setIsBuffering(bool value);
    void setPlaybackTime(double value);
    void setPlaybackDuration(double value);
    void setCurrentTitle(const std::optional<QString> &value);
    void setCurrentSubtitle(const std::optional<QString> &value);
    void setCurrentArtwork(const std::optional<applemusic::Artwork> &value);
    void setCurrentArtworkURL(const std::optional<QUrl> &value);
    void setCurrentMusicKitID(const std::optional<QString> &value);
    void setCurrentAlbumTitle(const std::optional<QString> &value);
    void setActiveContextLabel(const std::optional<QString> &value);
    void setSourceBoardID(const std::optional<QUuid> &value);
    void setSourceBoardName(const std::optional<QString> &value);
    void setSourceShapeID(const std::optional<QString> &value);
    void setQueueItems(const QList<QueueDisplayItem> &value);
    void setLastPlaybackSaveDate(const QDateTime &value);

    /// Player queue entry id -> shape id of the board card that queued it.
    const QHash<QString, QString> &pathShapes() const { return m_pathShapes; }
    void setPathShapes(const QHash<QString, QString> &value) { m_pathShapes = value; }
    /// Queue entry last reported by the listening path recorder.
    const std::optional<QString> &lastRecordedEntry() const { return m_lastRecordedEntry; }
    void setLastRecordedEntry(const std::optional<QString> &value) { m_lastRecordedEntry = value; }
    /// Receives each listening path report (the main window's); none stops the reports.
    void setListeningProgressHandler(ListeningProgressCallback handler) {
        m_onListeningProgress = std::move(handler);
    }

    /// The log-out reset: stops playback, empties the queue and the now-playing fields.
    void reset();
    /// Removes the saved snapshot from the defaults (the log-out reset).
    void forgetPlaybackSnapshot();

    // ---- Snapshot (MusicPlayback.cpp) ---------------------------------------------------------
    /// Writes the playback snapshot; unless forced, at most once every 2 s. Nothing is written
    /// while currentTitle is absent.
    void savePlaybackSnapshot(bool force);
    /// A forced save that is also flushed to disk before returning: for the quit path, where
    /// no later event loop turn is left to write it.
    void savePlaybackSnapshotNow();
    /// Reads the saved snapshot back into the now-playing properties.
    void restorePlaybackSnapshot();
    /// (Re)starts the player-state observer, the queue observer and the half-second ticker.
    void startPlayerObservation();

    // ---- Player observation (MusicPlayback_Observers.cpp) ------------------------------------
    /// Reads the player's status and position, then the now-playing fields and queue rows.
    void syncPlaybackState();
    /// Copies the current queue entry into the now-playing fields.
    void updateNowPlaying();
    /// Rebuilds queueItems from the player's queue.
    void refreshQueueItems();
    /// Reports the listening path of a board to the listening progress handler.
    void recordListeningPath();
    /// Puts the saved song back into an empty queue at its saved position, without playing.
    QCoro::Task<void> restoreSavedPlaybackQueue();
    /// The observers currently running (tests).
    bool isObservingPlayer() const;

    // ---- Play requests (MusicPlayback_Play.cpp, _Transport.cpp, _Sequence.cpp) --------------
    // One play request at a time: every play entry cancels the request before it and owns
    // isBuffering, lastError and the now-playing fields until a newer one starts.
    /// The reason text of a failed start and the title it is reported under.
    static QString playFailureText(const QString &title, const QString &reason);
    /// Whether a position may be restored: above minimum and at least endMargin seconds before
    /// the end of a known duration.
    static bool isResumablePosition(double position, double minimum, std::optional<double> duration,
                                    double endMargin);
    /// The tail of a failed start: after 0.45 s, withdraws the failure when the player plays
    /// one of requestEntries (any entry when absent), else reports it on lastError. A
    /// cancelled token changes nothing.
    QCoro::Task<void> verifyPlaybackStarted(QString reason, QString title,
                                            std::optional<QStringList> requestEntries = std::nullopt,
                                            CancelToken token = {});
    /// Prepares and starts the queue just set (whose entries are `entries`); a start that fails
    /// goes through verifyPlaybackStarted under `title`, the queue kept as built so the user can
    /// skip past an entry that cannot play. A cancelled token stops it quietly.
    QCoro::Task<void> startQueue(QStringList entries, QString title, CancelToken token);
    /// The songs of an item (one song; the songs among the first limit tracks of an album or
    /// playlist; an artist's first limit top songs). Never fails: any failure gives none.
    QCoro::Task<QList<Song>> playableSongs(QString id, CanvasNodeKind kind, int limit);
    /// One playlist by id: the catalog first, then the library. Fails only with the library's error.
    QCoro::Task<applemusic::AppleMusicResult<std::optional<applemusic::Playlist>>> playlistByID(QString id);
    /// Finds an item, makes it the player's queue and starts it; every failure is reported
    /// through verifyPlaybackStarted. card, when given, receives a search-based match.
    QCoro::Task<void> playByID(QString id, CanvasNodeKind kind, QString title, QString subtitle,
                               std::optional<QString> albumTitle, bool allowFallback, CanvasNode *card,
                               CancelToken token);
    /// Plays an item's search match in its place. True when the request ends there (the match
    /// played, or the request was cancelled or outlived the service); false when no other match.
    QCoro::Task<bool> playCatalogMatch(QString id, CanvasNodeKind kind, QString title, QString subtitle,
                                       std::optional<QString> albumTitle, CanvasNode *card,
                                       CancelToken token);
    /// Plays one board card (not a note). Returns the card with what playing wrote onto it
    /// (a matched id, artwork and accent), for the caller to keep.
    QCoro::Task<CanvasNode> playCard(CanvasNode card);
    /// True when Apple Music may be used for playback; asks for access when it is not yet given.
    QCoro::Task<bool> ensureAuthorized();
    /// Writes a search-based match onto the card and the now-playing fields.
    void showCardAsNowPlaying(const MusicItemSummary &summary, CanvasNode &card);
    /// Plays a page card; the card playing right now is paused instead.
    QCoro::Task<void> playItem(PageCard card);
    /// Plays one song known only by its id, as a queue of its own.
    QCoro::Task<void> playSongByID(QString id);
    /// Cancels the running play request (a newer request, the log-out reset).
    void cancelPlayRequest();
    /// The running play request's token (tests).
    CancelToken activePlayRequest() const { return m_playRequest; }

    /// Pauses, rebuilds the restored song's queue, or plays.
    QCoro::Task<void> togglePlayPause();
    QCoro::Task<void> nextTrack();
    /// Restarts the track when more than 3 s in, else goes to the previous entry.
    QCoro::Task<void> previousTrack();
    /// Moves the player to the time clamped into 0...playbackDuration.
    void seek(double seconds);
    /// The track row is the item now playing (paused counts).
    bool isNowPlaying(const TrackPreviewItem &track, const std::optional<QString> &albumTitle) const;
    /// The page card is the item playing right now.
    bool isCardPlaying(const PageCard &card) const;

    /// Plays page cards as one queue; with resume, a card already loaded continues.
    QCoro::Task<void> playItems(QList<PageCard> items, QString contextLabel, bool resume);
    /// The unsaved cards of a sequence, in order.
    static QList<CanvasNode> transientCards(const QList<PageCard> &items);
    /// Plays board cards as one queue, each entry mapped to its card's shape id.
    QCoro::Task<void> playCards(QList<CanvasNode> cards, QString label, QStringList shapeIDs);
    /// Catalog songs by id, in batches of at most 20; none for fewer than 2 ids.
    QCoro::Task<QHash<QString, Song>> catalogSongsByID(QStringList ids, CancelToken token = {});
    /// Queues a page card's songs to play next or last; an empty queue plays the card.
    QCoro::Task<void> addToQueue(PageCard card, bool playNext);
    /// Inserts songs one at a time after the current entry (keeping their order) or at the tail.
    QCoro::Task<applemusic::AppleMusicResult<void>> insertIntoQueue(QList<Song> songs, bool playNext);

signals:
    // Now playing and queue
    void isPlayingChanged();
    void isBufferingChanged();
    void playbackTimeChanged();
    void playbackDurationChanged();
    void currentTitleChanged();
    void currentSubtitleChanged();
    void currentArtworkChanged();
    void currentArtworkURLChanged();
    void currentMusicKitIDChanged();
    void currentAlbumTitleChanged();
    void activeContextLabelChanged();
    void sourceBoardIDChanged();
    void sourceBoardNameChanged();
    void sourceShapeIDChanged();
    void queueItemsChanged();
    void lastPlaybackSaveDateChanged();

private:
    void onStateNotice();
    void onQueueNotice();
    void onTick();
    /// The player could not go on with an entry (its clip missing or broken while it played or
    /// when the queue moved on by itself): said, as a failed start is.
    void onPlaybackFailed(applemusic::AppleMusicError error);
    std::optional<ListeningPathEntry> listeningPathEntry(const QString &entryID) const;
    CancelToken beginPlayRequest();
    QCoro::Task<CanvasNode> runPlayCard(CanvasNode card, CancelToken token);
    QCoro::Task<void> runPlaySongByID(QString id, CancelToken token);
    QCoro::Task<void> runPlayCards(QList<CanvasNode> cards, QStringList shapeIDs, QString label,
                                   CancelToken token);
    /// The songs among the first limit tracks of an album or playlist resource.
    QCoro::Task<QList<Song>> songsOfCollection(applemusic::MusicResource resource, int limit);
    /// The duration restoring a position is measured against: the loaded clip's, else the song's.
    std::optional<double> resumeDuration(std::optional<double> songDuration) const;

    MusicService *m_music;
    QPointer<applemusic::AppleMusicPlayer> m_player;
    QPointer<Defaults> m_defaults;

    QTimer *m_stateSettle = nullptr;
    QTimer *m_queueSettle = nullptr;
    QTimer *m_ticker = nullptr;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_queueConnection;
    QMetaObject::Connection m_failureConnection;
    CancelToken m_playRequest;

    bool m_isPlaying = false;
    bool m_isBuffering = false;
    double m_playbackTime = 0.0;
    double m_playbackDuration = 0.0;
    std::optional<QString> m_currentTitle;
    std::optional<QString> m_currentSubtitle;
    std::optional<applemusic::Artwork> m_currentArtwork;
    std::optional<QUrl> m_currentArtworkURL;
    std::optional<QString> m_currentMusicKitID;
    std::optional<QString> m_currentAlbumTitle;
    std::optional<QString> m_activeContextLabel;
    std::optional<QUuid> m_sourceBoardID;
    std::optional<QString> m_sourceBoardName;
    std::optional<QString> m_sourceShapeID;
    QList<QueueDisplayItem> m_queueItems;
    QDateTime m_lastPlaybackSaveDate;
    QHash<QString, QString> m_pathShapes;
    std::optional<QString> m_lastRecordedEntry;
    ListeningProgressCallback m_onListeningProgress;
};

} // namespace lirn
