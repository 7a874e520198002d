#pragma once

#include <QRectF>

class QPainter;

namespace lirn {

class Theme;

/// The rounded background shared by tabs, toolbar icons and the new-board button: the accent
/// wash with a faint accent border when active, the control fill when hovered, else nothing.
void paintTabBackground(QPainter &painter, const QRectF &rect, const Theme &theme, bool active, bool hovered);

} // namespace lirn
