/*
 * Turns every quit request into one attempt that saves the board first and exits only when that
 * succeeds. A signal handler writes a byte to a pipe, a socket notifier reads it on the event
 * loop, and from there signals take the same requestQuit() path as the session manager. m_quitting
 * blocks further requests while a flush runs; a failed flush clears it, so the user can try again.
 */
#include "app/QuitController.h"

#include "platform/desktop/Alerts.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/ContentView.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace lirn {

namespace {

// Written by the signal handler, read on the event loop: nothing else is safe inside a handler.
int signalPipe[2] = {-1, -1};

// errno is put back because the handler may interrupt code that is about to read it. A failed
// write on a full pipe loses nothing: the bytes already waiting trigger the quit.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QString QuitController::failureText() {
    return QStringLiteral("Lirn could not save the board.");
}

QString QuitController::failureInformativeText() {
    return QStringLiteral("Keep Lirn open and try again.");
}

QuitController::QuitController(QObject *parent) : QObject(parent) {}

void QuitController::setContent(ContentView *content) {
    m_content = content;
}

ContentView *QuitController::content() const {
    return m_content;
}

// Without the notifier nobody would read the pipe, so both signals get back their default action,
// which ends the process.
QuitController::~QuitController() {
    if (m_signalNotifier) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGINT, &fallback, nullptr);
        ::sigaction(SIGTERM, &fallback, nullptr);
    }
}

bool QuitController::watchSignalsAndSession() {
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        gui->setQuitOnLastWindowClosed(false);
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { requestQuit(); });
    }
    if (m_signalNotifier)
        return true;
    // The pipe must exist before the handlers that write to it. It outlives the controller, and a
    // later one uses it again.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0)
        return false;
    m_signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &QuitController::onSignalReadable);
    return true;
}

void QuitController::onSignalReadable() {
    // The pipe does not block, so read() fails once it is empty and ends the loop. Several signals
    // waiting together thus make one request.
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    requestQuit();
}

void QuitController::requestQuit() {
    if (m_quitting)
        return;
    // Set before the coroutine starts, since that runs at once and may already have failed and
    // cleared the flag by the time it returns.
    m_quitting = true;
    m_flush.emplace(flushThenQuit());
}

QCoro::Task<void> QuitController::flushThenQuit() {
    QPointer<QuitController> self(this);
    QPointer<ContentView> content = m_content;
    bool saved = true;
    // The content pulls the page's document only from a page that has loaded.
    if (content) {
        QCoro::Task<bool> flush = content->saving().flushBeforeQuit();
        saved = co_await flush;
    }
    // The controller may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self)
        co_return;
    if (saved) {
        emit quitting();
        if (m_exit)
            m_exit(0);
        co_return;
    }
    m_quitting = false;
    std::fprintf(stderr, "%s %s\n", qPrintable(failureText()), qPrintable(failureInformativeText()));
    // A message box needs a QApplication; without one, the text on stderr is the only report.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Shown without a nested event loop; the quit stays called off either way.
        auto *alert =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("Lirn"), failureText(), QMessageBox::Ok);
        alert->setInformativeText(failureInformativeText());
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }
    emit quitCancelled();
}

} // namespace lirn
