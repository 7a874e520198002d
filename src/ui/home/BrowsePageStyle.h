#pragma once

#include "ui/window/PaletteColor.h"

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace lirn {

class Theme;

/// The small building blocks the browse pages share: fonts in points, palette colours of the
/// appearance in force, plain-text labels and flat text buttons.
namespace BrowsePageStyle {

QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
QColor color(const Theme *theme, PaletteColor name);
/// A plain-text label (never rich text: the texts come from boards, models and servers).
QLabel *label(const QString &text, double pointSize, QFont::Weight weight, PaletteColor color,
              const Theme *theme, QWidget *parent);
/// A symbol drawn at the given size.
QLabel *symbol(const QString &name, double size, PaletteColor color, const Theme *theme, QWidget *parent);
/// A flat text button that underlines on hover (the artist and credit links).
QAbstractButton *textLink(const QString &text, double pointSize, QFont::Weight weight, PaletteColor color,
                          const Theme *theme, QWidget *parent);

} // namespace BrowsePageStyle

} // namespace lirn
