/*
 * Serves pictures to painting code without blocking it: cover() and portrait() both go through
 * picture(), which looks in the scaled cache, then in the artwork, and otherwise starts a detached
 * load and returns none. When the load ends, finished() updates the key sets and emits arrived(),
 * and the redraw that follows asks again. Both kinds share the cache and the sets, kept apart by
 * key prefix.
 */
#include "ui/home/ScaledArtwork.h"

#include "browse/BrowseArtwork.h"
#include "core/Detach.h"
#include "music/MusicService.h"

#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace lirn {

namespace {

QString coverKey(const QString &url) {
    return QStringLiteral("cover:") + url;
}

QString portraitKeyOf(const BrowseArtist &artist) {
    return QStringLiteral("portrait:") + BrowseArtwork::portraitKey(artist);
}

} // namespace

ScaledArtwork::ScaledArtwork(BrowseArtwork *artwork, int costLimit, QObject *parent)
    : QObject(parent), m_artwork(artwork), m_generation(artwork ? artwork->generation() : 0) {
    m_scaled.setMaxCost(costLimit);
    // Forwarding the signal also announces pictures that something other than this object asked
    // the artwork for.
    if (artwork)
        connect(artwork, &BrowseArtwork::imageReady, this, &ScaledArtwork::arrived);
}

// A painter without a device counts as ratio 1.
qreal ScaledArtwork::pixelRatio(const QPainter *painter) {
    return painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}

std::optional<QImage> ScaledArtwork::cover(const QString &url, const QSizeF &size, qreal pixelRatio) {
    // The lambdas may capture by reference because picture() calls them before it returns; the
    // coroutine takes its own copy of the address.
    return picture(
        coverKey(url), size, pixelRatio, [&] { return m_artwork->cachedCover(QUrl(url)); },
        [&] { detach(fetchCover(url)); });
}

std::optional<QImage> ScaledArtwork::portrait(const BrowseArtist &artist, MusicService *music,
                                              const QSizeF &size, qreal pixelRatio) {
    return picture(
        portraitKeyOf(artist), size, pixelRatio,
        [&] { return m_artwork->cachedPortrait(BrowseArtwork::portraitKey(artist)); },
        [&] { detach(fetchPortrait(artist, music)); });
}

std::optional<QImage> ScaledArtwork::picture(const QString &key, const QSizeF &size, qreal pixelRatio,
                                             const std::function<std::optional<QImage>()> &cached,
                                             const std::function<void()> &load) {
    // Sizes are compared in device pixels: 40 by 40 at ratio 1.5 becomes 60 by 60.
    const QSize pixels = (size * pixelRatio).toSize();
    if (!m_artwork || pixels.isEmpty())
        return std::nullopt;
    // Must come before the lookup, or pictures of an earlier generation would still be served.
    followGeneration();
    // With no source given, scaledFrom() only looks in the cache.
    if (std::optional<QImage> kept = scaledFrom(key, std::nullopt, pixels, pixelRatio))
        return kept;
    if (const std::optional<QImage> source = cached())
        return scaledFrom(key, source, pixels, pixelRatio);
    // Painting may ask many times while a load runs; the two sets keep that to one load and stop a
    // failed picture from being retried on each redraw.
    if (!m_loading.contains(key) && !m_failed.contains(key)) {
        m_loading.insert(key);
        load();
    }
    return std::nullopt;
}

bool ScaledArtwork::coverFailed(const QString &url) const {
    return m_failed.contains(coverKey(url));
}

void ScaledArtwork::forgetFailed() {
    m_failed.clear();
}

void ScaledArtwork::followGeneration() {
    // The artwork forgot every picture (a log-out): so does this, and failures get a new try.
    if (m_artwork->generation() == m_generation)
        return;
    // m_loading is left alone, since finished() removes those keys when their loads end.
    m_generation = m_artwork->generation();
    m_scaled.clear();
    m_failed.clear();
}

std::optional<QImage> ScaledArtwork::scaledFrom(const QString &key, const std::optional<QImage> &source,
                                                const QSize &pixels, qreal pixelRatio) {
    const QString sized = key + QLatin1Char(' ') + QString::number(pixels.width()) + QLatin1Char('x') +
                          QString::number(pixels.height()) + QLatin1Char('@') + QString::number(pixelRatio);
    if (const QImage *scaled = m_scaled.object(sized))
        return *scaled;
    if (!source || source->isNull())
        return std::nullopt;
    // Filled with the aspect ratio kept: the longer side is cut, centred.
    const QImage expanded = source->scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage scaled = expanded.copy((expanded.width() - pixels.width()) / 2,
                                  (expanded.height() - pixels.height()) / 2, pixels.width(), pixels.height());
    scaled.setDevicePixelRatio(pixelRatio);
    // The cost is in kB, rounded up: 100 by 100 pixels at 4 bytes each are 40000 bytes, so 40. The
    // cache owns the new image and may drop it at once if it exceeds the limit, so the local copy
    // is returned.
    m_scaled.insert(sized, new QImage(scaled),
                    std::max(1, int((qint64(scaled.bytesPerLine()) * scaled.height() + 1023) / 1024)));
    return scaled;
}

QCoro::Task<void> ScaledArtwork::fetchCover(QString url) {
    const QString address = url;
    // This object may be destroyed during the wait; the guard is then null and the result is
    // dropped.
    QPointer<ScaledArtwork> guard(this);
    QPointer<BrowseArtwork> artwork(m_artwork);
    QCoro::Task<std::optional<QImage>> loading = artwork->loadCover(QUrl(address));
    const std::optional<QImage> image = co_await loading;
    if (guard)
        guard->finished(coverKey(address), image.has_value());
}

QCoro::Task<void> ScaledArtwork::fetchPortrait(BrowseArtist artist, QPointer<MusicService> music) {
    const BrowseArtist person = artist;
    const QPointer<MusicService> service = music;
    QPointer<ScaledArtwork> guard(this);
    QPointer<BrowseArtwork> artwork(m_artwork);
    QCoro::Task<std::optional<QImage>> loading = artwork->loadPortrait(person, service.data());
    const std::optional<QImage> image = co_await loading;
    // The key is derived from the coroutine's own copy of the artist, so that it matches the one
    // picture() put into m_loading.
    if (guard)
        guard->finished(portraitKeyOf(person), image.has_value());
}

// The sets are updated before the signal, because a slot may redraw at once and call picture()
// again.
void ScaledArtwork::finished(const QString &key, bool found) {
    m_loading.remove(key);
    if (!found)
        m_failed.insert(key);
    emit arrived();
}

} // namespace lirn
