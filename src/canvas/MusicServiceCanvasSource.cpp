/*
 * Adapts the music service to what the canvas asks for, forwarding state questions to its playback
 * and look-ups to its catalog. The service is held weakly, and each call checks it first: without
 * it, states read as false, look-ups give none and an error text is dropped.
 */
#include "canvas/MusicServiceCanvasSource.h"

#include "music/MusicService.h"

namespace lirn {

// The service becomes the QObject parent and deletes this object with itself, so the adapter has
// to be created on the heap.
MusicServiceCanvasSource::MusicServiceCanvasSource(MusicService *music)
    : CanvasMusicSource(music), m_music(music) {}

MusicServiceCanvasSource::~MusicServiceCanvasSource() = default;

MusicService *MusicServiceCanvasSource::musicService() const {
    return m_music.data();
}

bool MusicServiceCanvasSource::isAuthorized() const {
    return m_music && m_music->isAuthorized();
}

bool MusicServiceCanvasSource::isPlaying() const {
    return m_music && m_music->playback()->isPlaying();
}

bool MusicServiceCanvasSource::isBuffering() const {
    return m_music && m_music->playback()->isBuffering();
}

QCoro::Task<std::optional<MusicItemSummary>>
MusicServiceCanvasSource::resolve(CanvasNodeKind kind, QString title, QString subtitle, QString extra) {
    QPointer<MusicService> music = m_music;
    if (!music)
        co_return std::nullopt;
    // An empty extra is passed on as no value rather than as an empty string.
    co_return co_await music->catalog()->resolve(kind, std::move(title), std::move(subtitle),
                                                 extra.isEmpty() ? std::nullopt
                                                                 : std::optional<QString>(std::move(extra)));
}

QCoro::Task<std::optional<CanvasPreviewClip>> MusicServiceCanvasSource::previewAudio(QString musicKitID,
                                                                                     CanvasNodeKind kind) {
    QPointer<MusicService> music = m_music;
    if (!music)
        co_return std::nullopt;
    const std::optional<MusicCatalog::PreviewAudio> audio =
        co_await music->catalog()->previewAudio(std::move(musicKitID), kind);
    if (!audio)
        co_return std::nullopt;
    // After the await only the local result is read, neither this object nor the service, since
    // either may have gone by then.
    co_return CanvasPreviewClip{audio->data, audio->mimeType};
}

void MusicServiceCanvasSource::setLastError(const QString &text) {
    if (m_music)
        m_music->setLastError(text);
}

} // namespace lirn
