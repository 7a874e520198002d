// Board tabs: opening, selecting, closing, reopening, moving, persisting and restoring them,
// and showing the selected board on the canvas.

#include "canvas/CanvasTask.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "core/Detach.h"
#include "core/IDText.h"
#include "core/StateKeys.h"
#include "music/MusicService.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/BoardContent.h"
#include "ui/window/ContentView.h"
#include "ui/window/ContentViewWidgets.h"
#include "ui/window/WindowMotions.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

namespace lirn {

void ContentView::openBoard(const CanvasBoard &board) {
    m_recentlyClosed.removeAll(board.id);
    if (!m_openBoardIDs.contains(board.id)) {
        m_openBoardIDs.append(board.id);
        persistOpenTabs();
    }
    m_showRightDrawer = false;
    setSelectedBoardID(board.id);
    if (!m_isShowingHome) {
        refresh();
        return;
    }
    refresh();
    withAnimation(windowmotion::homeArea(), [this] {
        m_isShowingHome = false;
        refresh();
    });
}

void ContentView::closeTab(const CanvasBoard &board) {
    if (m_closingTabs.contains(board.id))
        return;
    m_closingTabs.insert(board.id);
    detach(runCloseTab(board.id));
}

QCoro::Task<void> ContentView::runCloseTab(QUuid boardID) {
    QPointer<ContentView> self(this);
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    const QUuid id = boardID;
    ++m_switching;
    auto finish = [self, id] {
        if (!self)
            return;
        self->m_closingTabs.remove(id);
        --self->m_switching;
        self->refresh();
        emit self->boardSwitchFinished();
    };

    // 1. What the page still holds for this board is stored first; so is what failed before.
    if (bridge && bridge->currentBoardID() == id) {
        const bool stored = co_await bridge->takePendingSnapshot();
        if (!self)
            co_return;
        if (!stored) {
            if (m_musicService)
                m_musicService->setLastError(saveFailureText());
            finish();
            co_return;
        }
    }
    if (m_unsavedBoards.contains(id) && !retryUnsavedBoards()) {
        if (m_musicService)
            m_musicService->setLastError(saveFailureText());
        finish();
        co_return;
    }

    // 2. A draft may be discarded only when the page allows it.
    const QString key = statekeys::draft(id);
    std::optional<QString> draftName;
    if (m_env.defaults && m_env.defaults->contains(key))
        draftName = m_env.defaults->string(key);
    bool pageAllows = false;
    if (draftName) {
        pageAllows = bridge ? co_await bridge->canDiscardDraft(id) : true;
        if (!self)
            co_return;
    }

    // 3. The tab or the board may have gone while we waited.
    const std::optional<CanvasBoard> board = boardWithID(id);
    if (!m_openBoardIDs.contains(id) || !board) {
        finish();
        co_return;
    }

    // 4. An untouched draft that nothing works on is deleted rather than kept.
    const bool researching = m_researchService && m_researchService->boardsWithActiveJobs().contains(id);
    const bool mapping = m_embeddingService && m_embeddingService->activeBoardID() == id;
    if (draftName && pageAllows && !researching && !mapping && m_env.modelContext &&
        isBoardUntouched(*m_env.modelContext, *board, *draftName)) {
        deleteBoard(*board);
        finish();
        co_return;
    }

    // 5. A normal close; the tab's place is kept for reopening.
    m_recentlyClosed.append(id);
    const qsizetype place = m_openBoardIDs.indexOf(id);
    m_closedTabPlaces.insert(
        id, ClosedTabPlace{place > 0 ? std::optional<QUuid>(m_openBoardIDs.at(place - 1)) : std::nullopt,
                           int(place)});
    if (m_env.defaults)
        m_env.defaults->remove(key);
    removeTab(id);
    finish();
}

void ContentView::closeSelectedTab() {
    if (m_isShowingHome)
        return;
    if (std::optional<CanvasBoard> board = selectedBoard())
        closeTab(*board);
}

void ContentView::reopenClosedTab() {
    while (!m_recentlyClosed.isEmpty()) {
        const QUuid id = m_recentlyClosed.takeLast();
        const ClosedTabPlace place = m_closedTabPlaces.take(id);
        if (std::optional<CanvasBoard> board = boardWithID(id)) {
            // Back where it stood: after the tab it followed when that is still open, else at
            // its old index (or the end, when fewer tabs are open now).
            if (!m_openBoardIDs.contains(id)) {
                const qsizetype after = place.after ? m_openBoardIDs.indexOf(*place.after) : -1;
                const qsizetype at =
                    after >= 0 ? after + 1 : std::clamp<qsizetype>(place.index, 0, m_openBoardIDs.size());
                m_openBoardIDs.insert(at, id);
                persistOpenTabs();
            }
            openBoard(*board);
            return;
        }
    }
    refresh();
}

void ContentView::selectAdjacentTab(int step) {
    const qsizetype count = m_openBoardIDs.size();
    if (count == 0 || step == 0)
        return;
    const qsizetype at =
        m_isShowingHome || !m_selectedBoardID ? -1 : m_openBoardIDs.indexOf(*m_selectedBoardID);
    const qsizetype next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
    if (std::optional<CanvasBoard> board = boardWithID(m_openBoardIDs.at(next)))
        openBoard(*board);
}

void ContentView::removeTab(const QUuid &boardID) {
    const qsizetype index = m_openBoardIDs.indexOf(boardID);
    if (index < 0)
        return;
    m_openBoardIDs.removeAt(index);
    persistOpenTabs();
    if (m_selectedBoardID != boardID) {
        refresh();
        return;
    }
    if (!m_openBoardIDs.isEmpty()) {
        setSelectedBoardID(m_openBoardIDs.at(std::min(index, m_openBoardIDs.size() - 1)));
    } else {
        setSelectedBoardID(std::nullopt);
        if (m_env.defaults)
            m_env.defaults->setValue(windowkeys::lastBoardID, QString());
        if (m_bridge)
            m_bridge->forgetBoard(boardID);
        m_isShowingHome = true;
    }
    refresh();
}

void ContentView::moveTab(const QUuid &boardID, int toIndex) {
    const qsizetype from = m_openBoardIDs.indexOf(boardID);
    if (from < 0 || toIndex < 0 || toIndex >= m_openBoardIDs.size() || from == toIndex)
        return;
    m_openBoardIDs.move(from, toIndex);
    persistOpenTabs();
    refresh();
}

void ContentView::persistOpenTabs() {
    if (!m_env.defaults)
        return;
    QStringList texts;
    for (const QUuid &id : m_openBoardIDs)
        texts.append(idText(id));
    m_env.defaults->setValue(windowkeys::openBoardIDs, texts.join(QLatin1Char(',')));
}

void ContentView::restoreTabs() {
    const QUuid last = QUuid::fromString(lastBoardIDString());
    const std::optional<QUuid> lastID = last.isNull() ? std::nullopt : std::optional<QUuid>(last);
    QSet<QUuid> existing;
    for (const CanvasBoard &board : m_boards)
        existing.insert(board.id);

    QList<QUuid> tabs;
    if (const std::optional<QString> raw = openBoardIDsRaw()) {
        for (const QString &piece : raw->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QUuid id = QUuid::fromString(piece);
            if (!id.isNull() && existing.contains(id) && !tabs.contains(id))
                tabs.append(id);
        }
    } else if (lastID && existing.contains(*lastID)) {
        tabs.append(*lastID);
    } else if (!m_boards.isEmpty()) {
        tabs.append(m_boards.first().id);
    }
    m_openBoardIDs = tabs;

    std::optional<QUuid> selection;
    if (lastID && tabs.contains(*lastID))
        selection = lastID;
    else if (!tabs.isEmpty())
        selection = tabs.first();
    setSelectedBoardID(selection);
    persistOpenTabs();
    refresh();
}

void ContentView::rememberSelectedBoard(std::optional<QUuid> id) {
    if (id && m_env.defaults)
        m_env.defaults->setValue(windowkeys::lastBoardID, idText(*id));
}

void ContentView::ensureCanvas() {
    if (m_canvas || !m_bridge)
        return;
    m_canvas = new TldrawCanvasView(m_bridge, m_env.artwork, nullptr, m_env.resourceRoot);
    m_widgets->placeCanvas(m_canvas);
}

QCoro::Task<void> ContentView::showSelectedBoard() {
    // One switch at a time: a quick second switch waits for the first, so the page's pending
    // document of every board it leaves is pulled and stored under that board.
    QPointer<ContentView> self(this);
    std::shared_ptr<CanvasTask> previous = m_switchChain;
    auto mine = std::make_shared<CanvasTask>();
    m_switchChain = mine;
    ++m_switching;
    if (previous && !previous->isFinished())
        co_await qCoro(previous.get(), &CanvasTask::finished);
    if (!self) {
        mine->markFinished();
        co_return;
    }
    if (mine->isCancelled()) {
        --m_switching;
        mine->markFinished();
        co_return;
    }

    const std::optional<CanvasBoard> target = selectedBoard();
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    if (bridge && m_canvasBoardID && (!target || target->id != *m_canvasBoardID) &&
        bridge->currentBoardID() == m_canvasBoardID) {
        // A failure to store it is shown by the snapshot handler and kept to retry; the
        // document stays on the in-memory board, so coming back shows it.
        const bool stored = co_await bridge->takePendingSnapshot();
        Q_UNUSED(stored);
        if (!self) {
            mine->markFinished();
            co_return;
        }
    }
    if (mine->isCancelled()) {
        --m_switching;
        mine->markFinished();
        co_return;
    }

    // The selection may have moved on while we waited: show what is selected now.
    if (const std::optional<CanvasBoard> now = selectedBoard()) {
        ensureCanvas();
        m_canvasBoardID = now->id;
        if (m_canvas)
            m_canvas->setBoard(*now);
    }
    --m_switching;
    mine->markFinished();
    refresh();
    emit boardSwitchFinished();
}

} // namespace lirn
