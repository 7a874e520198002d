// Board lifecycle: creating boards, storing what the page reports, naming drafts, renaming
// and deleting boards, and the failed saves that wait to be tried again.

#include "canvas/ListeningStore.h"
#include "canvas/host/TldrawCanvasView.h"
#include "canvas/page/ReportedDocument.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/StateKeys.h"
#include "music/MusicService.h"
#include "store/BoardContent.h"
#include "store/StoreContext.h"
#include "ui/window/BoardTitles.h"
#include "ui/window/ContentView.h"
#include "ui/window/QuietRetry.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QPointer>

namespace lirn {

void ContentView::createBoard() {
    CanvasBoard board(nextBoardName(m_boards), QString(), QStringLiteral("square.grid.2x2"));
    if (m_env.defaults)
        m_env.defaults->setValue(statekeys::draft(board.id), board.name);
    m_boards.append(board);
    if (m_env.modelContext) {
        m_env.modelContext->insert(board);
        // A failed save is not fatal here: the board stays staged and is written with the
        // next successful save.
        StoreResult<void> saved = m_env.modelContext->save();
        Q_UNUSED(saved);
    }
    openBoard(board);
}

bool ContentView::saveBoardSnapshot(const QUuid &boardID, const QString &document, qint64 itemCount,
                                    bool edited) {
    std::optional<CanvasBoard> found = boardWithID(boardID);
    if (!found || !m_env.modelContext)
        return false;
    CanvasBoard board = *found;
    applyReportedDocument(board, document, itemCount, edited, Clock::now());

    const QString key = statekeys::draft(boardID);
    if (m_env.defaults && m_env.defaults->contains(key)) {
        const QString draftName = m_env.defaults->string(key);
        // The test reads the document from the record we are about to store.
        const NativeContentCounts counts =
            nativeContentCounts(*m_env.modelContext, boardID).valueOr(NativeContentCounts{1, 0, 0});
        if (!board.isUntouched(draftName, counts)) {
            if (board.isNamed(draftName))
                if (std::optional<QString> title = boardTitleFromSnapshot(document))
                    board.name = *title;
            m_env.defaults->remove(key);
        }
    }

    replaceBoard(board);
    if (m_canvas && m_canvasBoardID == boardID)
        m_canvas->setBoard(board);
    // Snapshots are saved every few seconds while the user edits. When nothing else waits to
    // be written, this save changes only the board just replaced in memory, so reading every
    // board back (documents and all) would only repeat what the list already holds.
    const bool onlyThisBoard = !m_env.modelContext->hasChanges();
    m_env.modelContext->update(board);
    m_savingListedBoard = onlyThisBoard;
    const bool saved = m_env.modelContext->save().ok();
    m_savingListedBoard = false;
    noteSaveResult(boardID, saved);
    return saved;
}

void ContentView::noteSaveResult(const QUuid &boardID, bool saved) {
    if (saved) {
        // A successful save writes everything that was staged, earlier failures included.
        const bool hadFailures = !m_unsavedBoards.isEmpty();
        m_unsavedBoards.clear();
        m_saveRetry->succeeded();
        if (hadFailures && m_musicService && m_musicService->lastError() == saveFailureText())
            m_musicService->setLastError(std::nullopt);
    } else {
        m_unsavedBoards.insert(boardID);
        // A full disk gets room again without telling us: try again once the user pauses.
        m_saveRetry->failed();
        if (m_musicService)
            m_musicService->setLastError(saveFailureText());
    }
    refresh();
}

bool ContentView::retryUnsavedBoards() {
    if (m_unsavedBoards.isEmpty())
        return true;
    if (!m_env.modelContext)
        return false;
    // The failed changes are still staged; make sure the newest document of each is too.
    for (const QUuid &id : std::as_const(m_unsavedBoards))
        if (std::optional<CanvasBoard> board = boardWithID(id))
            m_env.modelContext->update(*board);
    const bool saved = m_env.modelContext->save().ok();
    noteSaveResult(m_unsavedBoards.isEmpty() ? QUuid() : *m_unsavedBoards.cbegin(), saved);
    return saved;
}

QCoro::Task<bool> ContentView::flushBeforeQuit() {
    QPointer<ContentView> self(this);
    QPointer<TldrawCanvasBridge> bridge = m_bridge;
    bool stored = true;
    if (bridge && bridge->isReady()) {
        stored = co_await bridge->takePendingSnapshot();
        if (!self)
            co_return false;
    }
    if (!stored)
        co_return false;
    const bool saved = retryUnsavedBoards();
    co_return saved;
}

void ContentView::renameDraftFromPrompt(const QUuid &boardID, const QString &prompt) {
    if (!m_env.defaults)
        return;
    const QString key = statekeys::draft(boardID);
    if (!m_env.defaults->contains(key))
        return;
    std::optional<CanvasBoard> board = boardWithID(boardID);
    if (!board || !board->isNamed(m_env.defaults->string(key)))
        return;
    const std::optional<QString> title = draftTitleFromPrompt(prompt);
    if (!title)
        return;
    board->name = *title;
    m_env.defaults->remove(key);
    replaceBoard(*board);
    if (m_env.modelContext) {
        m_env.modelContext->update(*board);
        // A failed save here is kept staged and shown like any other failed save.
        noteSaveResult(boardID, m_env.modelContext->save().ok());
    }
    refresh();
}

bool ContentView::renameBoard(const QUuid &boardID, const QString &name) {
    const QString trimmed = name.trimmed();
    std::optional<CanvasBoard> board = boardWithID(boardID);
    if (trimmed.isEmpty() || !board || !m_env.modelContext)
        return false;
    // The same name is written again: a rename always moves the board up among the recent.
    const CanvasBoard before = *board;
    board->name = trimmed;
    board->updatedAt = Clock::now();
    m_env.modelContext->update(*board);
    if (!m_env.modelContext->save().ok()) {
        // The store keeps the old name; so does the tab. Only the rename is taken back:
        // other staged changes stay for their own retry.
        m_env.modelContext->update(before);
        if (m_musicService)
            m_musicService->setLastError(saveFailureText());
        refresh();
        return false;
    }
    replaceBoard(*board);
    refresh();
    return true;
}

void ContentView::deleteBoard(const CanvasBoard &board) {
    StoreContext *store = m_env.modelContext;
    if (!store)
        return;
    if (!store->save().ok()) {
        if (m_musicService)
            m_musicService->setLastError(deleteFailureText());
        refresh();
        return;
    }
    m_unsavedBoards.clear();
    store->remove<CanvasBoard>(board.id);
    if (!store->save().ok()) {
        store->discardChanges();
        if (m_musicService)
            m_musicService->setLastError(deleteFailureText());
        refresh();
        return;
    }
    m_boards.removeIf([&](const CanvasBoard &b) { return b.id == board.id; });
    if (m_bridge)
        m_bridge->forgetBoard(board.id);
    if (m_canvasBoardID == board.id)
        m_canvasBoardID.reset();
    if (m_env.defaults) {
        ListeningStore(*m_env.defaults).removeBoard(board.id);
        m_env.defaults->remove(statekeys::draft(board.id));
    }
    m_recentlyClosed.removeAll(board.id);
    removeTab(board.id);
    refresh();
}

} // namespace lirn
