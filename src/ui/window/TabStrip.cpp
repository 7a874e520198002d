#include "ui/window/TabStrip.h"

#include "ui/window/BoardTabButton.h"
#include "ui/window/ChromeButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/Theme.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace lirn {

TabStrip::TabStrip(Theme *theme, QWidget *parent)
    : QScrollArea(parent), m_theme(theme),
      m_newBoardButton(new ChromeButton(theme, QStringLiteral("new"), QStringLiteral("plus"))) {
    setObjectName(QStringLiteral("tabStrip"));
    setFrameShape(QFrame::NoFrame);
    // Clicks in the strip must not take the focus (a rename field would lose it and commit).
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(BoardTabButton::controlHeight + 8);
    viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("tabRow"));
    m_layout = new QHBoxLayout(row);
    m_layout->setContentsMargins(0, 4, 0, 4);
    m_layout->setSpacing(5);
    m_layout->addWidget(m_newBoardButton);
    m_layout->addStretch(1);
    setWidget(row);
    // setWidget turns the row's background fill on, which would paint a band of the window's
    // colour over the bar's own behind the tabs (the two differ in the dark appearance).
    row->setAutoFillBackground(false);
    m_newBoardButton->setToolTip(tr("New Board (Ctrl+T)"));
    m_newBoardButton->setAccessibleName(tr("New Board"));
    m_newBoardButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_newBoardButton, &QAbstractButton::clicked, this, &TabStrip::newTab);
    connect(m_newBoardButton, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showNewTabMenu(m_newBoardButton->mapToGlobal(pos)); });
}

QMenu *TabStrip::makeNewTabMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    // The items say what the window's menu items for the same work say, keys included; the keys
    // are shown as text only, so that the window's items stay their one owner.
    const auto add = [menu](const QString &command) {
        const CommandCenter::MenuItem item = CommandCenter::menuItem(command);
        return menu->addAction(item.title + QLatin1Char('\t') + item.keys.toString(QKeySequence::NativeText));
    };
    QAction *newBoard = add(CommandCenter::newBoardName);
    QAction *reopenTab = add(CommandCenter::reopenTabName);
    reopenTab->setEnabled(m_canReopen && m_canReopen());
    connect(newBoard, &QAction::triggered, this, &TabStrip::newTab);
    connect(reopenTab, &QAction::triggered, this, &TabStrip::reopen);
    return menu;
}

void TabStrip::showNewTabMenu(const QPoint &globalPos) {
    QMenu *menu = makeNewTabMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

BoardTabButton *TabStrip::makeTab(const TabBarItem &item) {
    auto *button = new BoardTabButton(m_theme, item, widget());
    const QString id = item.boardID;
    button->installEventFilter(this);
    connect(button, &BoardTabButton::clicked, this, [this, button] {
        if (!button->isActive())
            emit selected(button->item().boardID);
    });
    // The second click of a double click reaches a tab the first one selected: once the window
    // has made it active, it renames.
    connect(button, &BoardTabButton::doubleClicked, this, [this, button] {
        if (!button->isActive())
            emit selected(button->item().boardID);
        if (button->isActive())
            button->startRename();
    });
    connect(button, &BoardTabButton::closeRequested, this,
            [this, button] { emit closeRequested(button->item().boardID); });
    connect(button, &BoardTabButton::renameCommitted, this,
            [this, button](const QString &title) { emit renameCommitted(button->item().boardID, title); });
    return button;
}

void TabStrip::setTabs(const QList<TabBarItem> &tabs) {
    QList<BoardTabButton *> next;
    for (const TabBarItem &item : tabs) {
        BoardTabButton *button = tab(item.boardID);
        if (button)
            button->setItem(item);
        else
            button = makeTab(item);
        button->setActive(item.boardID == m_activeBoardID);
        next.append(button);
    }
    for (BoardTabButton *old : std::as_const(m_tabs))
        if (!next.contains(old)) {
            m_layout->removeWidget(old);
            old->deleteLater();
        }
    for (qsizetype i = 0; i < next.size(); ++i) {
        m_layout->removeWidget(next.at(i));
        m_layout->insertWidget(int(i), next.at(i));
        next.at(i)->show();
    }
    m_tabs = next;
}

QList<TabBarItem> TabStrip::tabs() const {
    QList<TabBarItem> items;
    for (const BoardTabButton *button : m_tabs)
        items.append(button->item());
    return items;
}

void TabStrip::setActiveBoardID(const QString &boardID) {
    m_activeBoardID = boardID;
    for (BoardTabButton *button : std::as_const(m_tabs))
        button->setActive(!boardID.isEmpty() && button->item().boardID == boardID);
}

BoardTabButton *TabStrip::tab(const QString &boardID) const {
    for (BoardTabButton *button : m_tabs)
        if (button->item().boardID == boardID)
            return button;
    return nullptr;
}

void TabStrip::revealTab(const QString &boardID) {
    BoardTabButton *button = tab(boardID);
    if (!button)
        return;
    // The tab may just have joined the row or turned active, and so be wider: lay the row out
    // as it is drawn next, and let the strip give the row its new width now rather than on a
    // later turn of the event loop, after which the tab would lie further right than scrolled to.
    m_layout->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    // The last tab brings the new-board button beside it along, where there is room for both.
    if (button == m_tabs.constLast())
        ensureWidgetVisible(m_newBoardButton, 0, 0);
    ensureWidgetVisible(button, 0, 0);
}

QList<BoardTabButton *> TabStrip::tabButtons() const {
    return m_tabs;
}

void TabStrip::wheelEvent(QWheelEvent *event) {
    const QPoint delta = event->angleDelta();
    const int step = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
}

// The tab's slot follows the pointer: it takes the index of the first tab whose middle lies
// right of the pointer.
void TabStrip::dragTo(BoardTabButton *tab, int rowX) {
    int target = 0;
    for (BoardTabButton *other : std::as_const(m_tabs)) {
        if (other == tab)
            continue;
        if (rowX > other->geometry().center().x())
            ++target;
    }
    const qsizetype current = m_tabs.indexOf(tab);
    if (target == current)
        return;
    m_tabs.move(current, target);
    m_layout->removeWidget(tab);
    m_layout->insertWidget(target, tab);
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event) {
    auto *button = qobject_cast<BoardTabButton *>(watched);
    if (!button || !m_tabs.contains(button) || button->isRenaming())
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressedTab = button;
            m_pressPos = mouse->globalPosition().toPoint();
            m_pressIndex = int(m_tabs.indexOf(button));
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressedTab != button || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!m_dragging && (global - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging) {
            dragTo(button, widget()->mapFromGlobal(global).x());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || m_pressedTab != button)
            break;
        const bool dragged = m_dragging;
        m_pressedTab = nullptr;
        m_dragging = false;
        if (dragged) {
            const int index = int(m_tabs.indexOf(button));
            if (index != m_pressIndex)
                emit moved(button->item().boardID, index);
            return true; // a drag is no click
        }
        break;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace lirn
