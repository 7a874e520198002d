#pragma once

#include "ai/MapPageContext.h"
#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasManifestItem.h"

#include <QCoro/QCoroTimer>
#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <chrono>
#include <optional>

namespace lirn::test {

/// The page as the sonic map sees it, without a page: the board shown, the cards, the result
/// mix and the map request's token are the test's to set, and whatever the map hands back is
/// kept in order. The manifest answers on the next turn of the event loop, as the page does.
class RecordingMapPage : public MapPageContext {
public:
    std::optional<QUuid> boardID;
    QList<WebCanvasManifestItem> cards;
    CurateEntityMix mix = CurateEntityMix::mixed;
    CancelToken cancel;
    /// Every reply given to the page's mapResult, in order.
    QList<QJsonObject> mapResults;
    /// Every payload given to the page's applyAIGeneration, in order.
    QList<QJsonObject> generations;

    std::optional<QUuid> currentBoardID() const override { return boardID; }
    QCoro::Task<QList<WebCanvasManifestItem>> manifest() override {
        const QList<WebCanvasManifestItem> listed = cards;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return listed;
    }
    CurateEntityMix resultMix() const override { return mix; }
    CancelToken mapCancelToken() const override { return cancel; }
    void sendMapResult(const QJsonObject &reply) override { mapResults.append(reply); }
    void applyAIGeneration(const QJsonObject &payload) override { generations.append(payload); }
};

} // namespace lirn::test
