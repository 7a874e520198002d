/*
 * Holds a close back until the content has been saved. When there may be something to save,
 * closeEvent refuses the request and starts closeAfterSaving, which awaits the flush and then
 * either warns and leaves the window open, or sets m_mayClose and calls close() again so that
 * closeEvent accepts.
 */
#include "ui/window/MainWindow.h"

#include "canvas/TldrawCanvasBridge.h"
#include "platform/desktop/Alerts.h"
#include "ui/window/ContentView.h"
#include "ui/window/TitleBarChrome.h"

#include <QCloseEvent>
#include <QMessageBox>

namespace lirn {

MainWindow::MainWindow(ContentView *content, QWidget *parent) : QMainWindow(parent), m_content(content) {
    setWindowTitle(QStringLiteral("Lirn"));
    setMinimumSize(1020, 680);
    resize(1280, 800);
    setCentralWidget(content);
    // The tab strip takes the title bar's place; the chrome resizes from the edges.
    new TitleBarChrome(this);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    const bool nothingToSave = !m_content || ((!m_content->bridge() || !m_content->bridge()->isReady()) &&
                                              m_content->unsavedBoardIDs().isEmpty());
    if (m_mayClose || nothingToSave) {
        event->accept();
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // A further close request during the save is refused too, but must not start a second flush.
    if (!m_closing) {
        QCoro::Task<void> closing = closeAfterSaving();
        Q_UNUSED(closing);
    }
}

QCoro::Task<void> MainWindow::closeAfterSaving() {
    m_closing = true;
    QPointer<MainWindow> self(this);
    QPointer<ContentView> content = m_content;
    bool saved = true;
    if (content) {
        QCoro::Task<bool> flush = content->flushBeforeQuit();
        saved = co_await flush;
    }
    // The window may have been destroyed while the flush was awaited, so no member may be touched
    // before this test.
    if (!self)
        co_return;
    m_closing = false;
    if (m_closeRule.afterSaving(saved) == CloseAfterSaving::Outcome::warnAndStay) {
        if (canShowModalAlerts()) {
            auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lirn"), saveFailureText(),
                                          QMessageBox::Ok, this);
            alert->setAttribute(Qt::WA_DeleteOnClose);
            // open() returns at once, whereas exec() would hold the coroutine here until the user
            // answered.
            alert->open();
        }
        emit closingFinished(false);
        co_return;
    }
    m_mayClose = true;
    emit closingFinished(true);
    close();
}

} // namespace lirn
