// The answers to the menu commands posted on the command centre.

#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/ContentView.h"
#include "ui/window/ContentViewWidgets.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowMotions.h"

#include <QShortcut>

namespace lirn {

void ContentView::runCanvasCommand(const QString &script) {
    if (!isBoardShowing() || !m_bridge || !m_bridge->webView())
        return;
    m_bridge->runScript(script);
}

void ContentView::installTabKeys() {
    // Window-wide, so they work while the canvas page has the keyboard: the page's view takes
    // only its editing keys before the window's shortcuts.
    const auto bind = [this](const QKeySequence &keys, int step) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { selectAdjacentTab(step); });
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
    bind(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
    // F2 renames the shown board in its tab, as a double click on the tab does.
    auto *rename = new QShortcut(QKeySequence(Qt::Key_F2), this);
    rename->setContext(Qt::WindowShortcut);
    connect(rename, &QShortcut::activated, this, [this] {
        if (isBoardShowing() && m_widgets)
            m_widgets->tabBar()->renameActiveTab();
    });
}

void ContentView::subscribeToCommands() {
    CommandCenter *center = &CommandCenter::defaultCenter();
    connect(center, &CommandCenter::openSettings, this, [this] {
        // The palette and the player close at once; only the drawer moves.
        m_showCommandPalette = false;
        m_showExpandedPlayer = false;
        refresh();
        withAnimation(windowmotion::rightDrawer(), [this] { openRightDrawer(RightPanelTab::settings); });
        // Asked for from the keyboard, the page takes the keyboard, as the research drawer does.
        if (m_widgets && m_widgets->settingsPanel())
            m_widgets->settingsPanel()->takeKeyboardFocus(Qt::ShortcutFocusReason);
    });
    connect(center, &CommandCenter::newBoard, this, [this] { createBoard(); });
    for (auto command : {&CommandCenter::showHome, &CommandCenter::toggleSidebar})
        connect(center, command, this, [this] {
            withAnimation(windowmotion::homeArea(), [this] { toggleHome(); });
            // Shown from the keyboard, the boards home takes the keyboard from the board it
            // covers.
            if (isBoardsHomeVisible() && m_widgets)
                m_widgets->boardsHome()->takeKeyboardFocus(Qt::ShortcutFocusReason);
        });
    connect(center, &CommandCenter::browse, this, [this] { showBrowse(); });
    connect(center, &CommandCenter::closeTab, this, [this] { closeSelectedTab(); });
    connect(center, &CommandCenter::reopenTab, this, [this] { reopenClosedTab(); });
    connect(center, &CommandCenter::addNote, this,
            [this] { runCanvasCommand(QStringLiteral("window.lirnBridge?.addNote()")); });
    connect(center, &CommandCenter::addZone, this,
            [this] { runCanvasCommand(QStringLiteral("window.lirnBridge?.addFrame()")); });
    connect(center, &CommandCenter::commandPalette, this, [this] { toggleQuickSearch(); });
    connect(center, &CommandCenter::boardSearch, this, [this] {
        if (m_browsing) {
            m_browseSearch = !m_browseSearch;
            refresh();
        } else {
            runCanvasCommand(QStringLiteral("window.lirnBridge?.openBoardSearch()"));
        }
    });
    connect(center, &CommandCenter::toggleRightDrawer, this, [this] {
        if (isBoardShowing())
            withAnimation(windowmotion::rightDrawer(), [this] { toggleResearchDrawer(); });
    });
    connect(center, &CommandCenter::zoomFit, this,
            [this] { runCanvasCommand(QStringLiteral("window.lirnBridge?.zoomToFit()")); });
    connect(center, &CommandCenter::zoomIn, this,
            [this] { runCanvasCommand(QStringLiteral("window.lirnBridge?.zoomIn()")); });
    connect(center, &CommandCenter::zoomOut, this,
            [this] { runCanvasCommand(QStringLiteral("window.lirnBridge?.zoomOut()")); });
    connect(center, &CommandCenter::togglePlayPause, this, [this] {
        if (m_musicService) {
            detach(m_musicService->playback()->togglePlayPause());
        }
    });
    connect(center, &CommandCenter::focusTrack, this, [this] { detach(jumpToPlayingCard()); });
    connect(center, &CommandCenter::openListening, this, [this] {
        if (!isBoardShowing())
            return;
        m_showRightDrawer = false;
        m_showExpandedPlayer = false;
        m_showCommandPalette = false;
        refresh();
        runCanvasCommand(QStringLiteral("window.lirnBridge?.openListening()"));
    });
}

} // namespace lirn
