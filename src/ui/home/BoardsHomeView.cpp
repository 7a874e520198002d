#include "ui/home/BoardsHomeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirn {

BoardsHomeView::BoardsHomeView(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("boardsHome"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    auto *header = new QHBoxLayout();
    auto *title = new QLabel(QStringLiteral("All Boards"), this);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
    auto *create = new QPushButton(QStringLiteral("New Board"), this);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(create);
    column->addLayout(header);
    auto *note =
        new QLabel(QStringLiteral("The grid of board collages is not built yet; your boards are listed "
                                  "here. Double-click a board to open it."),
                   this);
    note->setWordWrap(true);
    column->addWidget(note);
    m_list = new QListWidget(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_list, 1);

    connect(create, &QPushButton::clicked, this, [this] {
        if (onCreateBoard)
            onCreateBoard();
    });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        if (row >= 0 && row < m_boards.size() && onOpenBoard)
            onOpenBoard(m_boards.at(row));
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        const int row = m_list->row(m_list->itemAt(point));
        if (row < 0 || row >= m_boards.size())
            return;
        const CanvasBoard board = m_boards.at(row);
        QMenu menu(this);
        QAction *open = menu.addAction(QStringLiteral("Open Board"));
        QAction *remove = menu.addAction(QStringLiteral("Delete Board"));
        QAction *chosen = menu.exec(m_list->viewport()->mapToGlobal(point));
        if (chosen == open && onOpenBoard)
            onOpenBoard(board);
        else if (chosen == remove && onDeleteBoard)
            onDeleteBoard(board);
    });
}

void BoardsHomeView::setBoards(const QList<CanvasBoard> &boards) {
    QStringList lines;
    for (const CanvasBoard &board : boards)
        lines.append(board.name + QStringLiteral("  ·  ") +
                     (board.cachedItemCount == 1
                          ? QStringLiteral("1 card")
                          : QString::number(board.cachedItemCount) + QStringLiteral(" cards")));
    QStringList shown;
    for (int i = 0; i < m_list->count(); ++i)
        shown.append(m_list->item(i)->text());
    m_boards = boards;
    if (shown != lines) {
        m_list->clear();
        m_list->addItems(lines);
    }
}

} // namespace lirn
