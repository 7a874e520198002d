#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace lirn {

class Theme;

/// What stands in for an artist's missing portrait on its fill: the first character of the
/// name as written (not upper-cased), centred, in the caption font at medium weight.
void paintPortraitInitial(QPainter &painter, const QRectF &face, const Theme *theme, const QString &name);

} // namespace lirn
