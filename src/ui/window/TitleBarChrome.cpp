/*
 * Replaces a window's own frame with edge handling. An application-wide event filter turns pointer
 * positions over the window or its children into a set of edges, which picks the cursor on a plain
 * move and starts a window-manager resize on a left press. The edges last shown are remembered, so
 * the application's override cursor is pushed and popped in pairs.
 */
#include "ui/window/TitleBarChrome.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace lirn {

TitleBarChrome::TitleBarChrome(QWidget *window) : QObject(window), m_window(window) {
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    // Events reach the children first; watching the application sees presses on any of them.
    qApp->installEventFilter(this);
}

// An override cursor belongs to the whole application and would outlast this object, so it is
// taken back here.
TitleBarChrome::~TitleBarChrome() {
    setEdgeCursor({});
}

Qt::Edges TitleBarChrome::edgesAt(QPoint pos, QSize size, int margin) {
    Qt::Edges edges;
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height())
        return edges;
    // Left is tested before right and top before bottom, so opposite edges are never combined,
    // even in a tiny window. In 800 by 600 with margin 6, (3, 597) gives left and bottom, as 597
    // >= 594.
    if (pos.x() < margin)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= size.width() - margin)
        edges |= Qt::RightEdge;
    if (pos.y() < margin)
        edges |= Qt::TopEdge;
    else if (pos.y() >= size.height() - margin)
        edges |= Qt::BottomEdge;
    return edges;
}

void TitleBarChrome::setEdgeCursor(Qt::Edges edges) {
    if (edges == m_cursorEdges)
        return;
    // Override cursors stack, so the old one is popped before another is pushed.
    if (m_cursorEdges)
        QGuiApplication::restoreOverrideCursor();
    m_cursorEdges = edges;
    if (!edges)
        return;
    Qt::CursorShape shape = Qt::SizeAllCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else
        shape = Qt::SizeVerCursor;
    QGuiApplication::setOverrideCursor(shape);
}

bool TitleBarChrome::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::Leave)
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_window || !widget || widget->window() != m_window)
        return QObject::eventFilter(watched, event);
    // Leaving a child may just mean entering its neighbour; only leaving the window itself drops
    // the cursor.
    if (type == QEvent::Leave) {
        if (widget == m_window)
            setEdgeCursor({});
        return QObject::eventFilter(watched, event);
    }
    // A maximised or full-screen window has no edges to drag.
    const bool resizable = !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = m_window->mapFromGlobal(mouse->globalPosition().toPoint());
    const Qt::Edges edges = resizable ? edgesAt(pos, m_window->size()) : Qt::Edges();
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
        setEdgeCursor(edges);
    // The press is swallowed even when the window manager refuses, so the widget under the edge
    // does not react to it.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
        QWindow *handle = m_window->windowHandle();
        const bool accepted = handle && handle->startSystemResize(edges);
        emit resizeStarted(edges, accepted);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lirn
