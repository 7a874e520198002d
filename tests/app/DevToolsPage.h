#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>

#include <optional>

namespace lirn::test {

/// Talks to a page of another process through the web engine's remote debugging protocol
/// (the process was started with QTWEBENGINE_REMOTE_DEBUGGING), to act in it as a user would.
class DevToolsPage {
public:
    /// The debugging address of the first page the process shows, once it has one.
    static std::optional<QUrl> findPage(quint16 port) {
        QNetworkAccessManager network;
        QNetworkReply *reply =
            network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
            return std::nullopt;
        for (const QJsonValue &target : QJsonDocument::fromJson(reply->readAll()).array()) {
            const QJsonObject page = target.toObject();
            if (page.value(QStringLiteral("type")).toString() == QStringLiteral("page"))
                return QUrl(page.value(QStringLiteral("webSocketDebuggerUrl")).toString());
        }
        return std::nullopt;
    }

    bool open(const QUrl &address) {
        QEventLoop loop;
        QObject::connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        m_socket.open(address);
        loop.exec();
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }

    /// Evaluates an expression in the page and returns its value (undefined: null).
    std::optional<QJsonValue> evaluate(const QString &expression) {
        const int id = ++m_nextID;
        const QJsonObject command{
            {QStringLiteral("id"), id},
            {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
            {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), expression},
                                                   {QStringLiteral("returnByValue"), true}}}};
        std::optional<QJsonValue> answer;
        QEventLoop loop;
        const auto connection =
            QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &loop, [&](const QString &text) {
                const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                if (message.value(QStringLiteral("id")).toInt() != id)
                    return;
                answer = message.value(QStringLiteral("result"))
                             .toObject()
                             .value(QStringLiteral("result"))
                             .toObject()
                             .value(QStringLiteral("value"));
                loop.quit();
            });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
        loop.exec();
        QObject::disconnect(connection);
        return answer;
    }

private:
    QWebSocket m_socket;
    int m_nextID = 0;
};

} // namespace lirn::test
