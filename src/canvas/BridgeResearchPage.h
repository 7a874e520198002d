#pragma once

#include "ai/ResearchPageContext.h"

#include <QPointer>

namespace lirn {

class StoreContext;
class TldrawCanvasBridge;

/// The canvas bridge as research sees it: the shown board and its cards, the page's research
/// context script, the research board in the workspace store, the page's researchResult and
/// applyAIGeneration, the result mix and what was heard. Holds both weakly: once the bridge is
/// gone the page shows no board, so a running session ends as abandoned.
class BridgeResearchPage : public ResearchPageContext {
public:
    /// Also fills the bridge's history slots from workspace (connectHistory).
    BridgeResearchPage(TldrawCanvasBridge &bridge, StoreContext &workspace);

    std::optional<QUuid> currentBoardID() const override;
    QCoro::Task<std::optional<QString>> evaluateScript(QString script) override;
    std::optional<QUuid> researchBoardID() const override;
    StoreContext *researchStore() const override;
    void sendResearchResult(const QJsonObject &payload) override;
    CurateEntityMix resultMix() const override;
    QCoro::Task<QList<WebCanvasManifestItem>> manifest() override;
    void applyAIGeneration(const QJsonObject &payload) override;
    QStringList heardShapeIDs(const QUuid &boardID) const override;
    void showResearchLibrary() override;

    /// Fills the bridge's history slots (researchHistoryRows, sharedResearchSources) from the
    /// research histories of the workspace store.
    static void connectHistory(TldrawCanvasBridge &bridge, StoreContext &workspace);

private:
    QPointer<TldrawCanvasBridge> m_bridge;
    QPointer<StoreContext> m_workspace;
};

} // namespace lirn
