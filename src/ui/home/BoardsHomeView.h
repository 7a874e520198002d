#pragma once

#include "store/CanvasBoard.h"

#include <QFrame>
#include <QList>

#include <functional>

class QListWidget;

namespace lirn {

/// The boards home, for now as a plain list: every board with its card count, opened with a
/// double click or Return, deleted (after the window's confirmation) from its context menu.
/// The grid of artwork collages is not built yet, and the screen says so.
class BoardsHomeView : public QFrame {
    Q_OBJECT
public:
    explicit BoardsHomeView(QWidget *parent = nullptr);

    void setBoards(const QList<CanvasBoard> &boards);
    QListWidget *list() const { return m_list; }

    std::function<void(const CanvasBoard &)> onOpenBoard;
    std::function<void()> onCreateBoard;
    std::function<void(const CanvasBoard &)> onDeleteBoard;

private:
    QList<CanvasBoard> m_boards;
    QListWidget *m_list;
};

} // namespace lirn
