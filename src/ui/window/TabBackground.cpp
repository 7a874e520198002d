#include "ui/window/TabBackground.h"

#include "ui/window/Theme.h"

#include <QPainter>

namespace lirn {

void paintTabBackground(QPainter &painter, const QRectF &rect, const Theme &theme, bool active,
                        bool hovered) {
    constexpr double radius = 11;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (active || hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.color(active ? PaletteColor::accentWash : PaletteColor::controlFill));
        painter.drawRoundedRect(rect, radius, radius);
    }
    if (active) {
        QColor border = theme.color(PaletteColor::accent);
        border.setAlphaF(0.18f);
        const double width = 0.75;
        painter.setPen(QPen(border, width));
        painter.setBrush(Qt::NoBrush);
        const double inset = width / 2;
        painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
    painter.restore();
}

} // namespace lirn
