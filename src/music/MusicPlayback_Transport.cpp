// Play/pause, next, previous and seek on the player, and the "is this playing" tests.
#include "music/MusicPlayback.h"

#include "music/MusicService.h"

#include "platform/applemusic/AppleMusicPlayer.h"

#include <algorithm>
#include <cmath>

namespace lirn {

using applemusic::AppleMusicError;
using applemusic::AppleMusicResult;
using applemusic::PlaybackStatus;
using applemusic::PlayerItem;

namespace {

// Ignores case but still tells accented from plain letters; the variant below compares by the
// collation rules of the user's locale.
bool sameIgnoringCase(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameIgnoringCaseLocalized(const QString &a, const QString &b) {
    return QString::localeAwareCompare(a.toLower(), b.toLower()) == 0;
}

} // namespace

// Pauses when something plays, else resumes. A player without a current entry has nothing to
// resume, so the remembered song is looked up, queued, prepared and started. Failed lookups and
// starts end in verifyPlaybackStarted().
QCoro::Task<void> MusicPlayback::togglePlayPause() {
    // The object can be destroyed while the coroutine is suspended, so this pointer is tested
    // after a wait before members are touched again.
    QPointer<MusicPlayback> self(this);
    if (!m_player)
        co_return;
    // Either sign of playing is enough: if the flag lags behind the player, the press still pauses
    // instead of starting playback again.
    if (m_isPlaying || m_player->playbackStatus() == PlaybackStatus::playing) {
        setIsPlaying(false);
        setIsBuffering(false);
        m_player->pause();
        syncPlaybackState();
        savePlaybackSnapshot(true);
        co_return;
    }

    if (!m_player->currentEntry() && m_currentMusicKitID && !m_currentMusicKitID->isEmpty()) {
        // Position and title are copied before the first wait, because both members can change
        // while the lookup and the start are under way.
        const double resumeAt = m_playbackTime;
        const QString failureTitle = m_currentTitle.value_or(QStringLiteral("playback"));
        setIsBuffering(true);
        auto finding = m_music->catalog()->findSong(*m_currentMusicKitID);
        const auto found = co_await std::move(finding);
        if (!self || !m_player)
            co_return;
        // Only a failed lookup ends here. A lookup that succeeds without finding a song falls
        // through to the plain play at the end, with buffering already set.
        if (!found) {
            auto verifying =
                verifyPlaybackStarted(applemusic::appleMusicErrorText(found.error()), failureTitle);
            co_await std::move(verifying);
            co_return;
        }
        if (found.value()) {
            const Song song = *found.value();
            setCurrentArtwork(song.artwork());
            const QStringList entries = m_player->setQueue({PlayerItem::fromSong(song)});
            auto preparing = m_player->prepareToPlay();
            AppleMusicResult<void> started = co_await std::move(preparing);
            if (!self || !m_player)
                co_return;
            // The same variable takes the result of play(), so the one failure branch below serves
            // both a failed prepare and a failed start.
            if (started) {
                auto playing = m_player->play();
                started = co_await std::move(playing);
                if (!self || !m_player)
                    co_return;
            }
            if (!started) {
                auto verifying = verifyPlaybackStarted(applemusic::appleMusicErrorText(started.error()),
                                                       failureTitle, entries);
                co_await std::move(verifying);
                co_return;
            }
            // The old position is applied only after the start succeeded, to the player and to
            // this object together, so the two agree before the sync.
            if (isResumablePosition(resumeAt, 1.0, resumeDuration(song.durationSeconds()), 0.0)) {
                m_player->setPlaybackTime(resumeAt);
                setPlaybackTime(resumeAt);
            }
            setIsBuffering(false);
            syncPlaybackState();
            co_return;
        }
        // The restored song is gone: a plain play of whatever the player holds follows.
    } else {
        setIsBuffering(true);
    }

    auto playing = m_player->play();
    const AppleMusicResult<void> started = co_await std::move(playing);
    if (!self)
        co_return;
    if (started) {
        setIsBuffering(false);
        syncPlaybackState();
        co_return;
    }
    auto verifying =
        verifyPlaybackStarted(applemusic::appleMusicErrorText(started.error()), QStringLiteral("playback"));
    co_await std::move(verifying);
}

// A failed skip leaves the current track alone and only sets the service's last error.
QCoro::Task<void> MusicPlayback::nextTrack() {
    QPointer<MusicPlayback> self(this);
    if (!m_player)
        co_return;
    auto skipping = m_player->skipToNextEntry();
    const AppleMusicResult<void> skipped = co_await std::move(skipping);
    if (!self)
        co_return;
    if (skipped)
        syncPlaybackState();
    else
        m_music->setLastError(QStringLiteral("No next track in queue."));
}

// Past three seconds the current track restarts; at 3.0 or below the player goes back an entry. So
// 3.5 restarts and 2.0 skips. When there is nothing to go back to, the track restarts without an
// error text.
QCoro::Task<void> MusicPlayback::previousTrack() {
    QPointer<MusicPlayback> self(this);
    if (!m_player)
        co_return;
    if (m_player->playbackTime() > 3.0) {
        m_player->setPlaybackTime(0);
        setPlaybackTime(0);
        co_return;
    }
    auto skipping = m_player->skipToPreviousEntry();
    const AppleMusicResult<void> skipped = co_await std::move(skipping);
    if (!self || !m_player)
        co_return;
    if (skipped) {
        syncPlaybackState();
        co_return;
    }
    m_player->setPlaybackTime(0);
    setPlaybackTime(0);
}

void MusicPlayback::seek(double seconds) {
    if (!m_player)
        return;
    // A NaN would pass both bounds unchanged: it seeks to the start.
    const double wanted = std::isnan(seconds) ? 0.0 : seconds;
    // The lower bound is applied last. With a duration of 200, a request for 250 gives 200 and one
    // for -5 gives 0; while the duration is 0, every request lands on 0.
    const double target = std::max(std::min(wanted, m_playbackDuration), 0.0);
    m_player->setPlaybackTime(target);
    // The position is read back from the player, so the stored time is what the player reports and
    // not what was asked for.
    setPlaybackTime(m_player->playbackTime());
}

// Does not look at m_isPlaying, so a paused track still counts. Differing ids do not rule a match
// out: title and artist then decide, and the album only when both sides name one.
bool MusicPlayback::isNowPlaying(const TrackPreviewItem &track,
                                 const std::optional<QString> &albumTitle) const {
    if (!track.id.isEmpty() && m_currentMusicKitID && *m_currentMusicKitID == track.id)
        return true;
    if (!m_currentTitle || !sameIgnoringCaseLocalized(*m_currentTitle, track.title))
        return false;
    if (!m_currentSubtitle || !sameIgnoringCaseLocalized(*m_currentSubtitle, track.artistName))
        return false;
    if (!albumTitle || !m_currentAlbumTitle)
        return true;
    return sameIgnoringCaseLocalized(*albumTitle, *m_currentAlbumTitle);
}

// Unlike isNowPlaying(), this is false while paused. Equal ids match at once; otherwise the card's
// kind decides which texts are compared.
bool MusicPlayback::isCardPlaying(const PageCard &card) const {
    if (!m_isPlaying)
        return false;
    if (!card.musicKitID.isEmpty() && m_currentMusicKitID && *m_currentMusicKitID == card.musicKitID)
        return true;
    // An unknown kind yields no value, which equals neither kind below, so such a card is judged
    // by title and subtitle.
    const std::optional<CanvasNodeKind> kind = canvasNodeKindFromRaw(card.kind);
    if (kind == CanvasNodeKind::album && m_currentAlbumTitle &&
        sameIgnoringCase(*m_currentAlbumTitle, card.title))
        return true;
    // The artist's name need only occur within the credit, so a track by two artists marks the
    // cards of both.
    if (kind == CanvasNodeKind::artist && m_currentSubtitle &&
        m_currentSubtitle->toLower().contains(card.title.toLower()))
        return true;
    return m_currentTitle && sameIgnoringCase(*m_currentTitle, card.title) && m_currentSubtitle &&
           sameIgnoringCase(*m_currentSubtitle, card.subtitle);
}

} // namespace lirn
