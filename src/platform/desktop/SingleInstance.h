#pragma once

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QLocalSocket;

namespace lirn {

/// One running copy of Lirn per data folder. The first start holds a lock file in the data
/// folder and listens on a local socket in the user's runtime folder; a later start hands its
/// request (its arguments) to it over the socket and ends, so that two copies never write the
/// same stores. Both ends make sure the other is the same user before anything is said.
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
        /// The socket is held by something that is not a copy of Lirn of this user; later
        /// starts could not be told apart from it, so this start must not go on.
        socketTaken,
    };

    /// How long a connection may take to send its request before it is dropped.
    static constexpr int requestWaitMs = 2000;
    /// At most this many connections wait for their request at once; the oldest goes first.
    static constexpr int maxWaitingConnections = 16;

    /// For the data home (XDG data home); the lock file is "Lirn/instance.lock" below it.
    explicit SingleInstance(const QString &dataHome, QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim(const QStringList &arguments);

    QString lockFilePath() const { return m_lockPath; }
    /// The local socket's path: in $XDG_RUNTIME_DIR when that is a folder of this user's, else
    /// "Lirn/instance.socket" in the data folder; per user and data folder.
    QString serverName() const { return m_serverName; }
    /// Why the claim came back as socketTaken, for the user.
    QString failureDetail() const { return m_failureDetail; }

signals:
    /// Later starts handed over their requests; the window should come forward. Requests that
    /// come in a burst lead to one signal, with the arguments of the last.
    void activationRequested(const QStringList &arguments);

private:
    enum class HandOver { taken, noAnswer, notOurs };

    bool listen();
    HandOver handOver(const QStringList &arguments);
    void acceptConnections();
    void readRequest(QLocalSocket *socket);
    void forget(QLocalSocket *socket);

    QString m_lockPath;
    QString m_serverName;
    QString m_failureDetail;
    QLockFile m_lock;
    QLocalServer m_server;
    /// Accepted connections that have not sent their request yet, oldest first.
    QList<QPointer<QLocalSocket>> m_waiting;
    QTimer m_activation;
    QStringList m_lastArguments;
};

} // namespace lirn
