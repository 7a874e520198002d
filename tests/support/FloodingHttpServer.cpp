/*
 * Runs a TCP server on its own thread and pours filler bytes into each connection up to a limit
 * counted per connection. Once the request headers are complete, the worker writes a reply head
 * and starts pumping; the socket's bytesWritten signal then pumps again as data drains. Progress
 * of one connection sits in dynamic properties on its socket, while the totals are atomics in the
 * owner, readable from the test's thread meanwhile.
 */
#include "support/FloodingHttpServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace lirn::test {

namespace {
constexpr qint64 chunkBytes = 1024 * 1024;
// Queued ahead of what the connection has taken: enough to keep it busy, little enough that
// the count says what the client really let through.
constexpr qint64 queuedBytes = 4 * 1024 * 1024;
} // namespace

class FloodWorker : public QTcpServer {
public:
    explicit FloodWorker(FloodingHttpServer &owner) : m_owner(owner) {
        connect(this, &QTcpServer::newConnection, this, &FloodWorker::answer);
    }

private:
    void answer() {
        while (QTcpSocket *socket = nextPendingConnection())
            serve(socket);
    }

    void pump(QTcpSocket *socket) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        qint64 written = socket->property("written").toLongLong();
        // Refills up to the queue mark and returns, so the event loop can notice a hang-up. With a
        // 10 MiB limit the first call queues about four chunks, and later calls top up what has
        // drained.
        while (written < m_owner.m_limit && socket->bytesToWrite() < queuedBytes) {
            const qint64 size = std::min(chunkBytes, m_owner.m_limit - written);
            // A JSON string that never closes: nothing a client could use early.
            socket->write(QByteArray(size, 'a'));
            written += size;
            m_owner.m_sent += size;
        }
        socket->setProperty("written", written);
        if (written >= m_owner.m_limit && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    void serve(QTcpSocket *socket) {
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A connection that drops before its answer was never counted as open, so it must not
            // be subtracted.
            if (socket->property("answered").toBool())
                --m_owner.m_open;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            // Peeking leaves the bytes in place, so headers that arrive in several pieces are
            // still found whole.
            if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
                return;
            socket->setProperty("answered", true);
            socket->readAll();
            ++m_owner.m_requests;
            ++m_owner.m_open;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + m_owner.m_contentType +
                          "\r\nConnection: close\r\n\r\n");
            if (m_owner.m_contentType.contains("json"))
                socket->write("{\"text\":\"");
            pump(socket);
        });
    }

    FloodingHttpServer &m_owner;
};

FloodingHttpServer::FloodingHttpServer(qint64 limit, QByteArray contentType)
    : m_limit(limit), m_contentType(std::move(contentType)) {
    m_worker = new FloodWorker(*this);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            // Listening happens on the worker's thread, where its socket events are handled; the
            // blocking call ensures the port is stored before the constructor returns.
            m_worker->listen(QHostAddress::LocalHost, 0);
            m_port = m_worker->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FloodingHttpServer::~FloodingHttpServer() {
    m_thread.quit();
    m_thread.wait();
}

QUrl FloodingHttpServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port.load()).arg(path));
}

} // namespace lirn::test
