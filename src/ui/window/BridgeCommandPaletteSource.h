#pragma once

#include "ui/window/CommandPaletteSource.h"

#include <QPointer>

namespace lirn {

class MusicService;
class TldrawCanvasBridge;

/// The palette's source over the canvas bridge (cards, focus, adding) and the music service
/// (quick search over the library and the catalog, in the "All" section).
class BridgeCommandPaletteSource : public CommandPaletteSource {
public:
    BridgeCommandPaletteSource(TldrawCanvasBridge *bridge, MusicService *music);

    QCoro::Task<QList<WebCanvasManifestItem>> manifest() override;
    bool canSearchMusic() const override;
    QCoro::Task<QList<MusicItemSummary>>
    quickSearch(QString query, std::function<void()> onFailure,
                std::function<void(const QList<MusicItemSummary> &)> onPreliminary,
                CancelToken cancel) override;
    void focusCard(const QString &shapeID) override;
    void addItem(const MusicItemSummary &item) override;

private:
    QPointer<TldrawCanvasBridge> m_bridge;
    QPointer<MusicService> m_music;
};

} // namespace lirn
