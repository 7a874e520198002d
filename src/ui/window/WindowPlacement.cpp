/*
 * Positions popup menus and secondary windows. The two rectangle functions are pure arithmetic on
 * whatever coordinates they are given; the functions around them read global rectangles from live
 * widgets, pass them in and move the menu or window to the result. A menu is corrected on each
 * show event through an installed filter, while a window is placed once per call.
 */
#include "ui/window/WindowPlacement.h"

#include <QEvent>
#include <QMenu>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lirn {

namespace {

// Owned by the menu through the QObject parent, so it lives exactly as long as the menu it
// filters.
class MenuPlacer : public QObject {
public:
    explicit MenuPlacer(QMenu *menu) : QObject(menu), m_menu(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_menu && event->type() == QEvent::Show)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        QWidget *owner = m_menu->parentWidget();
        // A menu without a parent widget has no window to stay in and keeps the position Qt chose.
        if (!owner || owner == m_menu->window() || !owner->window())
            return;
        const QWidget *window = owner->window();
        const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect anchor(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        const QRect placed = menuGeometryInside(m_menu->geometry(), anchor, inside);
        if (placed.topLeft() != m_menu->pos())
            m_menu->move(placed.topLeft());
    }

    QMenu *m_menu;
};

} // namespace

void keepMenuInsideWindow(QMenu *menu) {
    if (menu)
        new MenuPlacer(menu);
}

QRect menuGeometryInside(const QRect &proposed, const QRect &anchor, const QRect &window) {
    QRect placed = proposed;
    // The left edge is corrected after the right one and so wins: a 120 wide menu in a window
    // spanning 0 to 99 first gets left -20, then 0.
    if (placed.right() > window.right())
        placed.moveRight(window.right());
    if (placed.left() < window.left())
        placed.moveLeft(window.left());
    // With the anchor's top at 80, a height of 30 and the window's top at 0, 50 is enough room, so
    // the menu spans 50 to 79.
    if (placed.bottom() > window.bottom()) {
        // Above the button when it fits there, else as low as the window allows.
        if (anchor.top() - placed.height() >= window.top())
            placed.moveBottom(anchor.top() - 1);
        else
            placed.moveBottom(window.bottom());
    }
    if (placed.top() < window.top())
        placed.moveTop(window.top());
    return placed;
}

QRect centredInside(const QSize &size, const QRect &over, const QRect &inside) {
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(over.center());
    if (placed.right() > inside.right())
        placed.moveRight(inside.right());
    if (placed.bottom() > inside.bottom())
        placed.moveBottom(inside.bottom());
    if (placed.left() < inside.left())
        placed.moveLeft(inside.left());
    if (placed.top() < inside.top())
        placed.moveTop(inside.top());
    return placed;
}

QWidget *outermostWindow(const QWidget *widget) {
    QWidget *window = widget ? widget->window() : nullptr;
    // Each round moves strictly up the parent chain, so the loop ends at a window without a
    // parent.
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

void centreOnMainWindow(QWidget *window, const QWidget *opener) {
    const QWidget *owner = outermostWindow(opener);
    if (!window || !owner || owner == window)
        return;
    const QScreen *screen = owner->screen();
    const QRect area = screen ? screen->availableGeometry() : owner->frameGeometry();
    window->move(centredInside(window->frameGeometry().size(), owner->frameGeometry(), area).topLeft());
}

} // namespace lirn
