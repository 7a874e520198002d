/*
 * Trims the name, asks for its first character and draws it centred in the face; a blank name
 * draws nothing.
 */
#include "ui/home/PortraitInitial.h"

#include "core/TextLimits.h"
#include "ui/home/BrowsePageStyle.h"

#include <QPainter>

namespace lirn {

void paintPortraitInitial(QPainter &painter, const QRectF &face, const Theme *theme, const QString &name) {
    const QString initial = firstCharacters(name.trimmed(), 1);
    if (initial.isEmpty())
        return;
    // Saved so that the caller's font and pen are unchanged afterwards.
    painter.save();
    painter.setFont(BrowsePageStyle::font(10, QFont::Medium));
    painter.setPen(BrowsePageStyle::color(theme, PaletteColor::textSecondary));
    painter.drawText(face, Qt::AlignCenter, initial);
    painter.restore();
}

} // namespace lirn
