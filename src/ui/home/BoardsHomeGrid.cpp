/*
 * Shows the model's rows as a scrolling grid of tiles and turns pointer and keyboard input into
 * the signals cellClicked and boardMenuRequested. relayout is the hub: it builds m_layout from the
 * viewport's width and the model's row count, sets the scroll range and moves the rename field.
 * Painting, hit testing and cursor moves then read m_layout, so it has to run after a change of
 * size or row count. m_layout works in content coordinates; the scroll bar's value converts to and
 * from viewport coordinates. Hover and renaming are held as board ids, a mouse press as a row.
 */
#include "ui/home/BoardsHomeGrid.h"

#include "ui/home/BoardsHomeDelegate.h"
#include "ui/home/BoardsHomeModel.h"
#include "ui/home/BoardsHomeRenameField.h"
#include "ui/window/TactileChromeButtonStyle.h"
#include "ui/window/Theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

namespace lirn {

// The theme may be null as far as the grid's own code goes: it then uses the light background,
// keeps the default scroll bar and has no theme changes to follow.
BoardsHomeGrid::BoardsHomeGrid(Theme *theme, BrowseArtwork *artwork, QWidget *parent)
    : QAbstractItemView(parent), m_theme(theme) {
    setObjectName(QStringLiteral("boardsHomeGrid"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    // The keyboard's only: a click opens a tile and leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    viewport()->setMouseTracking(true);
    // An opaque page colour, so that scrolling moves pixels instead of repainting what is behind.
    viewport()->setAutoFillBackground(true);
    paintBackground();
    if (m_theme)
        m_theme->styleScrollBar(this);
    // Owned through Qt parents: the delegate and the animation belong to the grid, the rename
    // field to the viewport, whose coordinates it is placed in.
    m_delegate = new BoardsHomeDelegate(theme, artwork, this);
    setItemDelegate(m_delegate);
    connect(m_delegate, &BoardsHomeDelegate::pictureArrived, viewport(), qOverload<>(&QWidget::update));
    m_renameField = new BoardsHomeRenameField(theme, viewport());
    m_renameField->hide();
    m_press = new QVariantAnimation(this);
    m_press->setEasingCurve(QEasingCurve::OutCubic);
    // The delegate only stores the amount, so each animation step has to ask for the repaint
    // itself.
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_delegate->setNewBoardPressAmount(value.toDouble());
        viewport()->update();
    });
    if (m_theme)
        connect(m_theme, &Theme::changed, this, [this] {
            paintBackground();
            viewport()->update();
        });
}

// Run at construction and again on each theme change, since the palette holds a fixed colour and
// would otherwise keep the old theme's.
void BoardsHomeGrid::paintBackground() {
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Base, paletteColor(PaletteColor::appBackground, m_theme && m_theme->isDark()));
    viewport()->setPalette(colours);
    viewport()->setBackgroundRole(QPalette::Base);
}

BoardsHomeGrid::~BoardsHomeGrid() = default;

