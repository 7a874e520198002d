#pragma once

#include "ui/home/BoardsHomeLayout.h"

#include <QAbstractItemView>
#include <QUuid>

#include <optional>

class QVariantAnimation;

namespace lirn {

class BoardsHomeDelegate;
class BoardsHomeModel;
class BoardsHomeRenameField;
class BrowseArtwork;
class Theme;

/// The scrolling grid of the boards home, an item view over BoardsHomeModel that lays out and
/// paints only the cells in sight, so hundreds of boards scroll smoothly. It keeps the hover
/// (one board id, or the "New Board" tile) and places the rename field over the name line of
/// the board being renamed; what a click or a context menu means is the home's. The keyboard
/// reaches it by Tab (a click never focuses it): the arrow keys, Home, End and the page keys move
/// its current tile in reading order, Return opens that tile as a click does, and the menu key
/// or Shift+F10 opens that tile's context menu; the current tile wears a focus ring while the
/// grid has the keyboard.
class BoardsHomeGrid : public QAbstractItemView {
    Q_OBJECT
public:
    BoardsHomeGrid(Theme *theme, BrowseArtwork *artwork, QWidget *parent = nullptr);
    ~BoardsHomeGrid() override;

    void setHomeModel(BoardsHomeModel *model);
    BoardsHomeModel *homeModel() const { return m_model; }
    BoardsHomeRenameField *renameField() const { return m_renameField; }
    const BoardsHomeLayout &gridLayout() const { return m_layout; }

    std::optional<QUuid> hoveredBoardID() const { return m_hoveredBoardID; }
    bool hoveringNewBoard() const { return m_hoveringNewBoard; }
    void clearHover();
    /// Pictures that could not be loaded are tried again when next drawn.
    void forgetFailedPictures();
    /// The board whose name line gives way to the rename field; none hides the field.
    void setRenamingBoardID(const std::optional<QUuid> &boardID);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

signals:
    /// A single click on a cell, or Return on the current one (row 0 is the "New Board" tile).
    void cellClicked(int row);
    /// The context menu of a board tile, at a global position.
    void boardMenuRequested(int row, const QPoint &globalPosition);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void relayout();
    void paintBackground();
    void placeRenameField();
    void followPointer(const QPoint &point);
    void pressNewBoard(bool pressed);
    /// The context menu of the current tile, at the tile (the "New Board" tile has none).
    void requestMenuOfCurrent();
    /// The cell the given number of rows below (negative: above) in the same column, kept
    /// within the grid.
    int rowsAway(int row, int rows) const;
    /// The cell rectangle in viewport coordinates; the "New Board" tile is its square only.
    QRectF cellInViewport(int row) const;

    Theme *m_theme;
    BoardsHomeDelegate *m_delegate = nullptr;
    BoardsHomeModel *m_model = nullptr;
    BoardsHomeRenameField *m_renameField = nullptr;
    BoardsHomeLayout m_layout;
    std::optional<QUuid> m_hoveredBoardID;
    bool m_hoveringNewBoard = false;
    std::optional<QUuid> m_renamingBoardID;
    int m_pressedRow = -1;
    QVariantAnimation *m_press = nullptr;
};

} // namespace lirn
