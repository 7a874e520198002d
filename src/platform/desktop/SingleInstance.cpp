#include "platform/desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace lirn {

namespace {

// A request is one line: the JSON array of the later start's arguments. Anything longer is no
// request of ours.
constexpr qint64 kMaxRequestBytes = 64 * 1024;
constexpr int kConnectAttempts = 50;
constexpr int kConnectWaitMs = 200;
constexpr int kAnswerWaitMs = 10000;

QString folderName(const QString &dataHome) {
    const QString canonical = QDir(dataHome).canonicalPath();
    return canonical.isEmpty() ? QDir(dataHome).absolutePath() : canonical;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataHome, QObject *parent)
    : QObject(parent), m_lockPath(dataHome + QStringLiteral("/Lirn/instance.lock")), m_lock(m_lockPath) {
    // Socket names live in one folder for all users; the user id and a digest of the folder
    // keep them apart and short.
    const QByteArray key = QByteArray::number(qulonglong(::getuid())) + '|' + folderName(dataHome).toUtf8();
    m_serverName =
        QStringLiteral("lirn-") +
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    // A lock whose process has ended is taken over; a live one is never treated as stale.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() {
    m_server.close();
}

SingleInstance::Claim SingleInstance::claim(const QStringList &arguments) {
    QDir().mkpath(QFileInfo(m_lockPath).path());
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (m_lock.tryLock(0)) {
            listen();
            return Claim::first;
        }
        // Without a usable data folder there is nothing to share; the stores say what is wrong.
        if (m_lock.error() != QLockFile::LockFailedError)
            return Claim::first;
        if (handOver(arguments))
            return Claim::handedOver;
        // The holder may have taken the lock and not be listening yet, or be ending just now.
        QThread::msleep(kConnectWaitMs / 2);
    }
    return Claim::unanswered;
}

void SingleInstance::listen() {
    if (m_server.listen(m_serverName))
        return;
    // A socket left by a copy that was killed; the lock says it is ours now.
    QLocalServer::removeServer(m_serverName);
    if (!m_server.listen(m_serverName))
        qWarning("Lirn: later starts cannot reach this copy: %s", qPrintable(m_server.errorString()));
}

bool SingleInstance::handOver(const QStringList &arguments) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kAnswerWaitMs))
        return false;
    // The running copy answers once it has taken the request.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestBytes)
                    socket->abort();
                return;
            }
            const QJsonDocument request =
                QJsonDocument::fromJson(socket->readLine(kMaxRequestBytes).trimmed());
            QStringList arguments;
            for (const QJsonValue &value : request.array())
                arguments.append(value.toString());
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            emit activationRequested(arguments);
        });
    }
}

} // namespace lirn
