/*
 * Keeps the ordered ids of the open boards and the selected one, stores both in the defaults, and
 * runs closing and switching as coroutines that wait for the page. A new selection goes through
 * select(), which starts showSelectedBoard(); that pulls the pending document of the board being
 * left before it shows the next. m_switching counts the closes and switches under way. Boards are
 * looked up in BoardSaving by id, so an id may outlive its board. The tabs may be destroyed during
 * a wait, so the coroutines check a QPointer before they touch members again.
 */
#include "ui/window/BoardTabs.h"

#include "canvas/CanvasTask.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/Defaults.h"
#include "core/Detach.h"
#include "core/IDText.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace lirn {

BoardTabs::BoardTabs(BoardSaving *boards, Defaults *defaults, TldrawCanvasBridge *bridge,
                     std::function<QSet<QUuid>()> busyBoards, QObject *parent)
    : QObject(parent), m_boards(boards), m_defaults(defaults), m_bridge(bridge),
      m_busyBoards(std::move(busyBoards)) {
    // runClose() relies on this connection: when it deletes an untouched draft it does not remove
    // the tab itself.
    connect(m_boards, &BoardSaving::boardDeleted, this, &BoardTabs::forgetBoard);
}

BoardTabs::~BoardTabs() {
    if (m_switchChain)
        m_switchChain->cancel();
}

std::optional<CanvasBoard> BoardTabs::selectedBoard() const {
    if (!m_selectedBoardID)
        return std::nullopt;
    return m_boards->boardWithID(*m_selectedBoardID);
}

// Ids whose board no longer exists are skipped, so the result can be shorter than m_openBoardIDs.
QList<CanvasBoard> BoardTabs::openBoards() const {
    QList<CanvasBoard> open;
    for (const QUuid &id : m_openBoardIDs)
        if (std::optional<CanvasBoard> board = m_boards->boardWithID(id))
            open.append(*board);
    return open;
}

void BoardTabs::open(const QUuid &boardID) {
    // A board opened again by other means must not come up a second time through takeReopened().
    m_recentlyClosed.removeAll(boardID);
    if (!m_openBoardIDs.contains(boardID)) {
        m_openBoardIDs.append(boardID);
        persist();
    }
    select(boardID);
    emit changed();
}

void BoardTabs::close(const CanvasBoard &board) {
    // A close can wait on the page for a while; a second request for the same tab in that time is
    // dropped.
    if (m_closingTabs.contains(board.id))
        return;
    m_closingTabs.insert(board.id);
    detach(runClose(board.id));
}

// The id is taken by value because the coroutine outlives the caller's reference.
QCoro::Task<void> BoardTabs::runClose(QUuid boardID) {
    QPointer<BoardTabs> self(this);
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    const QUuid id = boardID;
    ++m_switching;
    // Has to run on each way out while the tabs exist, or the board could not be closed again and
    // m_switching would stay raised.
    auto finish = [self, id] {
        if (!self)
            return;
        self->m_closingTabs.remove(id);
        --self->m_switching;
        emit self->changed();
        emit self->switchFinished();
    };

    // 1. What the page still holds for this board is stored first; so is what failed before.
    if (bridge && bridge->currentBoardID() == id) {
        const bool stored = co_await bridge->takePendingSnapshot();
        if (!self)
            co_return;
        if (!stored) {
            emit failed(BoardSaving::saveFailureText());
            finish();
            co_return;
        }
    }
    // The tab stays open when the retry fails, so a document held only in memory keeps its place
    // in the strip.
    if (m_boards->unsavedBoardIDs().contains(id) && !m_boards->retryUnsavedBoards()) {
        emit failed(BoardSaving::saveFailureText());
        finish();
        co_return;
    }

    // 2. A draft may be discarded only when the page allows it.
    const std::optional<QString> draftName = m_boards->draftName(id);
    bool pageAllows = false;
    if (draftName) {
        // Without a page there is nobody to object, so the draft may go.
        pageAllows = bridge ? co_await bridge->canDiscardDraft(id) : true;
        if (!self)
            co_return;
    }

    // 3. The tab or the board may have gone while we waited.
    const std::optional<CanvasBoard> board = m_boards->boardWithID(id);
    if (!m_openBoardIDs.contains(id) || !board) {
        finish();
        co_return;
    }

    // 4. An untouched draft that nothing works on is deleted rather than kept.
    const bool busy = m_busyBoards && m_busyBoards().contains(id);
    if (draftName && pageAllows && !busy && m_boards->isUntouchedDraft(*board, *draftName)) {
        m_boards->deleteBoard(*board);
        finish();
        co_return;
    }

    // 5. A normal close; the tab's place is kept for reopening.
    m_recentlyClosed.append(id);
    const qsizetype place = m_openBoardIDs.indexOf(id);
    m_closedTabPlaces.insert(
        id, ClosedTabPlace{place > 0 ? std::optional<QUuid>(m_openBoardIDs.at(place - 1)) : std::nullopt,
                           int(place)});
    m_boards->forgetDraft(id);
    remove(id);
    finish();
}

