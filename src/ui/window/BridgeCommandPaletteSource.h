#pragma once

#include "ui/window/CommandPaletteSource.h"

#include <QHash>
#include <QPointer>

#include <memory>

namespace lirn {

class BrowseArtwork;
class MusicService;
class TldrawCanvasBridge;

/// The palette's source over the canvas bridge (cards, focus, adding), the music service
/// (quick search over the library and the catalog, in the "All" section) and the picture cache
/// (the rows' artwork).
class BridgeCommandPaletteSource : public CommandPaletteSource {
public:
    /// pictures: the picture cache the artwork comes through (the shared one when none).
    BridgeCommandPaletteSource(TldrawCanvasBridge *bridge, MusicService *music,
                               BrowseArtwork *pictures = nullptr);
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
    QPointer<BrowseArtwork> m_pictures;
    QHash<QString, QImage> m_artwork;
    /// What the loads under way answer to; it goes first, with this source.
    std::unique_ptr<QObject> m_context;
};

} // namespace lirn
