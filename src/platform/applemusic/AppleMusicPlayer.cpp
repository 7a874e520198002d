/*
 * Plays a queue of preview clips one at a time: the current entry's clip is downloaded, written to
 * a temporary file and handed to the media backend. Control runs from play through prepareToPlay
 * to loadCurrent, and moveTo takes the same path when an entry changes during playback.
 * m_generation ties the coroutines together: unload raises it, so a load that wakes to another
 * number gives up as cancelled. m_loadedEntryID names the entry whose clip is ready, and it
 * decides whether time calls go to the backend or to m_pendingTime.
 */
#include "platform/applemusic/AppleMusicPlayer.h"

#include "platform/applemusic/AppleMusicClient.h"
#include "platform/desktop/NullAudioSink.h"

#include <QAudioOutput>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>

#include <algorithm>

namespace lirn::applemusic {

namespace {

// Limits only the wait for the backend to read the local file; the download happens before this
// clock starts.
constexpr std::chrono::seconds loadTimeout{15};

// The MIME type decides first, and the link's own ending counts only when the type is not listed.
// With an unlisted type, "/a/clip.FLAC" gives ".flac".
QString suffixFor(const QString &mimeType, const QUrl &url) {
    if (mimeType == u"audio/wav" || mimeType == u"audio/x-wav" || mimeType == u"audio/wave")
        return QStringLiteral(".wav");
    if (mimeType == u"audio/mpeg")
        return QStringLiteral(".mp3");
    if (mimeType == u"audio/mp4" || mimeType == u"audio/x-m4a" || mimeType == u"audio/aac")
        return QStringLiteral(".m4a");
    const QString path = url.path();
    const qsizetype dot = path.lastIndexOf(u'.');
    // The dot and at most four characters are accepted, so ".flac" (5) passes and ".backup" (7)
    // falls through to ".m4a".
    if (dot >= 0 && path.size() - dot <= 5) {
        const QString suffix = path.mid(dot).toLower();
        if (std::all_of(suffix.begin() + 1, suffix.end(),
                        [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            return suffix;
    }
    return QStringLiteral(".m4a");
}

} // namespace

AppleMusicPlayer::AppleMusicPlayer(AppleMusicClient *client, QObject *parent)
    : QObject(parent), m_client(client), m_clipSizeCap(AppleMusicClient::defaultMediaSizeCap) {
    // Before the first media player: without a sound device clips still play, silently.
    useNullAudioSinkWithoutAudioDevice();
    m_media = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_media->setAudioOutput(m_audio);
    connect(m_media, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // The end of a clip advances the queue only while the status is playing.
        if (status == QMediaPlayer::EndOfMedia && m_status == PlaybackStatus::playing)
            handleEndOfClip();
    });
    connect(m_media, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &) {
        if (error == QMediaPlayer::NoError)
            return;
        // Errors raised while stopped are not signalled here; loadCurrent reads the backend's
        // error itself and returns it to its caller.
        if (m_status == PlaybackStatus::playing || m_status == PlaybackStatus::paused) {
            setStatus(PlaybackStatus::interrupted);
            emit playbackFailed(AppleMusicError::playbackFailed);
        }
    });
}

AppleMusicPlayer::~AppleMusicPlayer() {
    // Pending coroutines see the generation change and stop.
    ++m_generation;
    // The backend is a child object, deleted later by ~QObject, so it can still be used here.
    m_media->stop();
}

void AppleMusicPlayer::setVolume(float volume) {
    m_audio->setVolume(std::clamp(volume, 0.0f, 1.0f));
}

std::optional<PlayerQueueEntry> AppleMusicPlayer::currentEntry() const {
    if (m_current < 0 || m_current >= m_entries.size())
        return std::nullopt;
    return m_entries.at(m_current);
}

QString AppleMusicPlayer::newEntryID() {
    // The counter is not reset with the queue, so the same item queued twice gets two ids and an
    // old loaded id cannot match a new entry.
    return QStringLiteral("entry-%1").arg(m_nextEntryNumber++);
}

QStringList AppleMusicPlayer::setQueue(const QList<PlayerItem> &items, int startIndex) {
    // Unloading first cancels a load still running for the old queue.
    unload();
    m_entries.clear();
    QStringList ids;
    for (const PlayerItem &item : items) {
        m_entries.append(PlayerQueueEntry{newEntryID(), item});
        ids.append(m_entries.last().id);
    }
    // With three items a startIndex of 7 becomes 2 and -1 becomes 0. The empty queue is handled
    // apart because clamp needs an upper bound that is not below the lower one.
    m_current = m_entries.isEmpty() ? -1 : std::clamp(startIndex, 0, int(m_entries.size()) - 1);
    m_pendingTime = 0;
    setStatus(PlaybackStatus::stopped);
    emit queueChanged();
    return ids;
}

QString AppleMusicPlayer::insert(const PlayerItem &item, QueueInsertionPosition position) {
    const PlayerQueueEntry entry{newEntryID(), item};
    if (position == QueueInsertionPosition::tail) {
        m_entries.append(entry);
    } else {
        // With entry 1 current the item lands at index 2. Neither position shifts the current
        // entry, so m_current needs no adjustment.
        const int at = m_current < 0 ? 0 : m_current + 1;
        m_entries.insert(at, entry);
    }
    // A queue that was empty gets a current entry.
    if (m_current < 0)
        m_current = 0;
    emit queueChanged();
    return entry.id;
}

void AppleMusicPlayer::clearQueue() {
    setQueue({});
}

// Returns to the state with no clip and invalidates running loads. The source is cleared before
// the file is removed, so the backend has let go of it by then. The status is left to the callers.
void AppleMusicPlayer::unload() {
    ++m_generation;
    m_media->stop();
    m_media->setSource(QUrl());
    m_loadedEntryID.clear();
    if (!m_clipPath.isEmpty()) {
        QFile::remove(m_clipPath);
        m_clipPath.clear();
    }
}

void AppleMusicPlayer::setStatus(PlaybackStatus status) {
    if (status == m_status)
        return;
    m_status = status;
    emit stateChanged();
}

bool AppleMusicPlayer::isPreparedToPlay() const {
    // Comparing ids rather than indexes makes this false as soon as another entry becomes current.
    const auto entry = currentEntry();
    return entry && entry->id == m_loadedEntryID;
}

QCoro::Task<AppleMusicResult<void>> AppleMusicPlayer::prepareToPlay() {
    if (!currentEntry())
        co_return AppleMusicError::emptyQueue;
    if (isPreparedToPlay())
        co_return AppleMusicResult<void>();
    co_return co_await loadCurrent();
}

// Needs a current entry, which prepareToPlay has checked, since the optional is dereferenced
// unasked.
QCoro::Task<AppleMusicResult<void>> AppleMusicPlayer::loadCurrent() {
    unload();
    // Taken after unload, which has just raised the number; an earlier copy would cancel this very
    // load.
    const quint64 generation = m_generation;
    // A copy, because the queue may be replaced while the download is awaited.
    const PlayerQueueEntry entry = *currentEntry();
    if (entry.item.previewURL.isEmpty())
        co_return AppleMusicError::noPreview;
    if (!m_client)
        co_return AppleMusicError::cancelled;
    // Made on the first preview, so a session that plays nothing leaves no folder behind.
    if (!m_clipDir)
        m_clipDir = std::make_unique<QTemporaryDir>();
    if (!m_clipDir->isValid())
        co_return AppleMusicError::playbackFailed;

    QPointer<AppleMusicPlayer> self(this);
    const AppleMusicResult<MediaDownload> clip =
        co_await m_client->downloadMedia(entry.item.previewURL, m_clipSizeCap);
    // self is tested first, as m_generation may be read only while the player exists. A queue
    // change or a second load during the download ends this one here.
    if (!self || generation != m_generation)
        co_return AppleMusicError::cancelled;
    if (!clip)
        co_return clip.error();
    if (clip->data.isEmpty())
        co_return AppleMusicError::playbackFailed;

    const QString path = m_clipDir->filePath(QStringLiteral("clip-%1%2")
                                                 .arg(++m_clipFileNumber)
                                                 .arg(suffixFor(clip->mimeType, entry.item.previewURL)));
    QFile file(path);
    // A short write counts as a failure, and flush brings out errors that buffering would hide
    // until later.
    if (!file.open(QIODevice::WriteOnly) || file.write(clip->data) != clip->data.size() || !file.flush())
        co_return AppleMusicError::playbackFailed;
    file.close();
    m_clipPath = path;
    m_media->setSource(QUrl::fromLocalFile(path));

    // Wait until the backend has read the file, so a clip it cannot decode fails here. Polled
    // rather than awaited as a signal of the media player, so that a player destroyed meanwhile
    // still lets this coroutine finish.
    QElapsedTimer waited;
    waited.start();
    // NoMedia counts as not ready yet, like LoadingMedia. After each sleep the player is checked
    // before the condition reads m_media again.
    while (m_media->mediaStatus() == QMediaPlayer::LoadingMedia ||
           m_media->mediaStatus() == QMediaPlayer::NoMedia) {
        if (waited.elapsed() > loadTimeout.count() * 1000)
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(15));
        if (!self || generation != m_generation)
            co_return AppleMusicError::cancelled;
    }
    if (m_media->mediaStatus() == QMediaPlayer::InvalidMedia || m_media->error() != QMediaPlayer::NoError) {
        unload();
        co_return AppleMusicError::playbackFailed;
    }
    // From here on isPreparedToPlay holds and time calls reach the backend.
    m_loadedEntryID = entry.id;
    // Applies a seek made before the clip was loaded: 12.5 seconds becomes position 12500.
    if (m_pendingTime > 0) {
        m_media->setPosition(qint64(m_pendingTime * 1000.0));
        m_pendingTime = 0;
    }
    co_return AppleMusicResult<void>();
}

QCoro::Task<AppleMusicResult<void>> AppleMusicPlayer::play() {
    QPointer<AppleMusicPlayer> self(this);
    const AppleMusicResult<void> prepared = co_await prepareToPlay();
    // The player may have gone during the await, so this comes before any member is touched.
    if (!self)
        co_return AppleMusicError::cancelled;
    if (!prepared)
        co_return prepared;
    m_media->play();
    setStatus(PlaybackStatus::playing);
    co_return AppleMusicResult<void>();
}

void AppleMusicPlayer::pause() {
    if (m_status != PlaybackStatus::playing)
        return;
    m_media->pause();
    setStatus(PlaybackStatus::paused);
}

void AppleMusicPlayer::stop() {
    m_media->stop();
    setStatus(PlaybackStatus::stopped);
}

QCoro::Task<AppleMusicResult<void>> AppleMusicPlayer::skipToNextEntry() {
    if (m_current < 0 || m_current + 1 >= m_entries.size())
        co_return AppleMusicError::endOfQueue;
    co_return co_await moveTo(m_current + 1);
}

QCoro::Task<AppleMusicResult<void>> AppleMusicPlayer::skipToPreviousEntry() {
    if (m_current <= 0)
        co_return AppleMusicError::endOfQueue;
    co_return co_await moveTo(m_current - 1);
}

QCoro::Task<AppleMusicResult<void>> AppleMusicPlayer::moveTo(int index) {
    // Read before anything changes, since it decides between loading the new clip at once and
    // merely selecting it. A paused player ends up stopped on the new entry, and its clip is
    // loaded by the next play or prepareToPlay. The index must be valid; the callers check it.
    const bool wasPlaying = m_status == PlaybackStatus::playing;
    unload();
    m_current = index;
    m_pendingTime = 0;
    emit queueChanged();
    if (!wasPlaying) {
        setStatus(PlaybackStatus::stopped);
        co_return AppleMusicResult<void>();
    }
    co_return co_await play();
}

void AppleMusicPlayer::handleEndOfClip() {
    if (m_current + 1 >= m_entries.size()) {
        // The last clip stays loaded and starts again from its beginning on the next play, so
        // its position goes back there before anyone hears of the stop.
        m_media->stop();
        m_media->setPosition(0);
        setStatus(PlaybackStatus::stopped);
        return;
    }
    // Carry on with the next entry, as a music player does.
    QPointer<AppleMusicPlayer> self(this);
    // The lambda captures nothing and takes the pointer as a parameter, which is copied into the
    // coroutine's frame. A capture would live in the temporary lambda, which is gone before the
    // coroutine resumes.
    [](QPointer<AppleMusicPlayer> player) -> QCoro::Task<void> {
        const AppleMusicResult<void> result = co_await player->moveTo(player->m_current + 1);
        // Nobody awaits this task, so a failure is reported by signal. A cancelled result only
        // means that something else took over the queue.
        if (player && !result && result.error() != AppleMusicError::cancelled) {
            player->setStatus(PlaybackStatus::interrupted);
            emit player->playbackFailed(result.error());
        }
    }(self);
}

double AppleMusicPlayer::playbackTime() const {
    if (!isPreparedToPlay())
        return m_pendingTime;
    return double(m_media->position()) / 1000.0;
}

void AppleMusicPlayer::setPlaybackTime(double seconds) {
    seconds = std::max(0.0, seconds);
    // Without a loaded clip the time is kept for loadCurrent to apply; choosing another entry or
    // queue resets it to 0.
    if (!isPreparedToPlay()) {
        m_pendingTime = seconds;
        return;
    }
    m_media->setPosition(qint64(seconds * 1000.0));
}

double AppleMusicPlayer::clipDuration() const {
    return isPreparedToPlay() ? double(m_media->duration()) / 1000.0 : 0.0;
}

} // namespace lirn::applemusic
