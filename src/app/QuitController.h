#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace lirn {

class ContentView;

/// The one way out of Lirn. Menu Quit, Ctrl+Q, closing the main window, SIGINT, SIGTERM and the
/// session manager's end of session all come here: the main content pulls the document the page
/// has not reported yet and stores it with every board whose save failed before, and only then
/// does the process exit (status 0). When that fails the quit is called off and the user is told.
class QuitController : public QObject {
    Q_OBJECT
public:
    explicit QuitController(QObject *parent = nullptr);
    ~QuitController() override;

    static QString failureText();            ///< "Lirn could not save the board."
    static QString failureInformativeText(); ///< "Keep Lirn open and try again."

    /// The main content that is flushed; held weakly, never kept alive. None (the setup shows,
    /// or the reset is under way): quit at once.
    void setContent(ContentView *content);
    ContentView *content() const;

    /// Routes SIGINT and SIGTERM (through a self-pipe read on the event loop) and the session
    /// manager's commit request into requestQuit(). False when the signals could not be set up.
    bool watchSignalsAndSession();

    /// Starts the quit; a second request while one is under way is ignored.
    void requestQuit();
    bool isQuitting() const { return m_quitting; }

    /// What ends the process once the board is stored (QCoreApplication::exit by default; a
    /// test that runs the app in its own process keeps its event loop with another).
    void setExit(std::function<void(int status)> exit) { m_exit = std::move(exit); }

signals:
    /// The board could not be saved: the quit was called off and the alert shown.
    void quitCancelled();
    /// About to leave the event loop with status 0.
    void quitting();

private:
    QCoro::Task<void> flushThenQuit();
    void onSignalReadable();

    QPointer<ContentView> m_content;
    bool m_quitting = false;
    std::optional<QCoro::Task<void>> m_flush;
    QSocketNotifier *m_signalNotifier = nullptr;
    std::function<void(int)> m_exit = [](int status) { QCoreApplication::exit(status); };
};

} // namespace lirn
