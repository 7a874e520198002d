/*
 * Joins the model, the grid and the empty state into one page and runs the in-place rename,
 * passing user actions out through callbacks that may be unset. setBoards feeds the model and
 * picks which page of the stack shows. A rename lives in m_renamingBoardID and m_renameDraft, with
 * the id mirrored to the grid: beginRename sets them, and commitRename or cancelRename clears the
 * id in both places. Focus has to be handed back before the id is cleared, because
 * returnFocusFromField uses it to find the tile.
 */
#include "ui/home/BoardsHomeView.h"

#include "browse/BrowseArtwork.h"
#include "ui/home/BoardsHomeGrid.h"
#include "ui/home/BoardsHomeModel.h"
#include "ui/home/BoardsHomeRenameField.h"
#include "ui/home/BrowseEmpty.h"
#include "ui/window/Theme.h"

#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace lirn {

BoardsHomeView::BoardsHomeView(Theme *theme, QWidget *parent, BrowseArtwork *artwork)
    : QFrame(parent), m_theme(theme) {
    setObjectName(QStringLiteral("boardsHome"));
    m_model = new BoardsHomeModel(this);
    m_grid = new BoardsHomeGrid(theme, artwork ? artwork : &BrowseArtwork::shared(), this);
    m_grid->setHomeModel(m_model);
    m_empty = new BrowseEmpty(theme, this);
    m_empty->setObjectName(QStringLiteral("boardsHomeEmpty"));
    m_empty->setContent({QStringLiteral("Your first board"),
                         QStringLiteral("Collect songs, albums and artists on a canvas."),
                         QStringLiteral("New Board"), [this] { createBoard(); }});
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_grid);
    m_stack->setCurrentWidget(m_empty);

    connect(m_grid, &BoardsHomeGrid::cellClicked, this, &BoardsHomeView::cellClicked);
    connect(m_grid, &BoardsHomeGrid::boardMenuRequested, this, [this](int row, const QPoint &where) {
        // The row is resolved to a board here; the "New Board" row yields none and so gets no
        // menu.
        if (const std::optional<CanvasBoard> board = m_model->boardAt(row))
            makeBoardMenu(*board)->popup(where);
    });
    BoardsHomeRenameField *field = m_grid->renameField();
    // textEdited fires for the user's typing but not for setText, so the draft is set separately
    // in beginRename.
    connect(field, &QLineEdit::textEdited, this, [this](const QString &text) { m_renameDraft = text; });
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (!m_renamingBoardID)
            return;
        // boardWithID returns a copy, so the board handed to commitRename outlives a replacement
        // of m_boards made from within the callback.
        if (const std::optional<CanvasBoard> board = boardWithID(*m_renamingBoardID))
            commitRename(*board);
    });
    // The order matters: after cancelRename there is no id left, and the focus would not go back
    // to the tile.
    connect(field, &BoardsHomeRenameField::cancelled, this, [this] {
        returnFocusFromField();
        cancelRename();
    });
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

BoardsHomeView::~BoardsHomeView() = default;

void BoardsHomeView::setBoards(const QList<CanvasBoard> &boards) {
    m_boards = boards;
    m_model->setBoards(boards);
    // Runs after m_boards is replaced, so a rename ends when its board is no longer in the new
    // list, and otherwise goes on with its draft intact.
    if (m_renamingBoardID && !boardWithID(*m_renamingBoardID))
        cancelRename();
    // The cast gives both branches of the conditional a common type.
    m_stack->setCurrentWidget(boards.isEmpty() ? m_empty : static_cast<QWidget *>(m_grid));
}

std::optional<CanvasBoard> BoardsHomeView::boardWithID(const QUuid &id) const {
    for (const CanvasBoard &board : m_boards)
        if (board.id == id)
            return board;
    return std::nullopt;
}

void BoardsHomeView::createBoard() {
    if (onCreateBoard)
        onCreateBoard();
}

void BoardsHomeView::cellClicked(int row) {
    if (row == 0) {
        createBoard();
        return;
    }
    const std::optional<CanvasBoard> board = m_model->boardAt(row);
    // The tile being renamed keeps its clicks for the field.
    if (!board || m_renamingBoardID == board->id)
        return;
    if (onOpenBoard)
        onOpenBoard(*board);
}

