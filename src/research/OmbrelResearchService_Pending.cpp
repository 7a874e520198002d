// Research actions whose flows are still to come: they say so instead of doing nothing.

#include "canvas/TldrawCanvasBridge.h"
#include "research/OmbrelResearchService.h"

namespace lirn {

namespace {
const QString pendingText = QStringLiteral("This research is not available in this version of Lirn yet.");
}

QCoro::Task<void> OmbrelResearchService::runCanvasAction(QString mode, QList<WebCanvasCard> cards,
                                                         std::optional<CurateEntityMix> mix,
                                                         TldrawCanvasBridge *bridge, MusicService *music,
                                                         StoreContext *workspace, StoreContext *knowledge) {
    // The parameters are taken so that the signature stays whole, but none of the six named here
    // affects the outcome.
    Q_UNUSED(mode);
    Q_UNUSED(cards);
    Q_UNUSED(mix);
    Q_UNUSED(music);
    Q_UNUSED(workspace);
    Q_UNUSED(knowledge);
    // The null test comes first, so a call without a bridge, or with no current board, finishes
    // without setting an error.
    if (bridge && bridge->currentBoardID())
        setLastError(pendingText);
    co_return;
}

} // namespace lirn
