/*
 * Shows the playing item's artwork, or a placeholder, and reports left clicks. Playback signals
 * lead to reload(), which works out the address, drops the old image and fetches the new one in a
 * coroutine; m_loading names the address wanted now and decides whether arriving bytes still
 * count. Hovering drives a separate spring value that paintEvent() turns into size, scrim and
 * outline. Only the dock style shows that hover look, although the value moves in both styles.
 */
#include "ui/nowplaying/NowPlayingArtwork.h"

#include "music/ArtworkLinks.h"
#include "music/MusicService.h"
#include "ui/window/Motion.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lirn {

NowPlayingArtwork::NowPlayingArtwork(MusicService *musicService, Theme *theme, int side, double cornerRadius,
                                     bool dockStyle, QWidget *parent)
    : QWidget(parent), m_music(musicService), m_theme(theme), m_side(side), m_radius(cornerRadius),
      m_dockStyle(dockStyle), m_hover(new AnimatedValue(0, theme ? theme->motion() : nullptr, this, this)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
    if (m_music) {
        connect(m_music->playback(), &MusicPlayback::currentArtworkChanged, this, &NowPlayingArtwork::reload);
        connect(m_music->playback(), &MusicPlayback::currentArtworkURLChanged, this,
                &NowPlayingArtwork::reload);
        // No new image is needed here, but whether a title exists decides if the scrim and the
        // enlargement are drawn.
        connect(m_music->playback(), &MusicPlayback::currentTitleChanged, this,
                qOverload<>(&QWidget::update));
    }
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    reload();
}

void NowPlayingArtwork::setSide(int side) {
    if (side == m_side)
        return;
    // The decoded image is kept and drawn scaled to the new side; only the next reload() decodes
    // for the new size.
    m_side = side;
    setFixedSize(side, side);
    update();
}

QUrl NowPlayingArtwork::imageLink() const {
    if (!m_music)
        return {};
    // Catalog artwork is asked for at the size it is drawn (a fixed 480 in the large player).
    if (const std::optional<QUrl> link =
            webArtworkLink(m_music->playback()->currentArtwork(), m_dockStyle ? 96 : 600))
        return *link;
    return m_music->playback()->currentArtworkURL().value_or(QUrl());
}

bool NowPlayingArtwork::showsScrim() const {
    return m_dockStyle && m_hovered && m_music && m_music->playback()->currentTitle();
}

void NowPlayingArtwork::reload() {
    const QUrl link = imageLink();
    // Both artwork signals can arrive for one track, and this keeps an unchanged address from
    // being fetched twice or its image from being dropped. m_loading starts empty, so with no
    // artwork the constructor's call ends here.
    if (link == m_loading)
        return;
    m_loading = link;
    // The old picture goes before the fetch starts, so the previous track's artwork never stands
    // beside the new title.
    m_image = QImage();
    update();
    if (link.isEmpty() || !m_music)
        return;
    QPointer<NowPlayingArtwork> self(this);
    // The lambda captures nothing on purpose: its closure is gone once this statement ends, while
    // parameters taken by value live on in the coroutine's own frame. The pointers are QPointers
    // because either object may be destroyed during the wait.
    [](QPointer<NowPlayingArtwork> view, QPointer<MusicService> music, QUrl url) -> QCoro::Task<void> {
        auto fetching = music->catalog()->artworkBytes(url);
        const std::optional<QByteArray> bytes = co_await std::move(fetching);
        // After the wait the widget may be gone, the fetch may have failed, or another address may
        // be wanted. Without the last test a slow answer for track A could replace the picture of
        // track B.
        if (!view || !bytes || view->m_loading != url)
            co_return;
        QByteArray data = *bytes;
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        // Decoding aims at twice the side, enough for a screen scale of 2, and covers the square:
        // side 48 asks for 96 by 96, so a 600 by 400 picture is read at 144 by 96. A format that
        // reports no size is read in full.
        const QSize pixels(view->m_side * 2, view->m_side * 2);
        if (reader.size().isValid())
            reader.setScaledSize(reader.size().scaled(pixels, Qt::KeepAspectRatioByExpanding));
        view->m_image = reader.read();
        view->update();
    }(self, QPointer<MusicService>(m_music), link);
}

