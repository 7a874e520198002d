// Research launches: the page's research requests routed to the research service (which
// registers each job itself), the drawer's research tab and the map requests.

#include "canvas/TldrawCanvasBridge.h"
#include "music/MusicService.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"
#include "ui/window/WindowMotions.h"

#include <QPointer>

namespace lirn {

void ContentView::requestAIAction(const QString &action, const QList<WebCanvasCard> &cards,
                                  const std::optional<QString> &edgeID, std::optional<CurateEntityMix> mix) {
    static const QStringList canvasActions = {QStringLiteral("legacy"),  QStringLiteral("roots"),
                                              QStringLiteral("credits"), QStringLiteral("missing"),
                                              QStringLiteral("guide"),   QStringLiteral("liner"),
                                              QStringLiteral("archive")};
    if (canvasActions.contains(action)) {
        if (m_researchService) {
            QCoro::Task<void> run = m_researchService->runCanvasAction(
                action, cards, mix, m_bridge, m_musicService, m_env.workspace, m_knowledge);
            Q_UNUSED(run);
        }
    } else if (action == QStringLiteral("researchInfluences") && !cards.isEmpty()) {
        startInfluenceResearch(cards.first(), mix);
    } else if ((action == QStringLiteral("attachCluster") || action == QStringLiteral("attachKeySongs")) &&
               !cards.isEmpty()) {
        if (m_researchService) {
            QCoro::Task<void> run = m_researchService->attachKeyWorks(
                cards.first(), action == QStringLiteral("attachKeySongs"), m_bridge, m_musicService);
            Q_UNUSED(run);
        }
    } else if (action == QStringLiteral("findSimilar") && !cards.isEmpty()) {
        if (m_embeddingService) {
            QCoro::Task<void> run =
                m_embeddingService->findSimilar(cards.first(), 6, mix, m_bridge, m_musicService, m_knowledge);
            Q_UNUSED(run);
        }
    } else if (action == QStringLiteral("bridge") && cards.size() == 2) {
        startBridgeResearch(cards.at(0), cards.at(1), edgeID);
    }
}

void ContentView::startInfluenceResearch(const WebCanvasCard &card, std::optional<CurateEntityMix> mix) {
    // The service derives the subject and the research target, and starts nothing for a blank one.
    if (!m_researchService)
        return;
    QCoro::Task<void> run =
        m_researchService->researchInfluences(card, 2, mix, false, m_bridge, m_musicService, m_knowledge);
    Q_UNUSED(run);
}

void ContentView::startBridgeResearch(const WebCanvasCard &a, const WebCanvasCard &b,
                                      const std::optional<QString> &edgeID) {
    if (!m_researchService)
        return;
    QCoro::Task<void> run = m_researchService->researchBridge(a, b, 3, edgeID, m_bridge, m_musicService);
    Q_UNUSED(run);
}

void ContentView::startCuration(const QString &prompt, bool scene, CurateEntityMix mix) {
    if (prompt.trimmed().isEmpty() || !m_researchService)
        return;
    QCoro::Task<void> run = m_researchService->curateBoard(
        prompt.trimmed(), scene, mix, CurateCountOption::automatic, m_bridge, m_musicService);
    Q_UNUSED(run);
}

void ContentView::curateFromSearch(const QString &prompt) {
    if (const std::optional<QUuid> board = m_tabs->selectedBoardID())
        m_saving->renameDraftFromPrompt(*board, prompt);
    const CurateEntityMix mix = m_bridge ? m_bridge->resultMix() : CurateEntityMix::mixed;
    startCuration(prompt, false, mix);
}

void ContentView::promptAIPopulate(const QString &prompt) {
    if (prompt.isEmpty()) {
        m_showRightDrawer = true;
        setRightDrawerTab(RightPanelTab::ai);
        refresh();
        return;
    }
    if (const std::optional<QUuid> board = m_tabs->selectedBoardID())
        m_saving->renameDraftFromPrompt(*board, prompt);
    const QString scenePrompt =
        QStringLiteral("Research the music scene: ") + prompt +
        QStringLiteral(". Group by roots, defining recordings, collaborators and legacy. "
                       "Include dates and places.");
    const CurateEntityMix mix = m_bridge ? m_bridge->resultMix() : CurateEntityMix::mixed;
    startCuration(scenePrompt, true, mix);
}

void ContentView::researchPreview() {
    if (rightDrawerTab() == RightPanelTab::ai && m_showRightDrawer) {
        m_showRightDrawer = false;
        refresh();
    }
}

void ContentView::openAIPanel() {
    withAnimation(windowmotion::rightDrawer(), [this] { openRightDrawer(RightPanelTab::ai); });
}

QCoro::Task<void> ContentView::mapRequest(TldrawCanvasBridge::MapRequest request) {
    const TldrawCanvasBridge::MapRequest copy = request;
    if (!m_embeddingService)
        co_return;
    QCoro::Task<void> answer =
        m_embeddingService->handleMapRequest(copy, m_bridge, m_musicService, m_knowledge, m_env.workspace);
    co_await answer;
}

} // namespace lirn
