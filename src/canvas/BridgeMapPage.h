#pragma once

#include "ai/MapPageContext.h"

#include <QPointer>

namespace lirn {

class TldrawCanvasBridge;

/// The canvas bridge as the sonic map sees it: the shown board, the manifest, the result mix,
/// the map task's cancellation and the page's mapResult and applyAIGeneration. Holds the
/// bridge weakly: once it is gone the page shows no board, lists no cards, every map request
/// counts as cancelled and replies go nowhere.
class BridgeMapPage : public MapPageContext {
public:
    explicit BridgeMapPage(TldrawCanvasBridge &bridge);

    std::optional<QUuid> currentBoardID() const override;
    QCoro::Task<QList<WebCanvasManifestItem>> manifest() override;
    CurateEntityMix resultMix() const override;
    CancelToken mapCancelToken() const override;
    void sendMapResult(const QJsonObject &reply) override;
    void applyAIGeneration(const QJsonObject &payload) override;

private:
    QPointer<TldrawCanvasBridge> m_bridge;
};

} // namespace lirn