// setModel comes before the connections so that the base class's own reset handling is connected
// first and has already dropped the old current tile when the lambda below picks tile 0.
void BoardsHomeGrid::setHomeModel(BoardsHomeModel *model) {
    m_model = model;
    setModel(model);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, [this] { relayout(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset forgets the current tile; the keyboard, if here, starts again at the first.
        if (hasFocus() && m_model->rowCount() > 0)
            setCurrentIndex(m_model->index(0));
        relayout();
    });
    // Changed data leaves the number of rows alone, so a repaint is enough and the layout stands.
    connect(model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    relayout();
}

void BoardsHomeGrid::clearHover() {
    m_hoveredBoardID.reset();
    m_hoveringNewBoard = false;
    viewport()->update();
}

void BoardsHomeGrid::forgetFailedPictures() {
    m_delegate->forgetFailedPictures();
}

// The id is kept rather than a row: placeRenameField looks the row up each time, so the field
// follows its board when rows are inserted or removed.
void BoardsHomeGrid::setRenamingBoardID(const std::optional<QUuid> &boardID) {
    m_renamingBoardID = boardID;
    placeRenameField();
    viewport()->update();
}

void BoardsHomeGrid::relayout() {
    const int count = m_model ? m_model->rowCount() : 0;
    m_layout = BoardsHomeLayout::make(viewport()->width(), count, BoardsHomeDelegate::captionHeight());
    // Rounded up so that the last fraction of a pixel can be reached: a content height of 1000.2
    // in a viewport 600 high gives a range of 0 to 401. Content shorter than the viewport gives 0
    // to 0.
    const int content = int(std::ceil(m_layout.contentHeight()));
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(24);
    // After setRange, which may have clamped the scroll value that the field's position is worked
    // out from.
    placeRenameField();
    viewport()->update();
}

// The layout goes first, so that visualRect already answers from the new one if the base class
// asks for it.
void BoardsHomeGrid::updateGeometries() {
    relayout();
    QAbstractItemView::updateGeometries();
}

void BoardsHomeGrid::resizeEvent(QResizeEvent *event) {
    QAbstractItemView::resizeEvent(event);
    relayout();
}

// The rename field is a real child widget at a fixed place in the viewport, so it has to be moved
// along with the tile it covers.
void BoardsHomeGrid::scrollContentsBy(int dx, int dy) {
    QAbstractItemView::scrollContentsBy(dx, dy);
    placeRenameField();
}

// Checked against the layout's count, not the model's: a row the layout does not know yet gives an
// empty rectangle, which scrollTo and indexAt treat as no cell.
QRectF BoardsHomeGrid::cellInViewport(int row) const {
    if (row < 0 || row >= m_layout.count)
        return {};
    const QRectF cell = row == 0 ? m_layout.squareRect(0) : m_layout.cellRect(row);
    return cell.translated(0, -verticalOffset());
}

void BoardsHomeGrid::placeRenameField() {
    if (!m_renameField)
        return;
    const int row = m_renamingBoardID && m_model ? m_model->rowOf(*m_renamingBoardID) : -1;
    // Covers three cases at once: nothing is being renamed, there is no model, or the lookup gives
    // a row that is not a board's.
    if (row < 1) {
        m_renameField->hide();
        return;
    }
    const QRectF square = m_layout.squareRect(row).translated(0, -verticalOffset());
    // toAlignedRect rounds outwards, so the field covers the whole name line: a span from 10.3 to
    // 30.6 becomes 10 to 31.
    m_renameField->setGeometry(BoardsHomeDelegate::nameLineRect(square).toAlignedRect());
    m_renameField->show();
}

QRect BoardsHomeGrid::visualRect(const QModelIndex &index) const {
    if (!index.isValid())
        return {};
    return cellInViewport(index.row()).toRect();
}

// The hint is ignored: the grid scrolls only as far as needed to show the cell plus the vertical
// padding, and not at all if the cell is in sight. With the offset at 200 and a cell top at -30,
// the new value is 170 less the padding; setValue clamps it to the range. For a cell taller than
// the viewport, a top edge out of sight is dealt with first.
void BoardsHomeGrid::scrollTo(const QModelIndex &index, ScrollHint) {
    const QRect cell = visualRect(index);
    if (cell.isEmpty())
        return;
    if (cell.top() < 0)
        verticalScrollBar()->setValue(verticalOffset() + cell.top() - int(BoardsHomeLayout::verticalPadding));
    else if (cell.bottom() > viewport()->height())
        verticalScrollBar()->setValue(verticalOffset() + cell.bottom() - viewport()->height() +
                                      int(BoardsHomeLayout::verticalPadding));
}

QModelIndex BoardsHomeGrid::indexAt(const QPoint &point) const {
    if (!m_model)
        return {};
    const int row = m_layout.cellAt(QPointF(point) + QPointF(0, verticalOffset()));
    // cellAt tests the full cell, caption included. This second test narrows row 0 to its square,
    // so the strip beneath the "New Board" tile is no hit.
    if (row < 0 || !cellInViewport(row).contains(point))
        return {};
    return m_model->index(row);
}

// Example with 4 columns and 10 cells (0-3, 4-7, 8-9): down from 1 gives 5, and five rows down
// from 1 stops at 9, the lowest in that column.
int BoardsHomeGrid::rowsAway(int row, int rows) const {
    const int columns = m_layout.columns;
    const int count = m_layout.count;
    const int target = row + rows * columns;
    // Above the top, the first row of the same column: with 4 columns, five rows up from 6 is -14,
    // which gives 2.
    if (target < 0)
        return row % columns;
    if (target < count)
        return target;
    // Past the end: the lowest tile of the column, or the last tile when the last row is too
    // short to reach under this one.
    const int lowestInColumn = row + (count - 1 - row) / columns * columns;
    if (lowestInColumn > row)
        return lowestInColumn;
    // With 4 columns and 10 cells, down from 6 finds nothing under it but a shorter last row, so
    // it goes to 9; from 8, already in the last row, it stays.
    return (count - 1) / columns > row / columns ? count - 1 : row;
}

// Only works out the target; the base class's key handling makes it current. Without a current
// tile, whichever key is pressed leads to the first one.
QModelIndex BoardsHomeGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = m_model ? m_model->rowCount() : 0;
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return m_model->index(0);
    const int row = current.row();
    const double pitch = m_layout.rowHeight() + BoardsHomeLayout::rowSpacing;
    // Whole rows that fit the viewport: a height of 700 with a pitch of 300 gives 2. The minimum
    // of 1 keeps the page keys moving when not even one row fits.
    const int page = std::max(1, int(viewport()->height() / pitch));
    int target = row;
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        // Left and right ignore row ends: in 4 columns, right from 3 goes to 4, the start of the
        // next row.
        target = std::max(0, row - 1);
        break;
    case MoveRight:
    case MoveNext:
        target = std::min(count - 1, row + 1);
        break;
    case MoveUp:
        target = rowsAway(row, -1);
        break;
    case MoveDown:
        target = rowsAway(row, 1);
        break;
    case MovePageUp:
        target = rowsAway(row, -page);
        break;
    case MovePageDown:
        target = rowsAway(row, page);
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = count - 1;
        break;
    }
    return m_model->index(target);
}

