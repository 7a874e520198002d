#pragma once

#include "ui/window/TabBarItem.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class QHBoxLayout;
class QMenu;

namespace lirn {

class BoardTabButton;
class ChromeButton;
class Theme;

/// The scrolling row of board tabs followed by the new-board button. It never scrolls by
/// itself; the wheel scrolls it sideways. Tabs are reordered by dragging them along the row.
class TabStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit TabStrip(Theme *theme, QWidget *parent = nullptr);

    void setTabs(const QList<TabBarItem> &tabs);
    QList<TabBarItem> tabs() const;
    /// The active tab; none (empty) while the home shows, so that no tab looks active.
    void setActiveBoardID(const QString &boardID);
    BoardTabButton *tab(const QString &boardID) const;
    /// Scrolls the tab wholly into sight: the keyboard moved to it, so nothing else would.
    void revealTab(const QString &boardID);
    QList<BoardTabButton *> tabButtons() const;
    ChromeButton *newBoardButton() const { return m_newBoardButton; }
    /// Asked each time the new-board button's menu opens: whether a closed board can come back.
    void setReopenCheck(std::function<bool()> canReopen) { m_canReopen = std::move(canReopen); }
    /// The new-board button's menu, as it opens now; its items emit newTab and reopen.
    QMenu *makeNewTabMenu(QWidget *parent);
    /// The row behind the tabs: presses on it are presses on a free part of the bar.
    QWidget *row() const { return widget(); }

signals:
    void selected(const QString &boardID);
    void closeRequested(const QString &boardID);
    /// The tab was dragged to position index of the tab order.
    void moved(const QString &boardID, int index);
    void renameCommitted(const QString &boardID, const QString &title);
    void newTab();
    void reopen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    BoardTabButton *makeTab(const TabBarItem &item);
    void dragTo(BoardTabButton *tab, int rowX);
    void showNewTabMenu(const QPoint &globalPos);

    Theme *m_theme;
    QHBoxLayout *m_layout;
    ChromeButton *m_newBoardButton;
    QList<BoardTabButton *> m_tabs;
    QString m_activeBoardID;
    QPointer<BoardTabButton> m_pressedTab;
    QPoint m_pressPos;
    int m_pressIndex = -1;
    bool m_dragging = false;
    std::function<bool()> m_canReopen;
};

} // namespace lirn
