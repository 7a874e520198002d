#pragma once

#include "ui/window/PaletteColor.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace lirn {

class Theme;

/// The small building blocks the browse pages share: fonts in points, palette colours of the
/// appearance in force, plain-text labels and flat text buttons.
namespace BrowsePageStyle {

QFont font(double pointSize, QFont::Weight weight = QFont::Normal);
/// A semibold title in pixels with its letter spacing (page, shelf and empty-state titles).
QFont heading(int pixels, qreal tracking);
QColor color(const Theme *theme, PaletteColor name);
/// A plain-text label (never rich text: the texts come from boards, models and servers).
QLabel *label(const QString &text, double pointSize, QFont::Weight weight, PaletteColor color,
              const Theme *theme, QWidget *parent);
/// A symbol drawn at the given size.
QLabel *symbol(const QString &name, double size, PaletteColor color, const Theme *theme, QWidget *parent);
/// The width a text link takes beyond its text: its focus ring and the room inside it.
inline constexpr int kTextLinkFrame = 12;
/// A flat text button that underlines on hover (the artist and credit links).
QAbstractButton *textLink(const QString &text, double pointSize, QFont::Weight weight, PaletteColor color,
                          const Theme *theme, QWidget *parent);

/// The pages' secondary action buttons ("Explore on Board", "Try Again", "View all N
/// connections"): an accent-washed pill with room around its symbol and menu arrow. Keyboard
/// focus rings it in the accent; a click does not take focus.
void styleActionButton(QAbstractButton *button, const Theme *theme);

/// Fills the widget's background with a palette colour (sheets and panels).
void fillBackground(QWidget *widget, const Theme *theme, PaletteColor color);
/// A separator line one pixel high in the hairline colour.
QWidget *hairline(const Theme *theme, QWidget *parent);

/// How a sheet's header is spaced: around it, before its close button, between its title lines.
struct SheetHeaderSpacing {
    int horizontal;
    int vertical;
    int gap;
    int lineGap;
};
/// A sheet's panel background, its keyboard focus and its column, laid edge to edge.
QVBoxLayout *sheetColumn(QWidget *sheet, const Theme *theme);
/// A sheet's header at the top of its column: the title lines on the left, the close button on
/// the right, a hairline under them.
void addSheetHeader(QVBoxLayout *column, SheetHeaderSpacing spacing, std::initializer_list<QWidget *> lines,
                    QWidget *close, const Theme *theme, QWidget *sheet);
/// The "Explore on Board" menu button; fill adds the entries each time the menu opens, so that
/// it lists the boards as they are then.
QToolButton *exploreOnBoardButton(const Theme *theme, const std::function<void(QMenu &)> &fill,
                                  QWidget *parent);

} // namespace BrowsePageStyle

} // namespace lirn
