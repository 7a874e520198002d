/*
 * Fetches a card's preview audio in a coroutine and plays it, reporting its progress through the
 * bridge. startPreview() ends the previous preview; runPreview() then checks the music player,
 * waits for the audio and hands it to playClip(), whose signal handlers report the rest.
 * m_previewTask and m_clip mark the current preview: stopPreview() cancels the one and drops the
 * other, so late results can tell they are outdated.
 */
#include "canvas/preview/CardPreviewPlayer.h"

#include "canvas/CanvasMusicSource.h"
#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/page/PageScriptEncoding.h"
#include "canvas/preview/PreviewClip.h"

namespace lirn {

namespace {

bool isAppleMusicBusy(const CanvasMusicSource &music) {
    return music.isPlaying() || music.isBuffering();
}

} // namespace

CardPreviewPlayer::CardPreviewPlayer(TldrawCanvasBridge *bridge, QObject *parent)
    : QObject(parent), m_bridge(bridge) {}

CardPreviewPlayer::~CardPreviewPlayer() {
    stopPreview();
}

PreviewClip *CardPreviewPlayer::clip() const {
    return m_clip.data();
}

void CardPreviewPlayer::stopPreview() {
    if (m_previewTask) {
        m_previewTask->cancel();
        m_previewTask.reset();
    }
    dropClip();
}

void CardPreviewPlayer::dropClip() {
    if (!m_clip)
        return;
    PreviewClip *clip = m_clip;
    // Clearing m_clip and cutting the connections before stop() keeps anything emitted while
    // stopping from reaching the handlers. Deletion is deferred because this also runs inside a
    // handler of the clip's own signal.
    m_clip = nullptr;
    clip->disconnect(this);
    clip->stop();
    clip->deleteLater();
}

void CardPreviewPlayer::startPreview(const WebCanvasCard &card) {
    stopPreview();
    if (!m_bridge)
        return;
    QPointer<CanvasMusicSource> music = m_bridge->previewService();
    if (!music)
        return;
    const std::optional<QString> literal = pagescript::stringLiteral(card.shapeID);
    if (!literal)
        return;
    auto task = std::make_shared<CanvasTask>();
    // Stored before runPreview() is called, since that coroutine runs at once up to its first wait
    // and may already finish the task there.
    m_previewTask = task;
    runPreview(task, *literal, music, card);
}

void CardPreviewPlayer::send(const QString &shapeLiteral, const QString &state) {
    if (m_bridge)
        m_bridge->sendPreviewStatus(shapeLiteral, state);
}

QCoro::Task<void> CardPreviewPlayer::runPreview(std::shared_ptr<CanvasTask> task, QString shapeLiteral,
                                                QPointer<CanvasMusicSource> music, WebCanvasCard card) {
    QPointer<CardPreviewPlayer> self(this);
    if (isAppleMusicBusy(*music)) {
        send(shapeLiteral, QStringLiteral("busy"));
        task->markFinished();
        co_return;
    }
    // A kind text that names no kind is previewed as a song.
    const CanvasNodeKind kind = canvasNodeKindFromRaw(card.kind).value_or(CanvasNodeKind::song);
    const std::optional<CanvasPreviewClip> clip = co_await music->previewAudio(card.musicKitID, kind);
    // The wait may outlast this preview or the player itself, so this test comes before members
    // are used again.
    if (task->isCancelled() || !self)
        co_return;
    if (!music) {
        task->markFinished();
        co_return;
    }
    // Music may have started during the fetch, so the earlier test is repeated.
    if (isAppleMusicBusy(*music)) {
        send(shapeLiteral, QStringLiteral("busy"));
        task->markFinished();
        co_return;
    }
    if (!clip || clip->data.isEmpty()) {
        send(shapeLiteral, QStringLiteral("unavailable"));
        task->markFinished();
        co_return;
    }
    playClip(task, shapeLiteral, clip->data);
}

void CardPreviewPlayer::playClip(const std::shared_ptr<CanvasTask> &task, const QString &shapeLiteral,
                                 const QByteArray &data) {
    // The clip is held from the moment it starts loading, so stopping the preview silences it
    // whatever stage it has reached.
    auto *clip = new PreviewClip(data, this);
    m_clip = clip;
    const std::weak_ptr<CanvasTask> weakTask = task;
    const auto current = [this, clip, weakTask] {
        const auto running = weakTask.lock();
        // A signal counts only while its clip is still the held one and its task is alive and not
        // cancelled.
        return m_clip == clip && running && !running->isCancelled();
    };
    connect(clip, &PreviewClip::started, this, [this, current, shapeLiteral] {
        if (current())
            send(shapeLiteral, QStringLiteral("playing"));
    });
    // A failed and an ended clip both end the preview; only the state shown on the card differs.
    const auto finishWith = [this, current, shapeLiteral, weakTask](const QString &state) {
        return [this, current, shapeLiteral, weakTask, state] {
            if (!current())
                return;
            // Dropped before the state is sent, so clip() is already null when the end is
            // reported.
            dropClip();
            send(shapeLiteral, state);
            if (const auto running = weakTask.lock())
                running->markFinished();
        };
    };
    connect(clip, &PreviewClip::failed, this, finishWith(QStringLiteral("unavailable")));
    connect(clip, &PreviewClip::ended, this, finishWith(QStringLiteral("idle")));
    clip->play(m_maximumPlaybackMs);
}

} // namespace lirn
