/*
 * Draws one picture, a cover or an artist's portrait, cropped to a rounded square or a circle.
 * Each show call takes a new number from m_request, empties the view and then uses the cached
 * image or starts a detached load. The load hands its result to take(), which compares the number
 * with the latest, so a slow load cannot replace a newer choice.
 */
#include "ui/home/BrowsePictureView.h"

#include "browse/BrowseArtwork.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/PortraitInitial.h"

#include <QPainter>
#include <QPainterPath>

namespace lirn {

BrowsePictureView::BrowsePictureView(Theme *theme, BrowseArtwork *artwork, int side, double cornerRadius,
                                     QWidget *parent)
    : QWidget(parent), m_theme(theme), m_artwork(artwork), m_cornerRadius(cornerRadius) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void BrowsePictureView::showCover(const std::optional<QString> &url) {
    // Counted up before the early returns, so that showing no cover also shuts out a load still
    // under way.
    const quint64 request = ++m_request;
    m_initialOf.clear();
    m_image = QImage();
    // This only schedules a repaint; an image taken from the cache below is in place when it runs.
    update();
    if (!m_artwork || !url || url->isEmpty())
        return;
    const QUrl link(*url);
    if (std::optional<QImage> cached = m_artwork->cachedCover(link)) {
        m_image = *cached;
        return;
    }
    detach(loadCover(link, request));
}

void BrowsePictureView::showPortrait(const BrowseArtist &artist, MusicService *music) {
    const quint64 request = ++m_request;
    m_initialOf = artist.name;
    m_image = QImage();
    update();
    if (!m_artwork)
        return;
    if (std::optional<QImage> cached = m_artwork->cachedPortrait(BrowseArtwork::portraitKey(artist))) {
        m_image = *cached;
        return;
    }
    detach(loadPortrait(artist, music, request));
}

QCoro::Task<void> BrowsePictureView::loadCover(QUrl url, quint64 request) {
    const QUrl link = url;
    const quint64 wanted = request;
    // The view may be destroyed while the load waits, hence the weak pointer. The artwork is not
    // tested here: showCover has done so before starting the load.
    QPointer<BrowsePictureView> self(this);
    QPointer<BrowseArtwork> artwork = m_artwork;
    QCoro::Task<std::optional<QImage>> loading = artwork->loadCover(link);
    const std::optional<QImage> image = co_await loading;
    if (self)
        self->take(image, wanted);
}

QCoro::Task<void> BrowsePictureView::loadPortrait(BrowseArtist artist, QPointer<MusicService> music,
                                                  quint64 request) {
    const BrowseArtist person = artist;
    const QPointer<MusicService> service = music;
    const quint64 wanted = request;
    QPointer<BrowsePictureView> self(this);
    QPointer<BrowseArtwork> artwork = m_artwork;
    QCoro::Task<std::optional<QImage>> loading = artwork->loadPortrait(person, service.data());
    const std::optional<QImage> image = co_await loading;
    if (self)
        self->take(image, wanted);
}

// An empty result leaves the view without an image, so the placeholder stays.
void BrowsePictureView::take(const std::optional<QImage> &image, quint64 request) {
    // A newer picture asked for meanwhile wins.
    if (request != m_request || !image)
        return;
    m_image = *image;
    update();
}

void BrowsePictureView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const QRectF bounds = rect();
    // A negative radius means a circle, the view being square.
    if (m_cornerRadius < 0)
        clip.addEllipse(bounds);
    else
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    painter.setClipPath(clip);
    painter.fillPath(clip, BrowsePageStyle::color(m_theme, PaletteColor::controlFill));
    if (m_image.isNull()) {
        paintPortraitInitial(painter, bounds, m_theme, m_initialOf);
        return;
    }
    // Fill the square, cropping the longer side.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    // Centred, so both ends are cropped alike: a 300 by 200 image in a 100 square scales to 150 by
    // 100, starts at x = -25 and loses 25 on each side to the clip.
    const QRectF target(bounds.center().x() - scaled.width() / 2, bounds.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    painter.drawImage(target, m_image);
}

} // namespace lirn
