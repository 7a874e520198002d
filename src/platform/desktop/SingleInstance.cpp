#include "platform/desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>

#include <optional>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace lirn {

namespace {

// A request is one line: the JSON array of the later start's arguments. Anything longer is no
// request of ours.
constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr int kConnectAttempts = 50;
constexpr int kConnectWaitMs = 200;
constexpr int kAnswerWaitMs = 10000;
// Requests this close together bring the window forward once.
constexpr int kActivationGatherMs = 100;

QString folderName(const QString &dataHome) {
    const QString canonical = QDir(dataHome).canonicalPath();
    return canonical.isEmpty() ? QDir(dataHome).absolutePath() : canonical;
}

// The runtime folder is the user's own (0700 by the session's making); a folder of another user
// there would let that user take the name first.
QString runtimeFolder() {
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isAbsolute() || !info.isDir() || info.ownerId() != ::geteuid())
        return {};
    return folder;
}

// The user on the other end of a connected local socket.
std::optional<uid_t> peerUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool isSameUser(const QLocalSocket &socket) {
    const std::optional<uid_t> peer = peerUser(socket.socketDescriptor());
    return peer && *peer == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &dataHome, QObject *parent)
    : QObject(parent), m_lockPath(dataHome + QStringLiteral("/Lirn/instance.lock")), m_lock(m_lockPath) {
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty()) {
        m_serverName = dataHome + QStringLiteral("/Lirn/instance.socket");
    } else {
        // One runtime folder serves every data folder of the user; a digest keeps them apart.
        const QByteArray key = folderName(dataHome).toUtf8();
        m_serverName =
            runtime + QStringLiteral("/lirn-") +
            QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24)) +
            QStringLiteral(".socket");
    }
    // A lock whose process has ended is taken over; a live one is never treated as stale.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_activation.setSingleShot(true);
    m_activation.setInterval(kActivationGatherMs);
    connect(&m_activation, &QTimer::timeout, this, [this] { emit activationRequested(m_lastArguments); });
}

SingleInstance::~SingleInstance() {
    m_server.close();
}

SingleInstance::Claim SingleInstance::claim(const QStringList &arguments) {
    QDir().mkpath(QFileInfo(m_lockPath).path());
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (m_lock.tryLock(0))
            return listen() ? Claim::first : Claim::socketTaken;
        // Without a usable data folder there is nothing to share; the stores say what is wrong.
        if (m_lock.error() != QLockFile::LockFailedError)
            return Claim::first;
        switch (handOver(arguments)) {
        case HandOver::taken:
            return Claim::handedOver;
        case HandOver::notOurs:
            return Claim::socketTaken;
        case HandOver::noAnswer:
            break;
        }
        // The holder may have taken the lock and not be listening yet, or be ending just now.
        QThread::msleep(kConnectWaitMs / 2);
    }
    return Claim::unanswered;
}

bool SingleInstance::listen() {
    {
        // We hold the lock, so nothing of ours can be answering there. (Listening would not
        // tell: it puts its socket in place of whatever is there.)
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(kConnectWaitMs)) {
            m_failureDetail = QStringLiteral("Another program listens at %1.").arg(m_serverName);
            return false;
        }
    }
    // A socket left by a copy that was killed; the lock says it is ours now.
    QLocalServer::removeServer(m_serverName);
    if (m_server.listen(m_serverName))
        return true;
    m_failureDetail = QStringLiteral("%1: %2").arg(m_serverName, m_server.errorString());
    return false;
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList &arguments) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kConnectWaitMs))
        return HandOver::noAnswer;
    // The command line goes only to a copy of this user's.
    if (!isSameUser(socket)) {
        m_failureDetail = QStringLiteral("%1 is answered by a program of another user.").arg(m_serverName);
        return HandOver::notOurs;
    }
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kAnswerWaitMs))
        return HandOver::noAnswer;
    // The running copy answers once it has taken the request.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs))
            return HandOver::noAnswer;
    }
    return socket.readLine().trimmed() == "ok" ? HandOver::taken : HandOver::noAnswer;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Connections that send nothing must not crowd out the next start: they get a moment,
        // and only a few may wait at once.
        m_waiting.removeIf([](const QPointer<QLocalSocket> &waiting) { return waiting.isNull(); });
        while (m_waiting.size() >= maxWaitingConnections) {
            if (QPointer<QLocalSocket> oldest = m_waiting.takeFirst()) {
                oldest->abort();
                oldest->deleteLater();
            }
        }
        m_waiting.append(socket);
        QTimer::singleShot(requestWaitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void SingleInstance::readRequest(QLocalSocket *socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes) {
            forget(socket);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    forget(socket);
    // One request per connection.
    disconnect(socket, nullptr, this, nullptr);
    const QJsonDocument request = QJsonDocument::fromJson(socket->readLine(kMaxRequestBytes).trimmed());
    QStringList arguments;
    for (const QJsonValue &value : request.array())
        arguments.append(value.toString());
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    m_lastArguments = arguments;
    if (!m_activation.isActive())
        m_activation.start();
}

void SingleInstance::forget(QLocalSocket *socket) {
    m_waiting.removeIf([socket](const QPointer<QLocalSocket> &waiting) {
        return waiting.isNull() || waiting.data() == socket;
    });
}

} // namespace lirn
