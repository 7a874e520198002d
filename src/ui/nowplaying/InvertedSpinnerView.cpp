#include "ui/nowplaying/InvertedSpinnerView.h"

#include "ui/window/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace lirn {

InvertedSpinnerView::InvertedSpinnerView(Theme *theme, double size, double lineWidth, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_size(size), m_lineWidth(lineWidth),
      m_rotation(new QVariantAnimation(this)) {
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    m_rotation->setDuration(750);
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
}

bool InvertedSpinnerView::isRotating() const {
    return m_rotation->state() == QAbstractAnimation::Running;
}

void InvertedSpinnerView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_angle = 0;
    m_rotation->start();
}

void InvertedSpinnerView::hideEvent(QHideEvent *event) {
    m_rotation->stop();
    QWidget::hideEvent(event);
}

void InvertedSpinnerView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = paletteColor(PaletteColor::dockBackground, m_theme && m_theme->isDark());
    const double inset = m_lineWidth / 2;
    const QRectF ring(inset, inset, m_size - m_lineWidth, m_size - m_lineWidth);
    QColor faint = ink;
    faint.setAlphaF(0.22);
    painter.setPen(QPen(faint, m_lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(ink, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt angles run counter-clockwise in sixteenths of a degree; the arc turns clockwise.
    const int start = int(std::lround((90.0 - m_angle) * 16));
    painter.drawArc(ring, start, -int(0.7 * 360 * 16));
}

} // namespace lirn
