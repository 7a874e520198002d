#pragma once

class QMenu;
class QRect;
class QSize;
class QWidget;

namespace lirn {

/// Keeps the menu inside the window of the widget it belongs to (its parent) whenever it
/// opens: shifted left of the window's trailing edge, and above its button when there is no
/// room below. A menu that leaves the window is cut off on a small screen and lies under the
/// pointer elsewhere than the user aimed.
void keepMenuInsideWindow(QMenu *menu);

/// Where a menu of this size goes when it would open at proposed: inside window, above the
/// anchor (the button, in the same coordinates) when it does not fit below it.
QRect menuGeometryInside(const QRect &proposed, const QRect &anchor, const QRect &window);

/// A window of this size centred on over (its parent's frame), moved as little as needed to
/// lie inside (the screen's available area); one larger than inside keeps its top left corner
/// inside.
QRect centredInside(const QSize &size, const QRect &over, const QRect &inside);

/// The window everything opened over widget belongs to: its own window, or the window that
/// one opens over, and so on (a dialog over a dialog over the main window gives the main window).
QWidget *outermostWindow(const QWidget *widget);

/// Places the window centred on the outermost window of opener, inside that one's screen.
void centreOnMainWindow(QWidget *window, const QWidget *opener);

} // namespace lirn
