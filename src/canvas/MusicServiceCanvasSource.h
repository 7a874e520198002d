#pragma once

#include "canvas/CanvasMusicSource.h"

#include <QPointer>

namespace lirn {

class MusicService;

/// The canvas's view of the application's music service. Created as a child of the service,
/// so the bridge's weak hold on it lapses when the service goes (the log-out reset).
class MusicServiceCanvasSource : public CanvasMusicSource {
    Q_OBJECT
public:
    explicit MusicServiceCanvasSource(MusicService *music);
    ~MusicServiceCanvasSource() override;

    bool isAuthorized() const override;
    bool isPlaying() const override;
    bool isBuffering() const override;
    QCoro::Task<std::optional<MusicItemSummary>> resolve(CanvasNodeKind kind, QString title, QString subtitle,
                                                         QString extra) override;
    QCoro::Task<std::optional<CanvasPreviewClip>> previewAudio(QString musicKitID,
                                                               CanvasNodeKind kind) override;
    void setLastError(const QString &text) override;

    MusicService *musicService() const;

private:
    QPointer<MusicService> m_music;
};

} // namespace lirn
