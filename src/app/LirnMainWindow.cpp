#include "app/LirnMainWindow.h"

#include "ui/window/TitleBarChrome.h"

#include <QCloseEvent>
#include <QScreen>
#include <QStackedWidget>

namespace lirn {

LirnMainWindow::LirnMainWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("LirnMainWindow"));
    setWindowTitle(QStringLiteral("Lirn"));
    setMinimumSize(1020, 680);
    // 1280 × 800 with its frame where the screen has room for it. On a smaller screen the window
    // opens maximized, so that it shows whole with the frame the window manager gives it (and
    // comes back from maximized at no more than the screen's room).
    const QSize preferred(1280, 800);
    const QRect room =
        screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), preferred + QSize(64, 64));
    resize(preferred.boundedTo(room.size()).expandedTo(minimumSize()));
    if (room.width() < preferred.width() + 64 || room.height() < preferred.height() + 64)
        setWindowState(Qt::WindowMaximized);
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
}

void LirnMainWindow::setContent(QWidget *content, TitleBar titleBar) {
    setTitleBar(titleBar);
    QWidget *previous = m_content;
    m_content = content;
    if (content) {
        // A window of its own (the board window) becomes a plain part of this one.
        content->setWindowFlags(Qt::Widget);
        m_stack->addWidget(content);
        m_stack->setCurrentWidget(content);
    }
    if (previous) {
        m_stack->removeWidget(previous);
        delete previous;
    }
}

void LirnMainWindow::setTitleBar(TitleBar titleBar) {
    const bool drawn = titleBar == TitleBar::drawnByContent;
    if (drawn == bool(m_chrome))
        return;
    // Changing the frame of a window on screen hides it; it comes back at once.
    const bool wasVisible = isVisible();
    if (drawn) {
        m_chrome = new TitleBarChrome(this);
    } else {
        delete m_chrome;
        setWindowFlag(Qt::FramelessWindowHint, false);
    }
    if (wasVisible)
        show();
}

void LirnMainWindow::closeEvent(QCloseEvent *event) {
    if (m_mayClose) {
        event->accept();
        return;
    }
    // Closing the main window quits, through the one quit path that saves the board first.
    event->ignore();
    emit closeRequested();
}

} // namespace lirn
