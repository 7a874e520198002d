// The tabs and the boards as the view shows them: opening a board leaves the home for it, the
// canvas follows the selected board, and what the tabs and the boards could not do is said.

#include "canvas/host/TldrawCanvasView.h"
#include "core/IDText.h"
#include "music/MusicService.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"
#include "ui/window/ContentViewWidgets.h"
#include "ui/window/TabStrip.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowMotions.h"

namespace lirn {

void ContentView::connectBoards() {
    auto redraw = [this] { refresh(); };
    connect(m_saving.get(), &BoardSaving::changed, this, redraw);
    connect(m_tabs.get(), &BoardTabs::changed, this, redraw);
    // Store failures are said on the window's error line, which the music service holds.
    auto say = [this](const QString &text) {
        if (m_musicService)
            m_musicService->setLastError(text);
    };
    connect(m_saving.get(), &BoardSaving::failed, this, say);
    connect(m_tabs.get(), &BoardTabs::failed, this, say);
    connect(m_saving.get(), &BoardSaving::recovered, this, [this] {
        if (m_musicService && m_musicService->lastError() == BoardSaving::saveFailureText())
            m_musicService->setLastError(std::nullopt);
    });
    connect(m_saving.get(), &BoardSaving::documentReplaced, this, [this](const CanvasBoard &board) {
        if (m_canvas && m_tabs->canvasBoardID() == board.id)
            m_canvas->setBoard(board);
    });
    connect(m_tabs.get(), &BoardTabs::showBoard, this, [this](const CanvasBoard &board) {
        ensureCanvas();
        if (m_canvas)
            m_canvas->setBoard(board);
    });
    connect(m_tabs.get(), &BoardTabs::allClosed, this, [this] { m_isShowingHome = true; });
    connect(m_tabs.get(), &BoardTabs::switchFinished, this, &ContentView::boardSwitchFinished);
}

void ContentView::openBoard(const CanvasBoard &board) {
    // A tab that joins the row is shown: at the end of a row wider than the window it would
    // be out of sight, and with it the board the window now shows. Tabs already in the row
    // stay where the user left the strip.
    const bool joinsTheRow = !m_tabs->openBoardIDs().contains(board.id);
    m_showRightDrawer = false;
    m_tabs->open(board.id);
    refresh();
    if (joinsTheRow)
        revealBoardTab(board.id);
    if (!m_isShowingHome)
        return;
    withAnimation(windowmotion::homeArea(), [this] {
        m_isShowingHome = false;
        refresh();
    });
}

void ContentView::createBoard() {
    openBoard(m_saving->createDraft());
}

void ContentView::closeSelectedTab() {
    if (m_isShowingHome)
        return;
    if (std::optional<CanvasBoard> board = selectedBoard())
        m_tabs->close(*board);
}

void ContentView::reopenClosedTab() {
    if (std::optional<CanvasBoard> board = m_tabs->takeReopened()) {
        // Back in its old place, which may be off the strip.
        openBoard(*board);
        revealBoardTab(board->id);
    } else
        refresh();
}

void ContentView::selectAdjacentTab(int step) {
    if (std::optional<CanvasBoard> board = m_tabs->adjacent(step, m_isShowingHome)) {
        openBoard(*board);
        revealBoardTab(board->id);
    }
}

void ContentView::revealBoardTab(const QUuid &boardID) {
    if (m_widgets)
        m_widgets->tabBar()->tabStrip()->revealTab(idText(boardID));
}

void ContentView::ensureCanvas() {
    if (m_canvas || !m_bridge)
        return;
    m_canvas = new TldrawCanvasView(m_bridge, m_env.artwork, nullptr, m_env.resourceRoot);
    m_canvas->setEnabled(isBoardShowing());
    m_widgets->placeCanvas(m_canvas);
}

} // namespace lirn