QMenu *BoardsHomeView::makeBoardMenu(const CanvasBoard &board) {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("boardTileMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The id is captured and not the board, because setBoards may run while the menu is open. If
    // the board has gone by then, the chosen entry does nothing.
    const QUuid id = board.id;
    // Each entry acts on the board as it is when chosen.
    menu->addAction(QStringLiteral("Open Board"), this, [this, id] {
        if (const std::optional<CanvasBoard> current = boardWithID(id); current && onOpenBoard)
            onOpenBoard(*current);
    });
    menu->addAction(QStringLiteral("Rename"), this, [this, id] {
        if (const std::optional<CanvasBoard> current = boardWithID(id))
            beginRename(*current);
    });
    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("Delete Board"), this, [this, id] {
        if (const std::optional<CanvasBoard> current = boardWithID(id); current && onDeleteBoard)
            onDeleteBoard(*current);
    });
    remove->setObjectName(QStringLiteral("destructive"));
    return menu;
}

// Replaces the draft and id of any rename under way without submitting it. The field's text is set
// before the grid is told which tile to edit.
void BoardsHomeView::beginRename(const CanvasBoard &board) {
    m_renameDraft = board.name;
    m_renamingBoardID = board.id;
    BoardsHomeRenameField *field = m_grid->renameField();
    field->setText(m_renameDraft);
    m_grid->setRenamingBoardID(m_renamingBoardID);
    m_grid->scrollTo(m_model->index(m_model->rowOf(board.id)));
    // The focus goes to the field once it is in place, after this update.
    QTimer::singleShot(0, field, [field] {
        if (field->isVisible()) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    });
}

void BoardsHomeView::takeKeyboardFocus(Qt::FocusReason reason) {
    // The button is looked up by object name, and the null check below covers a name that is not
    // found.
    QWidget *target = showsEmptyState() ? m_empty->findChild<QWidget *>(QStringLiteral("emptyAction"))
                                        : static_cast<QWidget *>(m_grid);
    if (target)
        target->setFocus(reason);
}

void BoardsHomeView::returnFocusFromField() {
    // Rather than to whatever follows the hidden field in the window's focus chain.
    BoardsHomeRenameField *field = m_grid->renameField();
    // Asks for the window's focus widget and not hasFocus(), which is false while the window is
    // inactive. If the user has already moved the focus elsewhere, it stays there.
    if (!m_renamingBoardID || field->window()->focusWidget() != field)
        return;
    m_grid->setCurrentIndex(m_model->index(m_model->rowOf(*m_renamingBoardID)));
    m_grid->setFocus(Qt::OtherFocusReason);
}

// The draft is trimmed, so "  Mix " is handed on as "Mix", while a draft of blanks ends the rename
// and leaves the name as it was. An unchanged name is still passed on.
void BoardsHomeView::commitRename(const CanvasBoard &board) {
    returnFocusFromField();
    const QString trimmed = m_renameDraft.trimmed();
    // The rename is over before the callback runs, so a setBoards call made from inside it finds
    // no rename to cancel.
    m_renamingBoardID.reset();
    m_grid->setRenamingBoardID(std::nullopt);
    if (!trimmed.isEmpty() && onRenameBoard)
        onRenameBoard(board, trimmed);
}

void BoardsHomeView::cancelRename() {
    m_renamingBoardID.reset();
    m_grid->setRenamingBoardID(std::nullopt);
}

std::optional<QUuid> BoardsHomeView::hoveredBoardID() const {
    return m_grid->hoveredBoardID();
}

bool BoardsHomeView::hoveringNewBoard() const {
    return m_grid->hoveringNewBoard();
}

bool BoardsHomeView::showsEmptyState() const {
    return m_stack->currentWidget() == m_empty;
}

void BoardsHomeView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), paletteColor(PaletteColor::appBackground, m_theme && m_theme->isDark()));
}

void BoardsHomeView::hideEvent(QHideEvent *event) {
    // Leaving the home drops what was under way there: hover and an unsubmitted rename; a
    // picture that failed is tried again the next time the home shows.
    cancelRename();
    m_grid->clearHover();
    m_grid->forgetFailedPictures();
    QFrame::hideEvent(event);
}

} // namespace lirn
