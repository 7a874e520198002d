#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

namespace lirn::test {

/// A loopback server that answers every request with a 200 whose body breaks off: it promises
/// more bytes in "Content-Length" than it sends, then closes the connection, as a dropped
/// connection mid-reply looks to a client.
class TruncatingHttpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit TruncatingHttpServer(QObject *parent = nullptr);

    QUrl url(const QString &path) const;
    int requestCount() const { return m_requests; }

private:
    void answer();

    int m_requests = 0;
};

} // namespace lirn::test
