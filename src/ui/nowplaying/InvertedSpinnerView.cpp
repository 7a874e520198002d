/*
 * Draws a turning ring whose animation lives only while the widget is visible. Showing starts the
 * loop, hiding stops it, and each paint turns the animated value into the arc's start angle.
 */
#include "ui/nowplaying/InvertedSpinnerView.h"

#include "ui/window/Motion.h"
#include "ui/window/Theme.h"

#include <QPainter>

#include <cmath>

namespace lirn {

InvertedSpinnerView::InvertedSpinnerView(Theme *theme, double size, double lineWidth, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_size(size), m_lineWidth(lineWidth),
      m_rotation(new AnimatedValue(0, theme ? theme->motion() : nullptr, this, this)) {
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool InvertedSpinnerView::isRotating() const {
    return m_rotation->isRunning();
}

double InvertedSpinnerView::angle() const {
    return m_rotation->value();
}

void InvertedSpinnerView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // One turn every 0.75 s, starting unrotated at each showing.
    m_rotation->loop(0, 360, Motion::linear(0.75));
}

void InvertedSpinnerView::hideEvent(QHideEvent *event) {
    m_rotation->stop();
    QWidget::hideEvent(event);
}

void InvertedSpinnerView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = paletteColor(PaletteColor::dockBackground, m_theme && m_theme->isDark());
    // A stroke is centred on its path, so half the width is kept free: size 20 with line width 2
    // gives a ring from 1 to 19.
    const double inset = m_lineWidth / 2;
    const QRectF ring(inset, inset, m_size - m_lineWidth, m_size - m_lineWidth);
    QColor faint = ink;
    faint.setAlphaF(0.22);
    painter.setPen(QPen(faint, m_lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(ink, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt angles run counter-clockwise in sixteenths of a degree; the arc turns clockwise.
    const int start = int(std::lround((90.0 - angle()) * 16));
    painter.drawArc(ring, start, -int(0.7 * 360 * 16));
}

} // namespace lirn
