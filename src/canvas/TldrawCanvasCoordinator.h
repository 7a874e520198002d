#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace lirn {

class TldrawCanvasBridge;

/// Receives the page's script messages (the web channel object "lirn"), checks each envelope
/// and hands it to the bridge's dispatcher in a task of its own on the main thread, so the
/// channel's callback returns at once and messages are handled in the order they came.
class TldrawCanvasCoordinator : public QObject {
    Q_OBJECT
public:
    explicit TldrawCanvasCoordinator(TldrawCanvasBridge *bridge, QObject *parent = nullptr);

    /// A checked envelope: its "type" and its "payload" (none when the key is absent).
    struct Envelope {
        QString type;
        std::optional<QJsonValue> payload;
    };
    /// The envelope of a message body: an object with a string "type"; none otherwise.
    static std::optional<Envelope> envelope(const QJsonValue &body);

    /// The page's window.webkit.messageHandlers.lirn.postMessage(body).
    Q_INVOKABLE void postMessage(const QJsonValue &body);

signals:
    /// A checked message, as handed to the bridge (for diagnostics and tests).
    void messageReceived(const QString &type);

private:
    QPointer<TldrawCanvasBridge> m_bridge;
};

} // namespace lirn
