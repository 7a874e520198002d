/*
 * Serves research by forwarding its requests to the canvas bridge and by lending out the workspace
 * store while there is a research board. Both are held weakly and tested on use, so a call after
 * the bridge is gone returns an empty answer or does nothing. Construction also installs two
 * callbacks on the bridge, which read the histories from the store without going through this
 * object.
 */
#include "canvas/BridgeResearchPage.h"

#include "ai/ResearchHistory.h"
#include "canvas/TldrawCanvasBridge.h"
#include "store/StoreContext.h"

namespace lirn {

BridgeResearchPage::BridgeResearchPage(TldrawCanvasBridge &bridge, StoreContext &workspace)
    : m_bridge(&bridge), m_workspace(&workspace) {
    // The research library the page asks for reads the same histories the sessions write.
    connectHistory(bridge, workspace);
}

std::optional<QUuid> BridgeResearchPage::currentBoardID() const {
    return m_bridge ? m_bridge->currentBoardID() : std::nullopt;
}

QCoro::Task<std::optional<QString>> BridgeResearchPage::evaluateScript(QString script) {
    const QString text = script;
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    if (!bridge)
        co_return std::nullopt;
    auto evaluation = bridge->evaluateScript(text);
    const JavaScriptResult result = co_await evaluation;
    // A failed script and one that returns something other than a string are answered alike, with
    // nothing; an empty string still counts as an answer.
    if (result.failed || result.value.typeId() != QMetaType::QString)
        co_return std::nullopt;
    std::optional<QString> answer = result.value.toString();
    co_return answer;
}

std::optional<QUuid> BridgeResearchPage::researchBoardID() const {
    return m_bridge ? m_bridge->researchBoardID() : std::nullopt;
}

StoreContext *BridgeResearchPage::researchStore() const {
    // Null means either no research board or a workspace already destroyed, so callers must test
    // the pointer.
    return researchBoardID() ? m_workspace.data() : nullptr;
}

void BridgeResearchPage::sendResearchResult(const QJsonObject &payload) {
    if (m_bridge)
        m_bridge->sendResearchResult(payload);
}

CurateEntityMix BridgeResearchPage::resultMix() const {
    return m_bridge ? m_bridge->resultMix() : CurateEntityMix::mixed;
}

QCoro::Task<QList<WebCanvasManifestItem>> BridgeResearchPage::manifest() {
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    if (!bridge)
        co_return QList<WebCanvasManifestItem>();
    QCoro::Task<QList<WebCanvasManifestItem>> listing = bridge->manifest();
    QList<WebCanvasManifestItem> items = co_await listing;
    co_return items;
}

void BridgeResearchPage::applyAIGeneration(const QJsonObject &payload) {
    if (m_bridge)
        m_bridge->applyAIGeneration(payload);
}

QStringList BridgeResearchPage::heardShapeIDs(const QUuid &boardID) const {
    return m_bridge ? m_bridge->heardShapeIDs(boardID) : QStringList();
}

void BridgeResearchPage::showResearchLibrary() {
    if (m_bridge)
        m_bridge->showResearchLibrary();
}

void BridgeResearchPage::connectHistory(TldrawCanvasBridge &bridge, StoreContext &workspace) {
    // The callbacks are kept by the bridge and can outlast this call's references, so they capture
    // weak pointers and no page object.
    QPointer<TldrawCanvasBridge> weakBridge(&bridge);
    QPointer<StoreContext> store(&workspace);
    const auto rows = [weakBridge, store](bool shared) {
        TldrawCanvasBridge::ResearchRows result;
        // The board is asked for at each call, so the rows follow the current research board.
        // Without a board or store the result carries no error.
        const std::optional<QUuid> board = weakBridge ? weakBridge->researchBoardID() : std::nullopt;
        if (!board || !store)
            return result;
        auto built =
            shared ? ResearchHistory::sharedSources(*store, *board) : ResearchHistory::rows(*store, *board);
        // A failure travels as a message, which keeps it apart from a history that is merely
        // empty.
        if (built)
            result.rows = built.value();
        else
            result.error = built.error().message();
        return result;
    };
    // One lambda fills both slots: false reads the board's own rows, true the shared sources.
    bridge.researchHistoryRows = [rows] { return rows(false); };
    bridge.sharedResearchSources = [rows] { return rows(true); };
}

} // namespace lirn
