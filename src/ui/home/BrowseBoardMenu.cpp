#include "ui/home/BrowseBoardMenu.h"

#include "browse/BrowseCollection.h"
#include "ui/window/SymbolImages.h"

#include <QMenu>

namespace lirn::BrowseBoardMenu {

void addEntries(QMenu &menu, const QString &word, const QList<CanvasBoard> &boards, const Action &action) {
    const QColor ink = menu.palette().color(QPalette::WindowText);
    const QSize iconSize(14, 14);
    QAction *fresh = menu.addAction(
        QIcon(SymbolImages::pixmap(QStringLiteral("plus.rectangle.on.rectangle"), ink, iconSize)),
        QStringLiteral("New Board with ") + word);
    QObject::connect(fresh, &QAction::triggered, &menu, [action] {
        if (action)
            action(std::nullopt, false);
    });
    QAction *research = menu.addAction(QStringLiteral("Research Influences on New Board"));
    QObject::connect(research, &QAction::triggered, &menu, [action] {
        if (action)
            action(std::nullopt, true);
    });
    if (boards.isEmpty())
        return;
    QList<CanvasBoard> ordered = boards;
    sortBrowseBoards(ordered);
    QMenu *add =
        menu.addMenu(QIcon(SymbolImages::pixmap(QStringLiteral("rectangle.stack.badge.plus"), ink, iconSize)),
                     QStringLiteral("Add to Board"));
    for (const CanvasBoard &board : std::as_const(ordered)) {
        QAction *entry = add->addAction(board.name);
        entry->setData(board.id);
        QObject::connect(entry, &QAction::triggered, &menu, [action, board] {
            if (action)
                action(board, false);
        });
    }
}

} // namespace lirn::BrowseBoardMenu
