#pragma once

#include "ui/window/BoardTab.h"

#include <QPointer>
#include <QWidget>

#include <QLineEdit>
class QTabBar;
class QToolButton;

namespace lirn {

/// The strip of board tabs above the content: the two home buttons, one tab per open board
/// (select, close, middle-click close, drag to reorder, double-click to rename in place), the
/// new-board button and the toolbar buttons. It keeps no model: setState() redraws it and
/// every action is handed back through a signal.
class PlainTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit PlainTabStrip(QWidget *parent = nullptr);

    void setState(const BoardTabStripState &state);
    const BoardTabStripState &state() const { return m_state; }
    QTabBar *tabBar() const { return m_tabs; }
    /// The rename field while a rename is in progress; null otherwise.
    QLineEdit *renameField() const { return m_rename; }
    /// Starts renaming the tab of this board (as a double-click on it does).
    void startRename(const QUuid &boardID);

signals:
    void selectHome();
    void browse();
    void selectBoard(const QUuid &boardID);
    void closeTab(const QUuid &boardID);
    void moveTab(const QUuid &boardID, int toIndex);
    void renameBoard(const QUuid &boardID, const QString &name);
    void newBoard();
    void openSearch();
    void toggleRightDrawer();
    void toggleMap();
    void settings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QUuid idAt(int index) const;
    void finishRename(bool commit);

    BoardTabStripState m_state;
    QTabBar *m_tabs;
    QToolButton *m_home;
    QToolButton *m_browse;
    QToolButton *m_search;
    QToolButton *m_research;
    QToolButton *m_map;
    QToolButton *m_settings;
    QPointer<QLineEdit> m_rename;
    QUuid m_renaming;
    bool m_rebuilding = false;
};

} // namespace lirn
