#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace lirn {

/// The symbol images the window draws, by the symbol names the code uses ("magnifyingglass",
/// "xmark", "star.fill"). Each is a bundled SVG of an open icon set, tinted in the colour it is
/// drawn with; a name ending in ".fill" is drawn filled as well as stroked.
namespace SymbolImages {

/// The resource path of the symbol's image; empty for a name the table does not hold.
QString resourcePath(const QString &symbolName);
/// Every symbol name the table holds, sorted.
QStringList knownSymbolNames();
/// The SVG text with its drawing colour set to color; empty for an unknown name.
QByteArray tintedSvg(const QString &symbolName, const QColor &color);
/// Draws the symbol into rect, keeping its aspect ratio; nothing for an unknown name.
void paint(QPainter &painter, const QRectF &rect, const QString &symbolName, const QColor &color);
/// The symbol as a pixmap of the given logical size for a screen of that pixel ratio.
QPixmap pixmap(const QString &symbolName, const QColor &color, QSize size, qreal devicePixelRatio = 1.0);

} // namespace SymbolImages

} // namespace lirn
