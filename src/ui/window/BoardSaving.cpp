#include "ui/window/BoardSaving.h"

#include "canvas/ListeningStore.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/page/ReportedDocument.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/StateKeys.h"
#include "store/BoardContent.h"
#include "store/FetchDescriptor.h"
#include "store/StoreContext.h"
#include "ui/window/BoardTitles.h"
#include "ui/window/QuietRetry.h"

namespace lirn {

BoardSaving::BoardSaving(StoreContext *workspace, Defaults *defaults, TldrawCanvasBridge *bridge,
                         QObject *parent)
    : QObject(parent), m_workspace(workspace), m_defaults(defaults), m_bridge(bridge) {
    m_saveRetry = new QuietRetry([this] { retryUnsavedBoards(); }, this);
    reloadBoards();
    if (m_workspace)
        connect(m_workspace, &StoreContext::recordsWritten, this,
                [this](RecordType type, const std::optional<QSet<QUuid>> &ids) {
                    if (type != RecordType::canvasBoard || m_savingListedBoard)
                        return;
                    if (ids && !m_listStale)
                        reloadBoards(*ids);
                    else
                        reloadBoards();
                    emit changed();
                });
}

BoardSaving::~BoardSaving() = default;

void BoardSaving::reloadBoards() {
    if (!m_workspace)
        return;
    FetchDescriptor oldestFirst;
    oldestFirst.sortBy = {SortOrder{QStringLiteral("createdAt"), true}};
    StoreResult<QList<CanvasBoard>> stored = m_workspace->fetch<CanvasBoard>(oldestFirst);
    if (!stored) {
        // Keep what we have; the next successful save reads the whole list again.
        m_listStale = true;
        return;
    }
    m_listStale = false;
    m_boardsRead += stored->size();
    QList<CanvasBoard> boards = *stored;
    for (CanvasBoard &board : boards)
        board = keptIfUnsaved(board);
    m_boards = boards;
}

void BoardSaving::reloadBoards(const QSet<QUuid> &ids) {
    // Documents can be long and a user keeps hundreds of boards: only the boards this save
    // wrote are read back, the others are as the list holds them.
    FetchDescriptor written;
    written.where = {Condition::in(QStringLiteral("id"), QVariantList(ids.cbegin(), ids.cend()))};
    StoreResult<QList<CanvasBoard>> stored = m_workspace->fetch<CanvasBoard>(written);
    if (!stored) {
        m_listStale = true;
        return;
    }
    m_boardsRead += stored->size();
    QSet<QUuid> found;
    for (const CanvasBoard &board : std::as_const(*stored)) {
        found.insert(board.id);
        placeBoard(keptIfUnsaved(board));
    }
    m_boards.removeIf([&](const CanvasBoard &b) { return ids.contains(b.id) && !found.contains(b.id); });
}

CanvasBoard BoardSaving::keptIfUnsaved(const CanvasBoard &stored) const {
    // Boards whose last document could not be saved keep it in memory, to be saved again. The
    // research history is saved the moment a run finishes, so the stored one is the newest: the
    // kept copy must not write an older one back over it.
    if (m_unsavedBoards.contains(stored.id))
        if (std::optional<CanvasBoard> kept = boardWithID(stored.id)) {
            kept->researchHistory = stored.researchHistory;
            return *kept;
        }
    return stored;
}

void BoardSaving::placeBoard(const CanvasBoard &board) {
    for (qsizetype i = 0; i < m_boards.size(); ++i) {
        if (m_boards[i].id != board.id)
            continue;
        if (m_boards[i].createdAt == board.createdAt) {
            m_boards[i] = board;
            return;
        }
        m_boards.removeAt(i);
        break;
    }
    // Oldest first, as the whole list is read: a board goes after those created with it.
    qsizetype at = 0;
    while (at < m_boards.size() && !(board.createdAt < m_boards[at].createdAt))
        ++at;
    m_boards.insert(at, board);
}

void BoardSaving::replaceBoard(const CanvasBoard &board) {
    for (CanvasBoard &existing : m_boards) {
        if (existing.id == board.id) {
            existing = board;
            return;
        }
    }
}

std::optional<CanvasBoard> BoardSaving::boardWithID(const QUuid &id) const {
    for (const CanvasBoard &board : m_boards)
        if (board.id == id)
            return board;
    return std::nullopt;
}

CanvasBoard BoardSaving::createDraft() {
    CanvasBoard board(nextBoardName(m_boards), QString(), QStringLiteral("square.grid.2x2"));
    if (m_defaults)
        m_defaults->setValue(statekeys::draft(board.id), board.name);
    addBoard(board);
    return board;
}

void BoardSaving::addBoard(const CanvasBoard &board) {
    m_boards.append(board);
    if (!m_workspace)
        return;
    m_workspace->insert(board);
    // A board that could not be written stays staged and waits like any other unsaved one,
    // so the quit path and Try Again do not forget it.
    noteSaveResult(board.id, m_workspace->save().ok());
}

bool BoardSaving::saveBoardSnapshot(const QUuid &boardID, const QString &document, qint64 itemCount,
                                    bool edited) {
    std::optional<CanvasBoard> found = boardWithID(boardID);
    if (!found || !m_workspace)
        return false;
    CanvasBoard board = *found;
    applyReportedDocument(board, document, itemCount, edited, Clock::now());

    if (const std::optional<QString> placeholder = draftName(boardID)) {
        // The test reads the document from the record we are about to store.
        const NativeContentCounts counts =
            nativeContentCounts(*m_workspace, boardID).valueOr(NativeContentCounts{1, 0, 0});
        if (!board.isUntouched(*placeholder, counts)) {
            if (board.isNamed(*placeholder))
                if (std::optional<QString> title = boardTitleFromSnapshot(document))
                    board.name = *title;
            forgetDraft(boardID);
        }
    }

    replaceBoard(board);
    emit documentReplaced(board);
    // Snapshots are saved every few seconds while the user edits. When nothing else waits to
    // be written, this save changes only the board just replaced in memory, so reading every
    // board back (documents and all) would only repeat what the list already holds.
    const bool onlyThisBoard = !m_workspace->hasChanges();
    m_workspace->update(board);
    m_savingListedBoard = onlyThisBoard;
    const bool saved = m_workspace->save().ok();
    m_savingListedBoard = false;
    noteSaveResult(boardID, saved);
    return saved;
}

void BoardSaving::noteSaveResult(const QUuid &boardID, bool saved) {
    if (saved) {
        // A successful save writes everything that was staged, earlier failures included.
        const bool hadFailures = !m_unsavedBoards.isEmpty();
        m_unsavedBoards.clear();
        m_saveRetry->succeeded();
        if (hadFailures)
            emit recovered();
    } else {
        m_unsavedBoards.insert(boardID);
        // A full disk gets room again without telling us: try again once the user pauses.
        m_saveRetry->failed();
        emit failed(saveFailureText());
    }
    emit changed();
}

bool BoardSaving::retryUnsavedBoards() {
    if (m_unsavedBoards.isEmpty())
        return true;
    if (!m_workspace)
        return false;
    // The failed changes are still staged; make sure the newest document of each is too.
    for (const QUuid &id : std::as_const(m_unsavedBoards))
        if (std::optional<CanvasBoard> board = boardWithID(id))
            m_workspace->update(*board);
    const bool saved = m_workspace->save().ok();
    noteSaveResult(m_unsavedBoards.isEmpty() ? QUuid() : *m_unsavedBoards.cbegin(), saved);
    return saved;
}

QCoro::Task<bool> BoardSaving::flushBeforeQuit() {
    QPointer<BoardSaving> self(this);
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

void BoardSaving::renameDraftFromPrompt(const QUuid &boardID, const QString &prompt) {
    const std::optional<QString> placeholder = draftName(boardID);
    if (!placeholder)
        return;
    std::optional<CanvasBoard> board = boardWithID(boardID);
    if (!board || !board->isNamed(*placeholder))
        return;
    const std::optional<QString> title = draftTitleFromPrompt(prompt);
    if (!title)
        return;
    board->name = *title;
    forgetDraft(boardID);
    replaceBoard(*board);
    if (m_workspace) {
        m_workspace->update(*board);
        // A failed save here is kept staged and shown like any other failed save.
        noteSaveResult(boardID, m_workspace->save().ok());
    }
    emit changed();
}

bool BoardSaving::renameBoard(const QUuid &boardID, const QString &name) {
    const QString trimmed = name.trimmed();
    std::optional<CanvasBoard> board = boardWithID(boardID);
    if (trimmed.isEmpty() || !board || !m_workspace)
        return false;
    // The same name is written again: a rename always moves the board up among the recent.
    const CanvasBoard before = *board;
    board->name = trimmed;
    board->updatedAt = Clock::now();
    m_workspace->update(*board);
    if (!m_workspace->save().ok()) {
        // The store keeps the old name; so does the tab. Only the rename is taken back:
        // other staged changes stay for their own retry.
        m_workspace->update(before);
        emit failed(saveFailureText());
        emit changed();
        return false;
    }
    replaceBoard(*board);
    emit changed();
    return true;
}

void BoardSaving::deleteBoard(const CanvasBoard &board) {
    StoreContext *store = m_workspace;
    if (!store)
        return;
    if (!store->save().ok()) {
        emit failed(deleteFailureText());
        emit changed();
        return;
    }
    m_unsavedBoards.clear();
    store->remove<CanvasBoard>(board.id);
    if (!store->save().ok()) {
        store->discardChanges();
        emit failed(deleteFailureText());
        emit changed();
        return;
    }
    m_boards.removeIf([&](const CanvasBoard &b) { return b.id == board.id; });
    if (m_bridge)
        m_bridge->forgetBoard(board.id);
    if (m_defaults) {
        ListeningStore(*m_defaults).removeBoard(board.id);
        m_defaults->remove(statekeys::draft(board.id));
    }
    emit boardDeleted(board.id);
    emit changed();
}

std::optional<QString> BoardSaving::draftName(const QUuid &boardID) const {
    const QString key = statekeys::draft(boardID);
    if (!m_defaults || !m_defaults->contains(key))
        return std::nullopt;
    return m_defaults->string(key);
}

void BoardSaving::forgetDraft(const QUuid &boardID) {
    if (m_defaults)
        m_defaults->remove(statekeys::draft(boardID));
}

bool BoardSaving::isUntouchedDraft(const CanvasBoard &board, const QString &draftName) const {
    return m_workspace && isBoardUntouched(*m_workspace, board, draftName);
}

} // namespace lirn
