#pragma once

#include <QObject>
#include <memory>

class QMainWindow;

namespace lirn {

class Defaults;
class LirnStorage;
class TldrawCanvasBridge;

/// The composition root: opens the stores, creates the long-lived services and shows the window.
class LirnApp : public QObject {
    Q_OBJECT
public:
    explicit LirnApp(QObject *parent = nullptr);
    ~LirnApp() override;

    /// The alert text when the stores cannot be opened.
    static QString storeFailureText();

    /// Opens the stores and shows the main window; needs a QApplication. Returns the exit
    /// status when start-up fails (1), else -1 to run the event loop.
    int start();
    /// For a process that has no display: reports a store failure like start(), otherwise that
    /// a display is needed. Always returns the exit status 1.
    int startWithoutDisplay();

    /// The stores, kept for the life of the process once opened.
    LirnStorage *storage() const { return m_storage.get(); }
    /// Whether the workspace held boards at start-up (true also when they could not be counted).
    bool hadBoardsAtStart() const { return m_hadBoards; }
    QMainWindow *window() const { return m_window.get(); }

private:
    bool openStores();
    void reportFatal(const QString &text, const QString &detail);

    std::unique_ptr<LirnStorage> m_storage;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<TldrawCanvasBridge> m_bridge;
    bool m_hadBoards = true;
    std::unique_ptr<QMainWindow> m_window;
};

} // namespace lirn
