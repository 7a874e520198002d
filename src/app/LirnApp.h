#pragma once

#include <QObject>
#include <memory>

class QMainWindow;

namespace lirn {

/// The composition root: opens the stores, creates the long-lived services and shows the window.
class LirnApp : public QObject {
    Q_OBJECT
public:
    explicit LirnApp(QObject *parent = nullptr);
    ~LirnApp() override;

    /// Starts the application; returns the process exit status when start-up fails, else -1.
    int start();

private:
    std::unique_ptr<QMainWindow> m_window;
};

} // namespace lirn
