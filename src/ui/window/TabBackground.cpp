/*
 * Paints a tab's rounded background as up to two layers, the hover fill and then the accent wash
 * with its border, and keeps the amounts that drive them. The painting function holds no state:
 * TabBackgroundState moves its two animated values towards 0 or 1, and their current values are
 * what paintTabBackground takes as amounts.
 */
#include "ui/window/TabBackground.h"

#include "ui/window/Motion.h"
#include "ui/window/Theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QWidget>

namespace lirn {

void paintTabBackground(QPainter &painter, const QRectF &rect, const Theme &theme, double activeAmount,
                        double hoverAmount) {
    constexpr double radius = 11;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The hover fill fades under the active wash, so an active hovered tab shows only the wash.
    if (hoverAmount > 0 && activeAmount < 1) {
        QColor fill = theme.color(PaletteColor::controlFill);
        // The amounts scale the theme colour's own alpha: fully hovered and a quarter active
        // leaves 0.75 of it.
        fill.setAlphaF(float(fill.alphaF() * hoverAmount * (1 - activeAmount)));
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, radius, radius);
    }
    if (activeAmount > 0) {
        QColor wash = theme.color(PaletteColor::accentWash);
        wash.setAlphaF(float(wash.alphaF() * activeAmount));
        painter.setBrush(wash);
        painter.drawRoundedRect(rect, radius, radius);
        QColor border = theme.color(PaletteColor::accent);
        border.setAlphaF(float(0.18 * activeAmount));
        const double width = 0.75;
        painter.setPen(QPen(border, width));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving the path in by half the width, 0.375, keeps the
        // line within rect; the radius shrinks equally, to 10.625, so the curves stay parallel.
        const double inset = width / 2;
        painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
    painter.restore();
}

// The theme is dereferenced at once and must not be null.
TabBackgroundState::TabBackgroundState(QWidget *widget, const Theme *theme)
    : QObject(widget), m_active(new AnimatedValue(0, theme->motion(), widget, this)),
      m_hover(new AnimatedValue(0, theme->motion(), widget, this)) {}

double TabBackgroundState::activeAmount() const {
    return m_active->value();
}

double TabBackgroundState::hoverAmount() const {
    return m_hover->value();
}

void TabBackgroundState::setActive(bool active) {
    m_active->animateTo(active ? 1 : 0, Motion::withCurve(QEasingCurve::OutCubic, 0.18));
}

void TabBackgroundState::setHovered(bool hovered) {
    m_hover->animateTo(hovered ? 1 : 0, Motion::withCurve(QEasingCurve::OutCubic, 0.15));
}

} // namespace lirn
