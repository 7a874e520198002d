#include "canvas/host/LirnArtworkSchemeHandler.h"

#include "canvas/host/CanvasUrlSchemes.h"
#include "core/LinkRules.h"
#include "platform/network/NetworkAccess.h"
#include "platform/network/ServiceLimits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMutexLocker>
#include <QNetworkRequest>
#include <QWebEngineUrlRequestJob>

namespace lirn {

namespace {

constexpr int artworkPixels = 600;

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

/// True when every "%" starts a two-digit escape, so a second decoding pass is safe.
bool hasOnlyValidEscapes(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%')
            continue;
        if (i + 2 >= text.size() || !isHexDigit(text.at(i + 1)) || !isHexDigit(text.at(i + 2)))
            return false;
        i += 2;
    }
    return true;
}

QString percentDecoded(const QString &text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

QByteArray LirnArtworkSchemeHandler::schemeName() {
    return QByteArrayLiteral("lirn-art");
}

void LirnArtworkSchemeHandler::registerScheme() {
    registerSecureHostScheme(schemeName());
}

QString LirnArtworkSchemeHandler::itemID(const QUrl &url) {
    const QStringList components = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return {};
    const QString once = percentDecoded(components.last());
    if (once.contains(u'%') && hasOnlyValidEscapes(once))
        return percentDecoded(once);
    return once;
}

LirnArtworkSchemeHandler::LirnArtworkSchemeHandler(ArtworkLookup lookup, QObject *parent, qint64 cacheBytes)
    : QWebEngineUrlSchemeHandler(parent), m_lookup(std::move(lookup)),
      m_network(NetworkAccess::onApplicationNetwork(this).release()), m_bytesCache(cacheBytes) {}

LirnArtworkSchemeHandler::~LirnArtworkSchemeHandler() = default;

std::optional<LirnArtworkSchemeHandler::CachedImage>
LirnArtworkSchemeHandler::cachedImage(const QString &itemID) const {
    QMutexLocker locker(&m_lock);
    const auto found = m_bytesCache.take(itemID);
    if (!found)
        return std::nullopt;
    return CachedImage{found->bytes, found->contentType};
}

qint64 LirnArtworkSchemeHandler::cachedBytes() const {
    QMutexLocker locker(&m_lock);
    return m_bytesCache.sizeBytes();
}

void LirnArtworkSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job) {
    const QUrl url = job->requestUrl();
    const QString id = url.isValid() ? itemID(url) : QString();
    if (id.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
    if (const auto cached = cachedImage(id)) {
        reply(job, *cached);
        return;
    }
    QPointer<QWebEngineUrlRequestJob> pending(job);
    const std::optional<QUrl> source = m_lookup ? m_lookup(id) : std::nullopt;
    download(source.value_or(QUrl()), id, [pending](std::optional<CachedImage> image) {
        // A request the page withdrew meanwhile gets nothing, but its image stays cached.
        if (!pending)
            return;
        if (image)
            reply(pending, *image);
        else
            pending->fail(QWebEngineUrlRequestJob::UrlNotFound);
    });
}

void LirnArtworkSchemeHandler::fetchImage(const QUrl &address, QObject *context,
                                          std::function<void(std::optional<CachedImage>)> done) {
    QPointer<QObject> guard(context);
    Delivery deliver = [guard, done = std::move(done)](std::optional<CachedImage> image) {
        if (guard)
            done(std::move(image));
    };
    QUrl source;
    QString key;
    if (address.scheme() == QString::fromLatin1(schemeName())) {
        key = itemID(address);
        if (!key.isEmpty() && m_lookup)
            source = m_lookup(key).value_or(QUrl());
    } else if (address.isValid() && !address.isRelative()) {
        // A direct link is kept under its own text, which no item id looks like.
        key = address.toString(QUrl::FullyEncoded);
        source = address;
    }
    if (key.isEmpty()) {
        deliver(std::nullopt);
        return;
    }
    if (const auto cached = cachedImage(key)) {
        deliver(*cached);
        return;
    }
    download(source, key, std::move(deliver));
}

void LirnArtworkSchemeHandler::download(const QUrl &source, const QString &key, Delivery deliver) {
    // Plain http is accepted only from a loopback host (local test servers); everything the
    // page shows otherwise comes over https.
    if (source.isEmpty() || !isLoopbackHttpAllowed(source)) {
        deliver(std::nullopt);
        return;
    }
    // One deadline for the whole download (a body trickling in would keep a transfer time-out
    // from ever firing), and a body larger than any artwork is dropped as it arrives.
    const NetworkLimits limits =
        ServiceLimits::mediaDownload.withMaxBytes(maximumImageBytes).withDeadline(m_deadline);
    m_network->fetch(QNetworkRequest(source), limits, this,
                     [this, key, deliver = std::move(deliver)](NetworkResult result) {
                         finishDownload(result, key, deliver);
                     });
}

void LirnArtworkSchemeHandler::finishDownload(const NetworkResult &result, const QString &key,
                                              const Delivery &deliver) {
    std::optional<QByteArray> contentType;
    QByteArray bytes;
    if (result && !result->isTransportFailure() && result->error == QNetworkReply::NoError &&
        *result->status >= 200 && *result->status < 300) {
        bytes = result->body;
        contentType = imageContentType(result->header("Content-Type"), bytes);
    }
    // Error pages, empty bodies and anything that is not an image are neither kept nor served,
    // so the next request for the item tries the host again.
    if (!contentType) {
        deliver(std::nullopt);
        return;
    }
    const CachedImage image{bytes, *contentType};
    {
        QMutexLocker locker(&m_lock);
        m_bytesCache.insert(key, ArtworkByteCache::Image{image.bytes, image.contentType});
    }
    deliver(image);
}

std::optional<QByteArray> LirnArtworkSchemeHandler::imageContentType(const QByteArray &statedType,
                                                                     const QByteArray &bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    const QByteArray mime = statedType.split(';').first().trimmed().toLower();
    if (mime.startsWith("image/"))
        return mime;
    // Some hosts send images without a type, or as a generic byte stream: serve those only
    // when the bytes really are an image.
    if (!mime.isEmpty() && mime != "application/octet-stream" && mime != "binary/octet-stream")
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty())
        return std::nullopt;
    if (format == "svg")
        return QByteArrayLiteral("image/svg+xml");
    if (format == "jpg")
        return QByteArrayLiteral("image/jpeg");
    return QByteArray("image/" + format);
}

void LirnArtworkSchemeHandler::reply(QWebEngineUrlRequestJob *job, const CachedImage &image) {
    // The buffer belongs to the job, so it lives exactly as long as the engine reads from it.
    auto *body = new QBuffer(job);
    body->setData(image.bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(image.contentType, body);
}

} // namespace lirn
