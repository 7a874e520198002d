#include "ui/window/BridgeCommandPaletteSource.h"

#include "browse/BrowseArtwork.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/LinkRules.h"
#include "music/MusicService.h"

#include <QCoroTask>
#include <QUrl>

namespace lirn {

BridgeCommandPaletteSource::BridgeCommandPaletteSource(TldrawCanvasBridge *bridge, MusicService *music,
                                                       BrowseArtwork *pictures)
    : m_bridge(bridge), m_music(music), m_pictures(pictures ? pictures : &BrowseArtwork::shared()),
      m_context(std::make_unique<QObject>()) {}

BridgeCommandPaletteSource::~BridgeCommandPaletteSource() = default;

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
        m_music->catalog()->quickSearch(text, QStringLiteral("All"), failure, preliminary, token);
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

void BridgeCommandPaletteSource::loadArtwork(const QString &link, QSize pixelSize, QObject *context,
                                             std::function<void(const QImage &)> done) {
    const auto cached = m_artwork.constFind(link);
    if (cached != m_artwork.constEnd()) {
        done(*cached);
        return;
    }
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !isLoopbackHttpAllowed(url)) {
        done({});
        return;
    }
    if (!m_pictures) {
        done({});
        return;
    }
    QPointer<QObject> receiver(context);
    // The one picture cache downloads the cover (once, however many views ask) and keeps its
    // thumbnail; the row's own size is made from that. Answers that come after this source is
    // gone land nowhere: they are tied to its context.
    QCoro::connect(m_pictures->loadCover(url), m_context.get(),
                   [this, link, pixelSize, receiver, done](const std::optional<QImage> &cover) {
                       QImage image;
                       if (cover && !cover->isNull())
                           image = cover->scaled(pixelSize, Qt::KeepAspectRatioByExpanding,
                                                 Qt::SmoothTransformation);
                       // A failed load is kept too, so a broken link is not asked for again while
                       // the palette is open.
                       if (m_artwork.size() >= 256)
                           m_artwork.clear();
                       m_artwork.insert(link, image);
                       if (receiver)
                           done(image);
                   });
}

} // namespace lirn
