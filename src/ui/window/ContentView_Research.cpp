// Research launches: the page's research requests handed to the research service (which picks
// the flow and registers each job itself), the drawer's research tab and the map requests.

#include "canvas/TldrawCanvasBridge.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"
#include "ui/window/WindowMotions.h"

#include <QPointer>

namespace lirn {

// Packs the page's arguments into a request. The prompt is left at its default, since these
// actions work from cards or an edge.
void ContentView::requestAIAction(ResearchAction action, const QList<WebCanvasCard> &cards,
                                  const std::optional<QString> &edgeID, std::optional<CurateEntityMix> mix) {
    ResearchRequest request;
    request.action = action;
    request.cards = cards;
    request.edgeID = edgeID;
    request.mix = mix;
    runResearch(request);
}

// The research launches in these methods all end here. The run is detached, so callers return at
// once and get no result back; without a research service the request is dropped.
void ContentView::runResearch(const ResearchRequest &request) {
    if (m_researchService)
        detach(m_researchService->run(request));
}

// Also the last step of placeItemOnBoard, which passes the card it found and no mix.
void ContentView::startInfluenceResearch(const WebCanvasCard &card, std::optional<CurateEntityMix> mix) {
    requestAIAction(ResearchAction::influences, {card}, std::nullopt, mix);
}

// A draft board takes its name from the prompt before the research starts. With no board selected
// only the renaming is skipped.
void ContentView::curateFromSearch(const QString &prompt) {
    if (const std::optional<QUuid> board = m_tabs->selectedBoardID())
        m_saving->renameDraftFromPrompt(*board, prompt);
    ResearchRequest request;
    request.action = ResearchAction::curate;
    request.prompt = prompt;
    runResearch(request);
}

void ContentView::promptAIPopulate(const QString &prompt) {
    // Without a prompt there is nothing to run, so the research tab of the drawer is opened
    // instead and no board is renamed.
    if (prompt.isEmpty()) {
        m_showRightDrawer = true;
        setRightDrawerTab(RightPanelTab::ai);
        refresh();
        return;
    }
    if (const std::optional<QUuid> board = m_tabs->selectedBoardID())
        m_saving->renameDraftFromPrompt(*board, prompt);
    ResearchRequest request;
    request.action = ResearchAction::scene;
    request.prompt = prompt;
    runResearch(request);
}

void ContentView::researchPreview() {
    // Closes the drawer only when it is open on the research tab; another tab the user has open
    // stays.
    if (rightDrawerTab() == RightPanelTab::ai && m_showRightDrawer) {
        m_showRightDrawer = false;
        refresh();
    }
}

void ContentView::openAIPanel() {
    withAnimation(windowmotion::rightDrawer(), [this] { openRightDrawer(RightPanelTab::ai); });
}

QCoro::Task<void> ContentView::mapRequest(MapRequest request) {
    // The copy lives in the coroutine's frame until the awaited task ends, so the service can
    // refer to it across its own suspensions.
    const MapRequest copy = request;
    if (!m_embeddingService)
        co_return;
    QCoro::Task<void> answer = m_embeddingService->handleMapRequest(copy);
    co_await answer;
}

} // namespace lirn
