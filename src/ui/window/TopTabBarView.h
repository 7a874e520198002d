#pragma once

#include "ui/window/TabBarItem.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace lirn {

class ChromeButton;
class DesktopPortalSettings;
class TabStrip;
class Theme;
class WindowButtonsView;

/// The strip of board tabs drawn in place of the window's title bar: the two home buttons, the
/// tabs with the new-board button, the toolbar buttons of the board (search, research, map,
/// settings) and the window's own minimise, maximise and close buttons on the side the desktop
/// puts them. Dragging a free part of the bar moves the window and a double click there
/// maximises it. The bar holds no model: the window sets its inputs and acts on its signals.
class TopTabBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int controlHeight = 28;
    static constexpr int barHeight = 44;

    /// portal may be null: the window buttons then stand on the right.
    TopTabBarView(Theme *theme, DesktopPortalSettings *portal, QWidget *parent = nullptr);

    void setTabs(const QList<TabBarItem> &tabs);
    QList<TabBarItem> tabs() const;
    /// The selected board; shown as the active tab unless the home shows.
    void setActiveBoardID(const QString &boardID);
    void setShowingHome(bool showingHome);
    void setBrowsing(bool browsing);
    /// The research drawer is open (and no home shows).
    void setShowRightDrawer(bool shown);
    void setSettingsVisible(bool visible);
    void setMapVisible(bool visible);

    /// Opens the rename field of the active tab (F2); false when no tab is active.
    bool renameActiveTab();

    TabStrip *tabStrip() const { return m_strip; }
    WindowButtonsView *windowButtons() const { return m_windowButtons; }
    /// The toolbar button by its hover name: "home", "browse", "search", "research", "map", "settings".
    ChromeButton *toolbarButton(const QString &hoverName) const;
    /// Puts the toolbar buttons back at the end of the window's Tab order, in their row's order,
    /// so that the first Tab goes into the content and the toolbar follows it. Widgets made
    /// later (a board's page, a drawer) join the order at its end, behind the toolbar, so the
    /// window calls this before each Tab moves the keyboard. The stops named in before (the
    /// dock's buttons) go between the content and the toolbar.
    void keepToolbarLastInTabOrder(const QList<QWidget *> &before = {});
    /// Space before the home button: room for the window buttons when they stand on the left.
    int leadingInset() const { return m_leadingInset; }

signals:
    void homeRequested();
    void browseRequested();
    void selected(const QString &boardID);
    void closeRequested(const QString &boardID);
    void moved(const QString &boardID, int index);
    void renameCommitted(const QString &boardID, const QString &title);
    void newTab();
    void reopen();
    void searchRequested();
    void researchDrawerToggled();
    void mapToggled();
    void settingsToggled();
    /// A drag on a free part of the bar handed the window to the window manager's move.
    void windowMoveStarted(bool accepted);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ChromeButton *addToolbarButton(const QString &hoverName, const QString &symbol, const QString &text);
    void updateToolbar();
    void updateChrome();
    bool isFreePart(QObject *object) const;

    Theme *m_theme;
    QPointer<DesktopPortalSettings> m_portal;
    QHBoxLayout *m_row;
    QWidget *m_leadingGap;
    QWidget *m_trailingGap;
    WindowButtonsView *m_windowButtons;
    TabStrip *m_strip;
    QList<ChromeButton *> m_toolbar;
    QWidget *m_rightGroup;
    QWidget *m_buttonsGap;
    QPointer<QWidget> m_watchedWindow;

    QString m_activeBoardID;
    bool m_showingHome = true;
    bool m_browsing = true;
    bool m_showRightDrawer = false;
    bool m_settingsVisible = false;
    bool m_mapVisible = false;
    int m_leadingInset = 10;

    bool m_freePress = false;
    QPoint m_freePressPos;
};

} // namespace lirn
