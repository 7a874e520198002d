/*
 * Shows one artwork in three steps: the constructor asks for the bytes, a worker thread decodes
 * them, and the finished image is stored and painted. The null state of m_image decides what is
 * painted, so a step that fails simply returns and the symbol stays.
 */
#include "ui/drawer/CardThumbnail.h"

#include "browse/BrowseArtwork.h"
#include "canvas/host/LirnArtworkSchemeHandler.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace lirn {

CardThumbnail::CardThumbnail(const QString &artworkURL, bool artist, LirnArtworkSchemeHandler *artwork,
                             Theme *theme, QWidget *parent)
    : QWidget(parent), m_artist(artist), m_theme(theme) {
    setObjectName(QStringLiteral("cardThumbnail"));
    setFixedSize(side, side);
    const QUrl address(artworkURL, QUrl::StrictMode);
    // Without a complete address nothing is requested; strict parsing rejects a malformed one
    // instead of correcting it.
    if (!artwork || artworkURL.isEmpty() || !address.isValid() || address.isRelative())
        return;
    artwork->fetchImage(address, this, [this](std::optional<LirnArtworkSchemeHandler::CachedImage> image) {
        if (image)
            decode(image->bytes);
    });
}

// The size is rounded up: a pixel ratio of 1.3 gives 31.2, so 32 pixels are asked for.
void CardThumbnail::decode(const QByteArray &bytes) {
    // Decoded straight at the pixels the square covers on this screen, away from the main thread.
    const int pixels = int(std::ceil(side * devicePixelRatioF()));
    // The watcher is a child of the widget, so a result that arrives after the widget is gone is
    // dropped. The worker itself holds only copies.
    auto *watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher] {
        // Deleted later because this handler runs inside the watcher's own signal.
        watcher->deleteLater();
        const std::optional<QImage> image = watcher->result();
        if (!image)
            return;
        m_image = *image;
        update();
        emit imageShown();
    });
    watcher->setFuture(
        QtConcurrent::run([bytes, pixels] { return BrowseArtwork::makeThumbnail(bytes, pixels); }));
}

void CardThumbnail::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, side, side);
    if (m_image.isNull()) {
        const QColor tint = m_theme ? m_theme->color(PaletteColor::textSecondary) : QColor(Qt::gray);
        painter.drawPixmap(rect(), SymbolImages::pixmap(QStringLiteral("music.note"), tint, size()));
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius(), cornerRadius());
    painter.setClipPath(clip);
    // Fills the square with its aspect kept; whatever overhangs is cropped.
    const QSizeF drawn = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
    // An image of 200 by 100 is drawn 48 by 24 from x = -12, so 12 units are cropped on each side.
    const QRectF target(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn);
    painter.drawImage(target, m_image);
}

} // namespace lirn
