#include "ui/window/BridgeCommandPaletteSource.h"

#include "canvas/TldrawCanvasBridge.h"
#include "music/MusicService.h"

namespace lirn {

BridgeCommandPaletteSource::BridgeCommandPaletteSource(TldrawCanvasBridge *bridge, MusicService *music)
    : m_bridge(bridge), m_music(music) {}

QCoro::Task<QList<WebCanvasManifestItem>> BridgeCommandPaletteSource::manifest() {
    if (!m_bridge)
        co_return {};
    co_return co_await m_bridge->manifest();
}

bool BridgeCommandPaletteSource::canSearchMusic() const {
    return m_music && m_music->isAuthorized();
}

QCoro::Task<QList<MusicItemSummary>>
BridgeCommandPaletteSource::quickSearch(QString query, std::function<void()> onFailure,
                                        std::function<void(const QList<MusicItemSummary> &)> onPreliminary,
                                        CancelToken cancel) {
    if (!m_music)
        co_return {};
    const QString text = query;
    const auto failure = onFailure;
    const auto preliminary = onPreliminary;
    const CancelToken token = cancel;
    QCoro::Task<QList<MusicItemSummary>> search =
        m_music->quickSearch(text, QStringLiteral("All"), failure, preliminary, token);
    co_return co_await search;
}

void BridgeCommandPaletteSource::focusCard(const QString &shapeID) {
    if (m_bridge)
        m_bridge->focusShape(shapeID);
}

void BridgeCommandPaletteSource::addItem(const MusicItemSummary &item) {
    if (m_bridge)
        m_bridge->addMusicItem(item);
}

} // namespace lirn
