#pragma once

#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasManifestItem.h"
#include "core/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QUuid>

#include <optional>

namespace lirn {

/// What the sonic map needs of the canvas page and its board. The canvas bridge side
/// implements it (the map's layer cannot include the bridge); all of it runs on the main thread.
class MapPageContext {
public:
    virtual ~MapPageContext() = default;

    /// The board the page shows now, or none.
    virtual std::optional<QUuid> currentBoardID() const = 0;
    /// The page's cards with their frames; empty on every failure.
    virtual QCoro::Task<QList<WebCanvasManifestItem>> manifest() = 0;
    /// The kinds of new items a result may hold, as the page's choice stands now.
    virtual CurateEntityMix resultMix() const = 0;
    /// The token of the page's latest map request: cancelled by a newer request, a hidden map
    /// or another board. A live token while the page has made none.
    virtual CancelToken mapCancelToken() const = 0;
    /// Hands a map reply (points, lens directions or an error) to the page's mapResult function.
    virtual void sendMapResult(const QJsonObject &reply) = 0;
    /// Hands a generation (find similar's neighbours) to the page's applyAIGeneration function.
    virtual void applyAIGeneration(const QJsonObject &payload) = 0;
};

} // namespace lirn
