#pragma once

#include "store/CanvasBoard.h"

#include <QFrame>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

class QMenu;
class QStackedLayout;

namespace lirn {

class BoardsHomeGrid;
class BoardsHomeModel;
class BrowseArtwork;
class BrowseEmpty;
class Theme;

/// The boards home: every board as a square tile with its collage, name and card count in a
/// scrolling grid, newest first after a "New Board" tile; with no boards, an invitation to make
/// the first. A click opens a board; the context menu opens, renames in place or asks to delete
/// it. Creating, opening, renaming and deleting are the window's, through the callbacks.
class BoardsHomeView : public QFrame {
    Q_OBJECT
public:
    /// artwork: where the collage pictures come from; null for the application's shared one.
    explicit BoardsHomeView(Theme *theme, QWidget *parent = nullptr, BrowseArtwork *artwork = nullptr);
    ~BoardsHomeView() override;

    /// The boards as the window holds them, oldest first.
    void setBoards(const QList<CanvasBoard> &boards);
    const QList<CanvasBoard> &boards() const { return m_boards; }

    /// Opens the rename field on the board's tile (a rename under way elsewhere is dropped).
    void beginRename(const CanvasBoard &board);
    /// Hands the trimmed draft to the window when it is not empty, and ends the rename.
    void commitRename(const CanvasBoard &board);
    /// Ends the rename without a change.
    void cancelRename();
    std::optional<QUuid> renamingBoardID() const { return m_renamingBoardID; }
    QString renameDraft() const { return m_renameDraft; }

    std::optional<QUuid> hoveredBoardID() const;
    bool hoveringNewBoard() const;
    bool showsEmptyState() const;
    BoardsHomeGrid *grid() const { return m_grid; }
    BoardsHomeModel *model() const { return m_model; }
    BrowseEmpty *emptyState() const { return m_empty; }
    /// The context menu of the board's tile, not yet shown; it deletes itself when closed.
    QMenu *makeBoardMenu(const CanvasBoard &board);
    /// Gives the keyboard to the grid, or to the invitation's button when there are no boards.
    void takeKeyboardFocus(Qt::FocusReason reason);

    std::function<void(const CanvasBoard &)> onOpenBoard;
    std::function<void()> onCreateBoard;
    std::function<void(const CanvasBoard &)> onDeleteBoard;
    /// A board's new name, trimmed and not empty.
    std::function<void(const CanvasBoard &, const QString &)> onRenameBoard;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cellClicked(int row);
    /// After a rename from the keyboard, the keyboard goes back to the renamed tile.
    void returnFocusFromField();
    void createBoard();
    std::optional<CanvasBoard> boardWithID(const QUuid &id) const;

    Theme *m_theme;
    QList<CanvasBoard> m_boards;
    BoardsHomeModel *m_model;
    BoardsHomeGrid *m_grid;
    BrowseEmpty *m_empty;
    QStackedLayout *m_stack;
    std::optional<QUuid> m_renamingBoardID;
    QString m_renameDraft;
};

} // namespace lirn
