/*
 * Draws a border over the parent only while targeted, and repaints only when the state or colour
 * really changes. The widget does not size itself here; the outline follows whatever rectangle it
 * is given.
 */
#include "canvas/host/DropTargetOutline.h"

#include <QPainter>
#include <QPen>

namespace lirn {

DropTargetOutline::DropTargetOutline(QWidget *parent) : QWidget(parent), m_color(0x00, 0x8F, 0xD5) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(false);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void DropTargetOutline::setTargeted(bool targeted) {
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    // Hidden while idle, so nothing is composited above the page in the common case.
    setVisible(targeted);
    update();
}

void DropTargetOutline::setColor(const QColor &color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void DropTargetOutline::paintEvent(QPaintEvent *) {
    if (!m_targeted)
        return;
    QPainter painter(this);
    painter.setOpacity(opacity());
    constexpr double lineWidth = 2.0;
    painter.setPen(QPen(m_color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half its width is inset: in a 100 by 50 widget the path
    // runs from (1, 1) to (99, 49), and the 2-wide stroke just reaches the edges.
    const double inset = lineWidth / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

} // namespace lirn
