/*
 * Forwards the sonic map's requests to the canvas bridge through a weak pointer that is tested on
 * every call, since the bridge may be destroyed first.
 */
#include "canvas/BridgeMapPage.h"

#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasManifestItem.h"
#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge.h"

namespace lirn {

BridgeMapPage::BridgeMapPage(TldrawCanvasBridge &bridge) : m_bridge(&bridge) {}

std::optional<QUuid> BridgeMapPage::currentBoardID() const {
    return m_bridge ? m_bridge->currentBoardID() : std::nullopt;
}

QCoro::Task<QList<WebCanvasManifestItem>> BridgeMapPage::manifest() {
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    if (!bridge)
        co_return QList<WebCanvasManifestItem>();
    // From here on the coroutine uses only its own locals, not this object.
    auto listing = bridge->manifest();
    co_return co_await listing;
}

CurateEntityMix BridgeMapPage::resultMix() const {
    return m_bridge ? m_bridge->resultMix() : CurateEntityMix::mixed;
}

CancelToken BridgeMapPage::mapCancelToken() const {
    CancelToken token;
    // No bridge gives a token already cancelled, a map task gives its own, and a bridge without a
    // task gives a fresh one that is not cancelled here.
    if (!m_bridge)
        token.cancel();
    else if (const CanvasTask *task = m_bridge->mapTask())
        token = task->token();
    return token;
}

void BridgeMapPage::sendMapResult(const QJsonObject &reply) {
    if (m_bridge)
        m_bridge->sendMapResult(reply);
}

void BridgeMapPage::applyAIGeneration(const QJsonObject &payload) {
    if (m_bridge)
        m_bridge->applyAIGeneration(payload);
}

} // namespace lirn
