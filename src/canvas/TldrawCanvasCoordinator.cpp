/*
 * Checks each message at once and then queues it to the bridge, so handling starts only after the
 * caller has returned to the event loop. Bridge and coordinator are both held weakly, as either
 * may be destroyed while a message waits; malformed messages are dropped silently.
 */
#include "canvas/TldrawCanvasCoordinator.h"

#include "canvas/TldrawCanvasBridge.h"

#include <QJsonObject>
#include <QMetaObject>

namespace lirn {

TldrawCanvasCoordinator::TldrawCanvasCoordinator(TldrawCanvasBridge *bridge, QObject *parent)
    : QObject(parent), m_bridge(bridge) {}

std::optional<TldrawCanvasCoordinator::Envelope> TldrawCanvasCoordinator::envelope(const QJsonValue &body) {
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return std::nullopt;
    Envelope result{type.toString(), std::nullopt};
    // Looking the key up keeps an explicit null apart from a missing key: a null payload is passed
    // on as a JSON null, a missing one as no payload.
    const auto payload = object.constFind(QLatin1String("payload"));
    if (payload != object.constEnd())
        result.payload = *payload;
    return result;
}

void TldrawCanvasCoordinator::postMessage(const QJsonValue &body) {
    std::optional<Envelope> message = envelope(body);
    if (!message || !m_bridge)
        return;
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    QPointer<TldrawCanvasCoordinator> self(this);
    QMetaObject::invokeMethod(
        bridge.data(),
        [bridge, self, message = std::move(*message)] {
            if (!bridge)
                return;
            bridge->handleMessage(message.type, message.payload);
            // Tested after the handler, which may itself have led to the coordinator's
            // destruction.
            if (self)
                emit self->messageReceived(message.type);
        },
        Qt::QueuedConnection);
}

} // namespace lirn