double NowPlayingArtwork::hoverAmount() const {
    return m_hover->value();
}

bool NowPlayingArtwork::isHoverMoving() const {
    return m_hover->isRunning();
}

void NowPlayingArtwork::setHovered(bool hovered) {
    m_hovered = hovered;
    // The hover look springs in and out (response 0.2 s, damping 0.78).
    m_hover->animateTo(hovered ? 1 : 0, Motion::spring(0.2, 0.78));
    update();
}

void NowPlayingArtwork::enterEvent(QEnterEvent *event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void NowPlayingArtwork::leaveEvent(QEvent *event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void NowPlayingArtwork::mouseReleaseEvent(QMouseEvent *event) {
    // Dragging off the artwork before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void NowPlayingArtwork::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = m_theme && m_theme->isDark();
    // The outline follows the hover alone; with a loaded track the square also grows to 1.03
    // and takes the expand scrim.
    const double hover = m_dockStyle ? m_hover->value() : 0;
    const bool loaded = m_music && m_music->playback()->currentTitle();
    const double enlarged = loaded ? hover : 0;
    // A side of 48 rests at 46 wide with inset 1 and reaches the full 48 at hover 1; a spring
    // overshoot of 1.2 makes the inset -0.2.
    const double inset = 1 - std::clamp(enlarged, 0.0, 1.5); // room for the 1.03 enlargement
    QRectF square(0, 0, m_side, m_side);
    if (m_dockStyle)
        square = square.adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(square, m_radius, m_radius);
    painter.fillPath(shape, paletteColor(PaletteColor::controlFill, dark));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // The picture covers the square and the clip cuts the excess: 144 by 96 in a 46 square
        // becomes 69 by 46, losing 11.5 on the left and on the right.
        const QSizeF fill = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center().x() - fill.width() / 2,
                                 square.center().y() - fill.height() / 2, fill.width(), fill.height()),
                          m_image);
        painter.restore();
    } else if (m_dockStyle) {
        SymbolImages::paint(painter, QRectF(square.center().x() - 8, square.center().y() - 8, 16, 16),
                            QStringLiteral("music.note"), paletteColor(PaletteColor::textTertiary, dark));
    }
    if (enlarged > 0.01) {
        painter.fillPath(shape, QColor(0, 0, 0, int(std::lround(89 * std::clamp(enlarged, 0.0, 1.0)))));
        painter.setOpacity(std::clamp(enlarged, 0.0, 1.0));
        SymbolImages::paint(painter, QRectF(square.center().x() - 6, square.center().y() - 6, 12, 12),
                            QStringLiteral("arrow.up.left.and.arrow.down.right"), Qt::white);
        painter.setOpacity(1);
    }
    QColor outline =
        m_dockStyle ? paletteColor(PaletteColor::hairlineStrong, dark) : QColor(255, 255, 255, 31);
    double width = m_dockStyle ? 0.5 : 0.75;
    if (m_dockStyle && hover > 0) {
        QColor accent = paletteColor(PaletteColor::accent, dark);
        accent.setAlphaF(0.75);
        // Overshoot is cut off here because the colour channels below must stay between 0 and 1;
        // halfway in, the line is 0.75 wide.
        const double t = std::clamp(hover, 0.0, 1.0);
        outline = QColor::fromRgbF(outline.redF() + (accent.redF() - outline.redF()) * t,
                                   outline.greenF() + (accent.greenF() - outline.greenF()) * t,
                                   outline.blueF() + (accent.blueF() - outline.blueF()) * t,
                                   outline.alphaF() + (accent.alphaF() - outline.alphaF()) * t);
        width = 0.5 + 0.5 * t;
    }
    painter.setPen(QPen(outline, width));
    painter.drawPath(shape);
}

} // namespace lirn
