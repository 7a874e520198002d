#pragma once

#include "music/MusicItemSummary.h"
#include "store/CanvasNodeKind.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace lirn {

/// A card's preview clip, played from memory.
struct CanvasPreviewClip {
    QByteArray data;
    /// "audio/mp4" when the server names none.
    QString mimeType;
};

/// What the canvas needs of the music service: its player state, catalog look-ups, preview
/// clips and the error line. MusicServiceCanvasSource adapts the real MusicService; tests give
/// their own. A QObject, so the bridge can hold it weakly.
class CanvasMusicSource : public QObject {
    Q_OBJECT
public:
    explicit CanvasMusicSource(QObject *parent = nullptr);
    ~CanvasMusicSource() override;

    /// Apple Music is authorized (look-ups can find anything).
    virtual bool isAuthorized() const = 0;
    /// The Apple Music player is playing.
    virtual bool isPlaying() const = 0;
    /// The Apple Music player is waiting for data.
    virtual bool isBuffering() const = 0;
    /// The best catalog item for the kind, title and subtitle, or none (callers check the match).
    virtual QCoro::Task<std::optional<MusicItemSummary>> resolve(CanvasNodeKind kind, QString title,
                                                                 QString subtitle, QString extra) = 0;
    /// The preview clip of a card, or none.
    virtual QCoro::Task<std::optional<CanvasPreviewClip>> previewAudio(QString musicKitID,
                                                                       CanvasNodeKind kind) = 0;
    /// Replaces the music service's user-facing error line.
    virtual void setLastError(const QString &text) = 0;
};

} // namespace lirn
