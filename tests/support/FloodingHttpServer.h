#pragma once

#include <QByteArray>
#include <QThread>
#include <QUrl>

#include <atomic>

namespace lirn::test {

class FloodWorker;

/// A loopback server that answers every request with a 200 whose body never ends on its own:
/// no Content-Length, so its size is known only as it arrives, and bytes are written as fast as
/// the connection takes them until the client hangs up or `limit` bytes are out. It runs on a
/// thread of its own, as a remote server would, so it keeps sending whatever the test's thread
/// is doing; it counts what it managed to hand to the connection, so a test can see how far a
/// client let the reply run before it stopped reading.
class FloodingHttpServer {
public:
    explicit FloodingHttpServer(qint64 limit, QByteArray contentType = "application/json");
    ~FloodingHttpServer();
    FloodingHttpServer(const FloodingHttpServer &) = delete;
    FloodingHttpServer &operator=(const FloodingHttpServer &) = delete;

    QUrl url(const QString &path) const;
    int requestCount() const { return m_requests.load(); }
    /// The body bytes written to every connection so far.
    qint64 bytesSent() const { return m_sent.load(); }
    /// Connections answered and not yet closed.
    int openConnections() const { return m_open.load(); }

private:
    friend class FloodWorker;

    qint64 m_limit;
    QByteArray m_contentType;
    QThread m_thread;
    FloodWorker *m_worker = nullptr;
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_open{0};
    std::atomic<qint64> m_sent{0};
};

} // namespace lirn::test
