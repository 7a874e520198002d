/*
 * Paints a floating panel's rounded fill and hairline, both looked up through paletteColor at
 * paint time, so the repaint set off by Theme::changed is enough to switch appearance.
 */
#include "ui/window/FloatingPanelSurface.h"

#include "ui/window/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace lirn {

FloatingPanelSurface::FloatingPanelSurface(Theme *theme, double cornerRadius, QWidget *parent, Shadow shadow)
    : QWidget(parent), m_theme(theme), m_cornerRadius(cornerRadius) {
    // The rounded fill leaves the widget's corners unpainted; with this attribute what lies behind
    // shows there.
    setAttribute(Qt::WA_TranslucentBackground);
    if (shadow == Shadow::soft) {
        auto *effect = new QGraphicsDropShadowEffect(this);
        effect->setColor(QColor::fromRgbF(0, 0, 0, 0.16f));
        effect->setBlurRadius(36);
        effect->setOffset(0, 8);
        setGraphicsEffect(effect);
    }
    if (theme)
        connect(theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FloatingPanelSurface::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hairline is stroked inside the edge: inset the shape by half the line width.
    const QRectF outer = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, m_cornerRadius, m_cornerRadius);
    const bool dark = m_theme && m_theme->isDark();
    painter.fillPath(shape, paletteColor(PaletteColor::surfaceBackground, dark));
    QPen pen(paletteColor(PaletteColor::hairline, dark), 1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen 1.0 wide reaches 0.5 to either side of its path: on a 400-wide panel the path runs
    // from 0.5 to 399.5 and the stroke ends at 0 and 400. The radius shrinks equally, 18 to 17.5,
    // to stay concentric.
    const QRectF inset = outer.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inset, m_cornerRadius - 0.5, m_cornerRadius - 0.5);
}

} // namespace lirn
