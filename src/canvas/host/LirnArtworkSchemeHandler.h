#pragma once

#include "canvas/host/ArtworkByteCache.h"
#include "platform/network/NetworkAnswer.h"

#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <chrono>
#include <functional>
#include <optional>

class QWebEngineUrlRequestJob;

namespace lirn {

class NetworkAccess;

/// Serves card artwork to the canvas page under "lirn-art://item/<id>": resolves the item's
/// image link through a lookup (the music service's artwork cache), downloads it once and keeps
/// the bytes in memory, up to a total size (the images used longest ago go first). Only real
/// images are kept and served;
/// anything else is answered as not found and asked for again next time.
class LirnArtworkSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    /// Gives the image link of an item at 600 x 600 pixels, or nothing when the item is unknown.
    using ArtworkLookup = std::function<std::optional<QUrl>(const QString &itemID)>;

    /// One served image.
    struct CachedImage {
        QByteArray bytes;
        QByteArray contentType;
    };

    /// Largest image body accepted from an image host; bigger downloads are dropped.
    static constexpr qint64 maximumImageBytes = 20 * 1024 * 1024;
    /// Total size of the images kept in memory (about 1,000 cards' artwork at 600 x 600).
    static constexpr qint64 defaultCacheBytes = 96 * 1024 * 1024;
    /// The scheme's name, "lirn-art".
    static QByteArray schemeName();
    /// Declares the scheme to the web engine (secure, CORS-enabled). Must run before the
    /// QApplication is constructed; later calls do nothing.
    static void registerScheme();
    /// The item id of an artwork address: its last path component, percent escapes decoded
    /// (twice, when the first pass leaves a valid escape). Empty when the address has no path.
    static QString itemID(const QUrl &url);

    explicit LirnArtworkSchemeHandler(ArtworkLookup lookup, QObject *parent = nullptr,
                                      qint64 cacheBytes = defaultCacheBytes);
    ~LirnArtworkSchemeHandler() override;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    /// Gives the image bytes behind an artwork address as the page writes it, for native views
    /// that show the same artwork: "lirn-art://item/<id>" through the lookup, or an https link
    /// (plain http only from a loopback host). Served from the same cache and downloaded the
    /// same way as the page's requests; done runs on this thread, with nothing on any failure,
    /// and not at all once context is gone.
    void fetchImage(const QUrl &address, QObject *context,
                    std::function<void(std::optional<CachedImage>)> done);
    /// The cached image of an item, if one was served and is still kept.
    std::optional<CachedImage> cachedImage(const QString &itemID) const;
    /// The total size of the images kept.
    qint64 cachedBytes() const;
    /// How long one download may take in all, from the request to the last byte (default 30 s);
    /// a body still arriving then is dropped.
    void setDownloadDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

private:
    using Delivery = std::function<void(std::optional<CachedImage>)>;
    void download(const QUrl &source, const QString &key, Delivery deliver);
    void finishDownload(const NetworkResult &result, const QString &key, const Delivery &deliver);
    static void reply(QWebEngineUrlRequestJob *job, const CachedImage &image);
    static std::optional<QByteArray> imageContentType(const QByteArray &statedType, const QByteArray &bytes);

    ArtworkLookup m_lookup;
    NetworkAccess *m_network = nullptr;
    std::chrono::milliseconds m_deadline{30000};
    mutable QMutex m_lock;
    mutable ArtworkByteCache m_bytesCache;
};

} // namespace lirn
