#pragma once

#include "store/CanvasBoard.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace lirn {

class Defaults;
class QuietRetry;
class StoreContext;
class TldrawCanvasBridge;

/// The window's boards and their saving, kept apart from the view that shows them: the list as
/// stored (a board whose document could not be saved keeps it in memory), creating boards,
/// storing the documents the page reports, naming drafts, renaming and deleting boards, and the
/// failed saves, tried again on their own at the next quiet moment. What the user must know of
/// a failure goes out through failed(); the view says it.
class BoardSaving : public QObject {
    Q_OBJECT
public:
    static QString saveFailureText() { return QStringLiteral("Could not save the board. Please try again."); }
    static QString deleteFailureText() {
        return QStringLiteral("Could not delete the board. Please try again.");
    }

    /// Any of them may be none (a window without a store keeps its boards in memory only).
    BoardSaving(StoreContext *workspace, Defaults *defaults, TldrawCanvasBridge *bridge,
                QObject *parent = nullptr);
    ~BoardSaving() override;

    /// Every stored board, oldest first (with changes not yet saved).
    const QList<CanvasBoard> &boards() const { return m_boards; }
    std::optional<CanvasBoard> boardWithID(const QUuid &id) const;
    /// The boards whose last document could not be saved yet.
    const QSet<QUuid> &unsavedBoardIDs() const { return m_unsavedBoards; }
    /// How many boards (documents and all) this list has read from the store so far.
    qsizetype boardsRead() const { return m_boardsRead; }

    /// A new board under the next free placeholder name, added and saved; it stays a draft
    /// until the user makes something on it.
    CanvasBoard createDraft();
    /// Adds a new board to the list and saves it; a failed save is kept staged and shown.
    void addBoard(const CanvasBoard &board);
    /// Stores what the page reported of a board; false (and the failure shown) when the save
    /// failed, the document then kept in memory to be saved again.
    bool saveBoardSnapshot(const QUuid &boardID, const QString &document, qint64 itemCount, bool edited);
    /// Names a draft after the prompt that fills it (an untouched placeholder name only).
    void renameDraftFromPrompt(const QUuid &boardID, const QString &prompt);
    /// The rename of a tab or a home tile: the name (even an unchanged one) and the update date,
    /// saved at once; on failure the store keeps the old name.
    bool renameBoard(const QUuid &boardID, const QString &name);
    /// Deletes a board with its records, its listening paths and its draft mark; on failure
    /// nothing is deleted and the failure is shown.
    void deleteBoard(const CanvasBoard &board);
    /// Tries again to save what could not be saved; true when nothing is left unsaved. After a
    /// failed save it also runs on its own at the next quiet moment, until a save succeeds.
    bool retryUnsavedBoards();
    /// For the quit path: pulls the page's pending document and saves every unsaved board;
    /// false when something could not be saved.
    QCoro::Task<bool> flushBeforeQuit();

    /// The placeholder name of a board that has no lasting name yet; none for any other board.
    std::optional<QString> draftName(const QUuid &boardID) const;
    /// The board keeps its placeholder name for good (its tab was closed with the board kept).
    void forgetDraft(const QUuid &boardID);
    /// True when a draft holds nothing the user made, its stored cards counted.
    bool isUntouchedDraft(const CanvasBoard &board, const QString &draftName) const;

signals:
    /// The list or the unsaved boards changed.
    void changed();
    /// A board took the document the page reported (before it is saved).
    void documentReplaced(const lirn::CanvasBoard &board);
    /// A board and its records are gone from the store.
    void boardDeleted(const QUuid &boardID);
    /// A save or a delete failed; the text says so to the user.
    void failed(const QString &text);
    /// A save succeeded after failed ones: their failure need not be said any more.
    void recovered();

private:
    /// Reads every board again.
    void reloadBoards();
    /// Reads again the boards with these ids: changed, added or gone.
    void reloadBoards(const QSet<QUuid> &ids);
    /// The stored board, or the one in memory when its last document is not saved yet.
    CanvasBoard keptIfUnsaved(const CanvasBoard &stored) const;
    /// Puts a board read back in its place in the list, oldest first.
    void placeBoard(const CanvasBoard &board);
    /// Replaces the in-memory record of a board.
    void replaceBoard(const CanvasBoard &board);
    void noteSaveResult(const QUuid &boardID, bool saved);

    QPointer<StoreContext> m_workspace;
    QPointer<Defaults> m_defaults;
    QPointer<TldrawCanvasBridge> m_bridge;
    QList<CanvasBoard> m_boards;
    QSet<QUuid> m_unsavedBoards;
    /// Saves what could not be saved again on its own, once the user pauses.
    QuietRetry *m_saveRetry = nullptr;
    /// True while a snapshot save writes nothing but a board the list already holds as saved.
    bool m_savingListedBoard = false;
    /// True when the last read failed: the list may lack more than the next save writes.
    bool m_listStale = false;
    qsizetype m_boardsRead = 0;
};

} // namespace lirn
