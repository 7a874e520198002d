/*
 * Answers the first complete request header on each connection with a fixed, cut-off JSON reply
 * and then closes. The constructor listens on a port the system picks; newConnection leads to
 * answer(), which hooks up each socket.
 */
#include "support/TruncatingHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace lirn::test {

TruncatingHttpServer::TruncatingHttpServer(QObject *parent) : QTcpServer(parent) {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, &TruncatingHttpServer::answer);
}

QUrl TruncatingHttpServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
}

void TruncatingHttpServer::answer() {
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // Peeking leaves the bytes buffered, so a header that arrives in pieces is seen whole
            // on a later readyRead. The "answered" property keeps further data from causing a
            // second reply.
            const QByteArray seen = socket->peek(socket->bytesAvailable());
            if (!seen.contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            ++m_requests;
            // The body holds 54 of the 4000 bytes promised.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4000\r\n\r\n"
                          "{\"id\":\"chatcmpl-1\",\"choices\":[{\"message\":{\"content\":\"{");
            socket->flush();
            socket->disconnectFromHost();
        });
    }
}

} // namespace lirn::test
