/*
 * Builds the application's menus and keeps their items enabled or disabled to match what is on
 * screen. The constructor fills each menu through add(), for items that call a given function, and
 * post(), for items that send a command name through m_actions.postCommand. Some of those items
 * are also collected in m_boardItems and m_boardOrBrowseItems; updateStates() walks these lists
 * whenever the bridge's visibility flags or the playing title change. m_bridge is null until
 * setBridge() is called, so board items start out disabled.
 */
#include "app/MainMenuBar.h"

#include "canvas/TldrawCanvasBridge.h"
#include "music/MusicPlayback.h"
#include "ui/window/CommandCenter.h"

#include <QAction>
#include <QMenu>

namespace lirn {

MainMenuBar::MainMenuBar(Actions actions, MusicPlayback *nowPlaying, QWidget *parent)
    : QMenuBar(parent), m_actions(std::move(actions)), m_playback(nowPlaying) {
    QMenu *app = addMenu(QStringLiteral("&Lirn"));
    add(app, QStringLiteral("About Lirn"), {}, m_actions.showAbout);
    QAction *updates = add(app, QStringLiteral("Check for Updates…"), {}, [] {});
    // No update framework exists on this platform: packages bring new versions.
    updates->setEnabled(false);
    app->addSeparator();
    post(app, CommandCenter::openSettingsName);
    app->addSeparator();
    add(app, QStringLiteral("Log Out…"), {}, m_actions.logOut);
    app->addSeparator();
    QAction *quit = add(app, QStringLiteral("Quit Lirn"), QKeySequence(Qt::CTRL | Qt::Key_Q), m_actions.quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *file = addMenu(QStringLiteral("&File"));
    post(file, CommandCenter::newBoardName);
    post(file, CommandCenter::showHomeName);
    post(file, CommandCenter::browseName);
    // Takes the close-tab command's keys but calls its own action instead of posting, so
    // itemPosting() does not find it. It belongs to neither list: it stays enabled without a
    // board, and only its text changes.
    m_closeItem = add(file, QStringLiteral("Close Window"),
                      CommandCenter::menuItem(CommandCenter::closeTabName).keys, m_actions.closeTabOrWindow);
    post(file, CommandCenter::reopenTabName);
    file->addSeparator();
    m_boardItems << post(file, CommandCenter::addNoteName);
    m_boardItems << post(file, CommandCenter::addZoneName);

    QMenu *canvas = addMenu(QStringLiteral("&Canvas"));
    m_boardOrBrowseItems << post(canvas, CommandCenter::commandPaletteName);
    m_boardOrBrowseItems << post(canvas, CommandCenter::boardSearchName);
    canvas->addSeparator();
    post(canvas, CommandCenter::toggleSidebarName);
    m_boardItems << post(canvas, CommandCenter::toggleRightDrawerName);
    canvas->addSeparator();
    m_boardItems << post(canvas, CommandCenter::zoomFitName);
    m_boardItems << post(canvas, CommandCenter::zoomInName);
    m_boardItems << post(canvas, CommandCenter::zoomOutName);

    QMenu *playback = addMenu(QStringLiteral("&Playback"));
    post(playback, CommandCenter::togglePlayPauseName);
    m_jumpItem = post(playback, CommandCenter::focusTrackName);
    add(playback, QStringLiteral("Next Track"), QKeySequence(Qt::CTRL | Qt::Key_Right), m_actions.nextTrack);
    add(playback, QStringLiteral("Previous Track"), QKeySequence(Qt::CTRL | Qt::Key_Left),
        m_actions.previousTrack);
    playback->addSeparator();
    m_boardItems << post(playback, CommandCenter::openListeningName);

    if (m_playback)
        connect(m_playback, &MusicPlayback::currentTitleChanged, this, &MainMenuBar::updateStates);
    // Must come after all menus are built, because updateStates() uses m_closeItem and m_jumpItem
    // without a null check.
    updateStates();
}

// An empty key sequence leaves the item without a shortcut, and an empty function makes it do
// nothing when chosen.
QAction *MainMenuBar::add(QMenu *menu, const QString &title, const QKeySequence &shortcut,
                          std::function<void()> action) {
    QAction *item = menu->addAction(title);
    item->setShortcut(shortcut);
    // Shortcuts work in every window of the application, as menu key equivalents do.
    item->setShortcutContext(Qt::ApplicationShortcut);
    connect(item, &QAction::triggered, this, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

// The callback is looked up in m_actions when the item is triggered, whereas add() stores its own
// copy of the function it is given.
QAction *MainMenuBar::post(QMenu *menu, const QString &command) {
    const CommandCenter::MenuItem entry = CommandCenter::menuItem(command);
    QAction *item = add(menu, entry.title, entry.keys, [this, command] {
        if (m_actions.postCommand)
            m_actions.postCommand(command);
    });
    // The first item that posts a command stays the one itemPosting() returns.
    if (!m_byCommand.contains(command))
        m_byCommand.insert(command, item);
    return item;
}

// Menu titles are compared without their mnemonic mark, so "File" finds "&File"; item titles must
// match exactly as they read now. The close item is therefore found as "Close Tab" only while a
// board is visible.
QAction *MainMenuBar::item(const QString &menu, const QString &title) const {
    for (QAction *menuAction : actions()) {
        if (!menuAction->menu() || menuAction->text().remove(QLatin1Char('&')) != menu)
            continue;
        for (QAction *entry : menuAction->menu()->actions())
            if (entry->text() == title)
                return entry;
    }
    return nullptr;
}

void MainMenuBar::setBridge(TldrawCanvasBridge *bridge) {
    for (const QMetaObject::Connection &connection : std::as_const(m_bridgeConnections))
        disconnect(connection);
    m_bridgeConnections.clear();
    m_bridge = bridge;
    if (bridge) {
        m_bridgeConnections << connect(bridge, &TldrawCanvasBridge::boardVisibleChanged, this,
                                       &MainMenuBar::updateStates)
                            << connect(bridge, &TldrawCanvasBridge::browseVisibleChanged, this,
                                       &MainMenuBar::updateStates);
    }
    // The signals tell only of later changes, so the flags the new bridge already has are read
    // here. With a null bridge this disables the board items.
    updateStates();
}

// With browse visible and no board, the command palette and board search are enabled, the zoom
// items are not, and the close item reads "Close Window". Disabling an item also stops its
// shortcut.
void MainMenuBar::updateStates() {
    const bool board = m_bridge && m_bridge->boardVisible();
    const bool browse = m_bridge && m_bridge->browseVisible();
    for (QAction *item : std::as_const(m_boardItems))
        item->setEnabled(board);
    for (QAction *item : std::as_const(m_boardOrBrowseItems))
        item->setEnabled(board || browse);
    m_closeItem->setText(board ? QStringLiteral("Close Tab") : QStringLiteral("Close Window"));
    m_jumpItem->setEnabled(m_playback && m_playback->currentTitle().has_value());
}

} // namespace lirn
