#pragma once

#include <QObject>

#include <memory>

class QNetworkAccessManager;

namespace lirn {

/// The application's one configured way out: one network manager with no disk cache, no stored
/// cookies and no HSTS list, whose redirects are never followed blindly (each hop is checked
/// against the exchange's own rule). The composition root makes it and hands it to every client;
/// a client sends through a NetworkAccess of its own on it, so that its own exchanges end with it.
///
/// Main thread: a network manager belongs to the thread that made it.
class SharedNetwork : public QObject {
    Q_OBJECT
public:
    explicit SharedNetwork(QObject *parent = nullptr);
    /// Ends every exchange still running; each caller resumes at once as cancelled.
    ~SharedNetwork() override;

    QNetworkAccessManager &manager() { return *m_manager; }
    /// True while the network is going away.
    bool closing() const { return m_closing; }

    /// The application's network, for what the composition root cannot hand it to (the caches
    /// that have one shared instance, made on first use, and what the views make deep inside):
    /// the one handed over with setApplication(), or, in a process that never hands one over
    /// (a test without the application), one made on first use.
    static SharedNetwork &application();
    /// Makes network the application's network until it goes; call it before any client starts.
    static void setApplication(SharedNetwork &network);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    bool m_closing = false;
};

} // namespace lirn
