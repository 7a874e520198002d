/*
 * Paints an arc whose start angle a timer moves on by 30 degrees every 80 ms, a full turn in 960
 * ms; the timer runs only between the show and hide events, so a hidden spinner causes no
 * repaints.
 */
#include "ui/window/ProgressSpinner.h"

#include "ui/window/Theme.h"

#include <QPainter>
#include <QTimer>

namespace lirn {

ProgressSpinner::ProgressSpinner(Theme *theme, int size, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_timer(new QTimer(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ProgressSpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = 1.5;
    painter.setPen(QPen(m_theme->color(PaletteColor::textSecondary), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start turns it
    // clockwise.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

} // namespace lirn
