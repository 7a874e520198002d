#pragma once

#include "canvas/preview/CanvasPreviewPlayer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace lirn {

class CanvasMusicSource;
class CanvasTask;
class PreviewClip;
class TldrawCanvasBridge;

/// Plays a card's catalog preview clip from memory for at most 30 seconds, never while the
/// Apple Music player plays or buffers, and tells the page "busy", "unavailable", "playing" and
/// "idle" through the bridge. At most one preview runs; a stopped or replaced one says nothing
/// more.
class CardPreviewPlayer : public QObject, public CanvasPreviewPlayer {
    Q_OBJECT
public:
    static constexpr int defaultMaximumPlaybackMs = 30000;

    explicit CardPreviewPlayer(TldrawCanvasBridge *bridge, QObject *parent = nullptr);
    ~CardPreviewPlayer() override;

    void startPreview(const WebCanvasCard &card) override;
    void stopPreview() override;

    /// The running (or last finished) preview task; null after stopPreview().
    CanvasTask *previewTask() const { return m_previewTask.get(); }
    /// The clip now loading or playing; null when none.
    PreviewClip *clip() const;
    /// The playback cap (30 s; tests shorten it).
    void setMaximumPlaybackMs(int ms) { m_maximumPlaybackMs = ms; }

private:
    QCoro::Task<void> runPreview(std::shared_ptr<CanvasTask> task, QString shapeLiteral,
                                 QPointer<CanvasMusicSource> music, WebCanvasCard card);
    void playClip(const std::shared_ptr<CanvasTask> &task, const QString &shapeLiteral,
                  const QByteArray &data);
    void send(const QString &shapeLiteral, const QString &state);
    void dropClip();

    QPointer<TldrawCanvasBridge> m_bridge;
    std::shared_ptr<CanvasTask> m_previewTask;
    QPointer<PreviewClip> m_clip;
    int m_maximumPlaybackMs = defaultMaximumPlaybackMs;
};

} // namespace lirn
