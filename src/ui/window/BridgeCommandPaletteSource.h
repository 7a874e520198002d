#pragma once

#include "ui/window/CommandPaletteSource.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace lirn {

class MusicService;
class NetworkAccess;
class TldrawCanvasBridge;

/// The palette's source over the canvas bridge (cards, focus, adding) and the music service
/// (quick search over the library and the catalog, in the "All" section).
class BridgeCommandPaletteSource : public CommandPaletteSource {
public:
    BridgeCommandPaletteSource(TldrawCanvasBridge *bridge, MusicService *music);
    ~BridgeCommandPaletteSource() override;

    QCoro::Task<QList<WebCanvasManifestItem>> manifest() override;
    bool canSearchMusic() const override;
    QCoro::Task<QList<MusicItemSummary>>
    quickSearch(QString query, std::function<void()> onFailure,
                std::function<void(const QList<MusicItemSummary> &)> onPreliminary,
                CancelToken cancel) override;
    void focusCard(const QString &shapeID) override;
    void addItem(const MusicItemSummary &item) override;
    /// Web links (https, or http to a loopback test server) only; each image fetched once.
    void loadArtwork(const QString &link, QSize pixelSize, QObject *context,
                     std::function<void(const QImage &)> done) override;

private:
    QPointer<TldrawCanvasBridge> m_bridge;
    QPointer<MusicService> m_music;
    std::unique_ptr<NetworkAccess> m_network;
    QHash<QString, QImage> m_artwork;
};

} // namespace lirn
