#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

namespace lirn {

/// One running copy of Lirn per data folder. The first start holds a lock file in the data
/// folder and listens on a local socket; a later start hands its request (its arguments) to it
/// over the socket and ends, so that two copies never write the same stores.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        /// This process runs the data folder (or the lock could not even be made; the stores
        /// then report why they cannot be opened).
        first,
        /// The running copy took the request; this process ends with status 0.
        handedOver,
        /// Another copy holds the folder but did not take the request.
        unanswered,
    };

    /// For the data home (XDG data home); the lock file is "Lirn/instance.lock" below it.
    explicit SingleInstance(const QString &dataHome, QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim(const QStringList &arguments);

    QString lockFilePath() const { return m_lockPath; }
    /// The local socket's name: per user and data folder.
    QString serverName() const { return m_serverName; }

signals:
    /// A later start handed over its request; the window should come forward.
    void activationRequested(const QStringList &arguments);

private:
    void listen();
    bool handOver(const QStringList &arguments);
    void acceptConnections();

    QString m_lockPath;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer m_server;
};

} // namespace lirn
