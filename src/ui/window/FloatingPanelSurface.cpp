#include "ui/window/FloatingPanelSurface.h"

#include "ui/window/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace lirn {

FloatingPanelSurface::FloatingPanelSurface(Theme *theme, double cornerRadius, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_cornerRadius(cornerRadius) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.16f));
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
    connect(theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FloatingPanelSurface::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hairline is stroked inside the edge: inset the shape by half the line width.
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, m_theme->color(PaletteColor::surfaceBackground));
    QPen pen(m_theme->color(PaletteColor::hairline), 1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF inset = outer.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inset, m_cornerRadius - 0.5, m_cornerRadius - 0.5);
}

} // namespace lirn
