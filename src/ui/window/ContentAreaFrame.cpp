/*
 * Paints only the corners and a thin border, so the content beneath shows through everywhere else.
 */
#include "ui/window/ContentAreaFrame.h"

#include "ui/window/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace lirn {

ContentAreaFrame::ContentAreaFrame(Theme *theme, QWidget *parent) : QWidget(parent), m_theme(theme) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(theme, &Theme::changed, this, [this] { update(); });
}

void ContentAreaFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath outside;
    outside.addRect(bounds);
    QPainterPath inside;
    inside.addRoundedRect(bounds, 11, 11);
    // The rectangle minus the rounded one leaves just the four corner pieces.
    painter.fillPath(outside.subtracted(inside), m_theme->color(PaletteColor::chromeBackground));
    painter.setPen(QPen(m_theme->color(PaletteColor::hairline), 1));
    // The half-pixel inset keeps the 1 wide stroke inside the widget, covering 0 to 1 at each
    // edge.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

} // namespace lirn