int BoardsHomeGrid::horizontalOffset() const {
    return 0;
}

int BoardsHomeGrid::verticalOffset() const {
    return verticalScrollBar()->value();
}

bool BoardsHomeGrid::isIndexHidden(const QModelIndex &) const {
    return false;
}

// Required by the base class, as is visualRegionForSelection; both stay empty because the grid has
// no selection, only a current tile.
void BoardsHomeGrid::setSelection(const QRect &, QItemSelectionModel::SelectionFlags) {}

QRegion BoardsHomeGrid::visualRegionForSelection(const QItemSelection &) const {
    return {};
}

void BoardsHomeGrid::paintEvent(QPaintEvent *event) {
    if (!m_model)
        return;
    QPainter painter(viewport());
    const double top = verticalOffset() + event->rect().top();
    // QRect::bottom() is the last row of pixels inside, hence the 1: a rectangle of height 100 at
    // the top, scrolled by 300, covers 300 to 400.
    const double bottom = verticalOffset() + event->rect().bottom() + 1;
    int first = 0;
    int last = -1;
    // Tiles just outside the band still reach into it with their shadow and focus ring.
    m_layout.cellsIn(top - BoardsHomeDelegate::overhang(), bottom + BoardsHomeDelegate::overhang(), first,
                     last);
    // An invalid current index has row -1, which matches no painted row, so no ring is drawn.
    const int focused = hasFocus() ? currentIndex().row() : -1;
    for (int row = first; row <= last; ++row) {
        // Only tiles in sight ask for their collage; the rest is read when they scroll in.
        if (row > 0)
            m_model->artURLs(row);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = cellInViewport(row).toRect();
        // Assigned, not added to, so that the delegate sees only the flags set here and none left
        // by initViewItemOption.
        option.state = QStyle::State_Enabled;
        const std::optional<CanvasBoard> board = m_model->boardAt(row);
        if (row == 0 ? m_hoveringNewBoard : (board && m_hoveredBoardID == board->id))
            option.state |= QStyle::State_MouseOver;
        if (board && m_renamingBoardID == board->id)
            option.state |= QStyle::State_Editing;
        if (row == focused)
            option.state |= QStyle::State_HasFocus;
        m_delegate->paint(&painter, option, m_model->index(row));
    }
}

// Repaints only when the hovered tile changes, so moving within one tile costs no painting. Over a
// gap both values come out empty and the hover ends.
void BoardsHomeGrid::followPointer(const QPoint &point) {
    const QModelIndex index = indexAt(point);
    const bool overNewBoard = index.isValid() && index.row() == 0;
    std::optional<QUuid> over;
    if (const std::optional<CanvasBoard> board =
            index.isValid() ? m_model->boardAt(index.row()) : std::nullopt)
        over = board->id;
    // One id is kept: entering a tile stores it, leaving clears it only while it is still that
    // tile's, so the neighbour entered first stays lit whatever order the two events come in.
    if (over != m_hoveredBoardID || overNewBoard != m_hoveringNewBoard) {
        if (over)
            m_hoveredBoardID = over;
        else
            m_hoveredBoardID.reset();
        m_hoveringNewBoard = overNewBoard;
        viewport()->update();
    }
}

