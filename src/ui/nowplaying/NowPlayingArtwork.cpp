#include "ui/nowplaying/NowPlayingArtwork.h"

#include "music/ArtworkLinks.h"
#include "music/MusicService.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirn {

NowPlayingArtwork::NowPlayingArtwork(MusicService *musicService, Theme *theme, int side, double cornerRadius,
                                     bool dockStyle, QWidget *parent)
    : QWidget(parent), m_music(musicService), m_theme(theme), m_side(side), m_radius(cornerRadius),
      m_dockStyle(dockStyle) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
    if (m_music) {
        connect(m_music, &MusicService::currentArtworkChanged, this, &NowPlayingArtwork::reload);
        connect(m_music, &MusicService::currentArtworkURLChanged, this, &NowPlayingArtwork::reload);
        connect(m_music, &MusicService::currentTitleChanged, this, qOverload<>(&QWidget::update));
    }
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    reload();
}

void NowPlayingArtwork::setSide(int side) {
    if (side == m_side)
        return;
    m_side = side;
    setFixedSize(side, side);
    update();
}

QUrl NowPlayingArtwork::imageLink() const {
    if (!m_music)
        return {};
    // Catalog artwork is asked for at the size it is drawn (a fixed 480 in the large player).
    if (const std::optional<QUrl> link = webArtworkLink(m_music->currentArtwork(), m_dockStyle ? 96 : 600))
        return *link;
    return m_music->currentArtworkURL().value_or(QUrl());
}

bool NowPlayingArtwork::showsScrim() const {
    return m_dockStyle && m_hovered && m_music && m_music->currentTitle();
}

void NowPlayingArtwork::reload() {
    const QUrl link = imageLink();
    if (link == m_loading)
        return;
    m_loading = link;
    m_image = QImage();
    update();
    if (link.isEmpty() || !m_music)
        return;
    QPointer<NowPlayingArtwork> self(this);
    [](QPointer<NowPlayingArtwork> view, QPointer<MusicService> music, QUrl url) -> QCoro::Task<void> {
        auto fetching = music->artworkBytes(url);
        const std::optional<QByteArray> bytes = co_await std::move(fetching);
        if (!view || !bytes || view->m_loading != url)
            co_return;
        QByteArray data = *bytes;
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        const QSize pixels(view->m_side * 2, view->m_side * 2);
        if (reader.size().isValid())
            reader.setScaledSize(reader.size().scaled(pixels, Qt::KeepAspectRatioByExpanding));
        view->m_image = reader.read();
        view->update();
    }(self, QPointer<MusicService>(m_music), link);
}

void NowPlayingArtwork::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void NowPlayingArtwork::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void NowPlayingArtwork::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void NowPlayingArtwork::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = m_theme && m_theme->isDark();
    const bool enlarged = showsScrim();
    QRectF square(0, 0, m_side, m_side);
    if (m_dockStyle && !enlarged)
        square = square.adjusted(1, 1, -1, -1); // room for the 1.03 enlargement
    QPainterPath shape;
    shape.addRoundedRect(square, m_radius, m_radius);
    painter.fillPath(shape, paletteColor(PaletteColor::controlFill, dark));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        const QSizeF fill = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center().x() - fill.width() / 2,
                                 square.center().y() - fill.height() / 2, fill.width(), fill.height()),
                          m_image);
        painter.restore();
    } else if (m_dockStyle) {
        SymbolImages::paint(painter, QRectF(square.center().x() - 8, square.center().y() - 8, 16, 16),
                            QStringLiteral("music.note"), paletteColor(PaletteColor::textTertiary, dark));
    }
    if (enlarged) {
        painter.fillPath(shape, QColor(0, 0, 0, 89));
        SymbolImages::paint(painter, QRectF(square.center().x() - 6, square.center().y() - 6, 12, 12),
                            QStringLiteral("arrow.up.left.and.arrow.down.right"), Qt::white);
    }
    QColor outline =
        m_dockStyle ? paletteColor(PaletteColor::hairlineStrong, dark) : QColor(255, 255, 255, 31);
    double width = m_dockStyle ? 0.5 : 0.75;
    if (m_dockStyle && m_hovered) {
        outline = paletteColor(PaletteColor::accent, dark);
        outline.setAlphaF(0.75);
        width = 1;
    }
    painter.setPen(QPen(outline, width));
    painter.drawPath(shape);
}

} // namespace lirn