bool BoardTabs::canReopen() const {
    return std::any_of(m_recentlyClosed.cbegin(), m_recentlyClosed.cend(),
                       [this](const QUuid &id) { return m_boards->boardWithID(id).has_value(); });
}

// Takes the last closed board first and drops ids whose board is gone. It only puts the tab back:
// selecting the board and announcing the change are left to the caller.
std::optional<CanvasBoard> BoardTabs::takeReopened() {
    while (!m_recentlyClosed.isEmpty()) {
        const QUuid id = m_recentlyClosed.takeLast();
        const ClosedTabPlace place = m_closedTabPlaces.take(id);
        if (std::optional<CanvasBoard> board = m_boards->boardWithID(id)) {
            if (!m_openBoardIDs.contains(id)) {
                // The old left neighbour wins, wherever it is now: B, closed after A, goes to
                // index 2 in C, A. If that neighbour is not open, the old index is used, limited
                // to the list: index 2 with one tab left becomes 1, the end.
                const qsizetype after = place.after ? m_openBoardIDs.indexOf(*place.after) : -1;
                const qsizetype at =
                    after >= 0 ? after + 1 : std::clamp<qsizetype>(place.index, 0, m_openBoardIDs.size());
                m_openBoardIDs.insert(at, id);
                persist();
            }
            return board;
        }
    }
    return std::nullopt;
}

std::optional<CanvasBoard> BoardTabs::adjacent(int step, bool fromHome) const {
    const qsizetype count = m_openBoardIDs.size();
    if (count == 0 || step == 0)
        return std::nullopt;
    const qsizetype at = fromHome || !m_selectedBoardID ? -1 : m_openBoardIDs.indexOf(*m_selectedBoardID);
    // With no current tab, a step forward starts at the first and a step back at the last.
    // Otherwise it wraps; adding count keeps the remainder from being negative: from 0 by -1 among
    // 3 tabs gives (-1 + 3) % 3 = 2.
    const qsizetype next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
    return m_boards->boardWithID(m_openBoardIDs.at(next));
}

void BoardTabs::remove(const QUuid &boardID) {
    const qsizetype index = m_openBoardIDs.indexOf(boardID);
    if (index < 0)
        return;
    m_openBoardIDs.removeAt(index);
    persist();
    if (m_selectedBoardID != boardID) {
        emit changed();
        return;
    }
    if (!m_openBoardIDs.isEmpty()) {
        // After the removal the same index is the right neighbour. Of A, B, C, closing B (1)
        // selects C; closing C (2) is limited to 1 and selects B.
        select(m_openBoardIDs.at(std::min(index, m_openBoardIDs.size() - 1)));
    } else {
        select(std::nullopt);
        // select() writes this key only for a real board, so an empty selection has to clear it
        // here.
        if (m_defaults)
            m_defaults->setValue(windowkeys::lastBoardID, QString());
        if (m_bridge)
            m_bridge->forgetBoard(boardID);
        emit allClosed();
    }
    emit changed();
}

void BoardTabs::move(const QUuid &boardID, int toIndex) {
    const qsizetype from = m_openBoardIDs.indexOf(boardID);
    if (from < 0 || toIndex < 0 || toIndex >= m_openBoardIDs.size() || from == toIndex)
        return;
    m_openBoardIDs.move(from, toIndex);
    persist();
    emit changed();
}

// m_canvasBoardID is reset before remove(), whose switch would otherwise try to pull a pending
// document for the deleted board.
void BoardTabs::forgetBoard(const QUuid &boardID) {
    if (m_canvasBoardID == boardID)
        m_canvasBoardID.reset();
    m_recentlyClosed.removeAll(boardID);
    remove(boardID);
}