void BoardsHomeGrid::mouseMoveEvent(QMouseEvent *event) {
    followPointer(event->position().toPoint());
    // While the button is held after a press on the "New Board" tile, the tile rises when the
    // pointer leaves it and sinks again when it returns. In a gap indexAt gives row -1, which
    // counts as outside.
    if (m_pressedRow == 0)
        pressNewBoard(indexAt(event->position().toPoint()).row() == 0);
}

void BoardsHomeGrid::pressNewBoard(bool pressed) {
    const double target = pressed ? 1.0 : 0.0;
    const TactileChromeButtonStyle style{m_theme && m_theme->reduceMotion()};
    // Stopped first, or a running animation would go on overwriting the amount set directly below.
    m_press->stop();
    if (style.animationMs() == 0) {
        m_delegate->setNewBoardPressAmount(target);
        viewport()->update();
        return;
    }
    // Starts from where the last run stood, so a release halfway through does not jump: at 0.6 it
    // runs from 0.6 to 0. Before the first run there is no current value, and the opposite end is
    // used.
    m_press->setStartValue(m_press->currentValue().isValid() ? m_press->currentValue().toDouble()
                                                             : 1.0 - target);
    m_press->setEndValue(target);
    m_press->setDuration(style.animationMs());
    m_press->start();
}

// Does not call the base class, so a click leaves the keyboard's current tile alone. Other buttons
// are ignored and pass on to the parent.
void BoardsHomeGrid::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressedRow = index.isValid() ? index.row() : -1;
    if (m_pressedRow == 0)
        pressNewBoard(true);
    event->accept();
}

void BoardsHomeGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    // Each click counts by itself; a double click is a second single click.
    mousePressEvent(event);
}

// A click counts only if press and release fall on the same row. The pressed row is cleared and
// the tile released before the signal goes out, so a slot that changes the model finds no press
// pending.
void BoardsHomeGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    if (pressed == 0)
        pressNewBoard(false);
    const QModelIndex index = indexAt(event->position().toPoint());
    event->accept();
    if (pressed >= 0 && index.isValid() && index.row() == pressed)
        emit cellClicked(pressed);
}

void BoardsHomeGrid::contextMenuEvent(QContextMenuEvent *event) {
    // From the keyboard the menu is the current tile's, wherever the pointer is.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        requestMenuOfCurrent();
        return;
    }
    // In viewport coordinates, as every event the viewport hands on.
    const QModelIndex index = indexAt(event->pos());
    // Gaps and the "New Board" tile have no menu; the ignored event goes on to the parent widget.
    if (!index.isValid() || index.row() == 0) {
        event->ignore();
        return;
    }
    event->accept();
    emit boardMenuRequested(index.row(), event->globalPos());
}

void BoardsHomeGrid::requestMenuOfCurrent() {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() == 0)
        return;
    // Scrolls before the position is worked out, since the scroll changes the offset used in the
    // next line and the menu should open over a visible tile.
    scrollTo(current);
    const QPointF square = m_layout.squareRect(current.row()).translated(0, -verticalOffset()).center();
    emit boardMenuRequested(current.row(), viewport()->mapToGlobal(square.toPoint()));
}

bool BoardsHomeGrid::viewportEvent(QEvent *event) {
    // Once the pointer is outside, no mouse move arrives to end the hover, so leaving has to do
    // it.
    if (event->type() == QEvent::Leave)
        clearHover();
    // A key reaches the viewport only from the rename field, which has done with it (Return
    // has committed the name): it is not for the tile under the field.
    if (event->type() == QEvent::KeyPress) {
        event->accept();
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

void BoardsHomeGrid::keyPressEvent(QKeyEvent *event) {
    // The keypad's Enter carries KeypadModifier; without masking it out, that key would not count
    // as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        event->accept();
        if (currentIndex().isValid())
            emit cellClicked(currentIndex().row());
        return;
    }
    if ((event->key() == Qt::Key_Menu && plain) ||
        (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        event->accept();
        requestMenuOfCurrent();
        return;
    }
    // The arrows, Home, End and the page keys go through moveCursor; typing a name's first
    // letters finds that board.
    QAbstractItemView::keyPressEvent(event);
}

void BoardsHomeGrid::focusInEvent(QFocusEvent *event) {
    QAbstractItemView::focusInEvent(event);
    // Gives Return and the menu key a tile to act on; a tile that is already current is kept when
    // the focus comes back.
    if (!currentIndex().isValid() && m_model && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
}

void BoardsHomeGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QAbstractItemView::currentChanged(current, previous);
    // The focus ring reaches beyond the cell that the base class repaints.
    viewport()->update();
}

} // namespace lirn