void BoardTabs::persist() {
    if (!m_defaults)
        return;
    QStringList texts;
    for (const QUuid &id : m_openBoardIDs)
        texts.append(idText(id));
    m_defaults->setValue(windowkeys::openBoardIDs, texts.join(QLatin1Char(',')));
}

// The boards must be loaded before this runs: ids not found among them are dropped, and the
// shortened list is written back at the end.
void BoardTabs::restore() {
    const QUuid last =
        QUuid::fromString(m_defaults ? m_defaults->string(windowkeys::lastBoardID) : QString());
    const std::optional<QUuid> lastID = last.isNull() ? std::nullopt : std::optional<QUuid>(last);
    QSet<QUuid> existing;
    for (const CanvasBoard &board : m_boards->boards())
        existing.insert(board.id);

    QList<QUuid> tabs;
    // Once the key exists its list counts even when no tab comes out of it. Only without the key
    // does the last board, or else the oldest, get a tab.
    if (m_defaults && m_defaults->contains(windowkeys::openBoardIDs)) {
        const QString raw = m_defaults->string(windowkeys::openBoardIDs);
        for (const QString &piece : raw.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QUuid id = QUuid::fromString(piece);
            if (!id.isNull() && existing.contains(id) && !tabs.contains(id))
                tabs.append(id);
        }
    } else if (lastID && existing.contains(*lastID)) {
        tabs.append(*lastID);
    } else if (!m_boards->boards().isEmpty()) {
        tabs.append(m_boards->boards().first().id);
    }
    m_openBoardIDs = tabs;

    std::optional<QUuid> selection;
    if (lastID && tabs.contains(*lastID))
        selection = lastID;
    else if (!tabs.isEmpty())
        selection = tabs.first();
    select(selection);
    persist();
    emit changed();
}

void BoardTabs::select(std::optional<QUuid> id) {
    if (m_selectedBoardID == id)
        return;
    // Set before the coroutine starts, since it reads the selection from here and not from an
    // argument.
    m_selectedBoardID = id;
    if (id && m_defaults)
        m_defaults->setValue(windowkeys::lastBoardID, idText(*id));
    detach(showSelectedBoard());
}

QCoro::Task<void> BoardTabs::showSelectedBoard() {
    // One switch at a time: a quick second switch waits for the first, so the page's pending
    // document of every board it leaves is pulled and stored under that board.
    QPointer<BoardTabs> self(this);
    // Each switch takes its place in the queue before its first wait, so later ones line up behind
    // it in order.
    std::shared_ptr<CanvasTask> previous = m_switchChain;
    auto mine = std::make_shared<CanvasTask>();
    m_switchChain = mine;
    ++m_switching;
    // After each wait: the tabs may be gone, or the switch cancelled; either ends it here.
    const auto stopped = [&self, &mine, this] {
        if (!self) {
            // Marked finished even when it ends early, or the switch queued behind it would wait
            // forever.
            mine->markFinished();
            return true;
        }
        if (!mine->isCancelled())
            return false;
        --m_switching;
        mine->markFinished();
        return true;
    };
    // A finished task will not signal again, so waiting for it would never end.
    if (previous && !previous->isFinished())
        co_await qCoro(previous.get(), &CanvasTask::finished);
    if (stopped())
        co_return;

    const std::optional<CanvasBoard> target = selectedBoard();
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    // Pulls only when another board is to be shown and the page still holds the one shown last.
    if (bridge && m_canvasBoardID && (!target || target->id != *m_canvasBoardID) &&
        bridge->currentBoardID() == m_canvasBoardID) {
        // A failure to store it is shown by the snapshot handler and kept to retry; the
        // document stays on the in-memory board, so coming back shows it.
        const bool stored = co_await bridge->takePendingSnapshot();
        Q_UNUSED(stored);
    }
    if (stopped())
        co_return;

    // The selection may have moved on while we waited: show what is selected now.
    if (const std::optional<CanvasBoard> now = selectedBoard()) {
        m_canvasBoardID = now->id;
        emit showBoard(*now);
    }
    --m_switching;
    mine->markFinished();
    emit changed();
    emit switchFinished();
}

} // namespace lirn
