#include "app/MainMenuBar.h"

#include "canvas/TldrawCanvasBridge.h"
#include "music/MusicService.h"

#include <QAction>
#include <QMenu>

namespace lirn {

MainMenuBar::MainMenuBar(Actions actions, MusicService *music, QWidget *parent)
    : QMenuBar(parent), m_actions(std::move(actions)), m_music(music) {
    QMenu *app = addMenu(QStringLiteral("&Lirn"));
    add(app, QStringLiteral("About Lirn"), {}, m_actions.showAbout);
    QAction *updates = add(app, QStringLiteral("Check for Updates…"), {}, [] {});
    // No update framework exists on this platform: packages bring new versions.
    updates->setEnabled(false);
    app->addSeparator();
    post(app, QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
         QStringLiteral("lirn.openSettings"));
    app->addSeparator();
    add(app, QStringLiteral("Log Out…"), {}, m_actions.logOut);
    app->addSeparator();
    QAction *quit = add(app, QStringLiteral("Quit Lirn"), QKeySequence(Qt::CTRL | Qt::Key_Q), m_actions.quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *file = addMenu(QStringLiteral("&File"));
    post(file, QStringLiteral("New Board"), QKeySequence(Qt::CTRL | Qt::Key_T),
         QStringLiteral("lirn.newBoard"));
    post(file, QStringLiteral("All Boards"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
         QStringLiteral("lirn.showHome"));
    post(file, QStringLiteral("Browse Albums"), QKeySequence(Qt::CTRL | Qt::Key_2),
         QStringLiteral("lirn.browse"));
    m_closeItem = add(file, QStringLiteral("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W),
                      m_actions.closeTabOrWindow);
    post(file, QStringLiteral("Reopen Closed Board"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
         QStringLiteral("lirn.reopenTab"));
    file->addSeparator();
    m_boardItems << post(file, QStringLiteral("Add Note Card"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), QStringLiteral("lirn.addNote"));
    m_boardItems << post(file, QStringLiteral("Create Section"), QKeySequence(Qt::CTRL | Qt::Key_G),
                         QStringLiteral("lirn.addZone"));

    QMenu *canvas = addMenu(QStringLiteral("&Canvas"));
    m_boardOrBrowseItems << post(canvas, QStringLiteral("Quick Search"), QKeySequence(Qt::CTRL | Qt::Key_K),
                                 QStringLiteral("lirn.commandPalette"));
    m_boardOrBrowseItems << post(canvas, QStringLiteral("Find on Board"), QKeySequence(Qt::CTRL | Qt::Key_F),
                                 QStringLiteral("lirn.boardSearch"));
    canvas->addSeparator();
    post(canvas, QStringLiteral("All Boards"), QKeySequence(Qt::CTRL | Qt::Key_B),
         QStringLiteral("lirn.toggleSidebar"));
    m_boardItems << post(canvas, QStringLiteral("Toggle Research"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
                         QStringLiteral("lirn.toggleRightDrawer"));
    canvas->addSeparator();
    m_boardItems << post(canvas, QStringLiteral("Zoom to Fit"), QKeySequence(Qt::CTRL | Qt::Key_0),
                         QStringLiteral("lirn.zoomFit"));
    m_boardItems << post(canvas, QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                         QStringLiteral("lirn.zoomIn"));
    m_boardItems << post(canvas, QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                         QStringLiteral("lirn.zoomOut"));

    QMenu *playback = addMenu(QStringLiteral("&Playback"));
    post(playback, QStringLiteral("Play / Pause"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
         QStringLiteral("lirn.togglePlayPause"));
    m_jumpItem = post(playback, QStringLiteral("Jump to Track"), QKeySequence(Qt::CTRL | Qt::Key_J),
                      QStringLiteral("lirn.focusTrack"));
    add(playback, QStringLiteral("Next Track"), QKeySequence(Qt::CTRL | Qt::Key_Right), m_actions.nextTrack);
    add(playback, QStringLiteral("Previous Track"), QKeySequence(Qt::CTRL | Qt::Key_Left),
        m_actions.previousTrack);
    playback->addSeparator();
    m_boardItems << post(playback, QStringLiteral("Listen Later and Saved Views…"), {},
                         QStringLiteral("lirn.openListening"));

    if (m_music)
        connect(m_music, &MusicService::currentTitleChanged, this, &MainMenuBar::updateStates);
    updateStates();
}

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

QAction *MainMenuBar::post(QMenu *menu, const QString &title, const QKeySequence &shortcut,
                           const QString &command) {
    QAction *item = add(menu, title, shortcut, [this, command] {
        if (m_actions.postCommand)
            m_actions.postCommand(command);
    });
    if (!m_byCommand.contains(command))
        m_byCommand.insert(command, item);
    return item;
}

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
    updateStates();
}

void MainMenuBar::updateStates() {
    const bool board = m_bridge && m_bridge->boardVisible();
    const bool browse = m_bridge && m_bridge->browseVisible();
    for (QAction *item : std::as_const(m_boardItems))
        item->setEnabled(board);
    for (QAction *item : std::as_const(m_boardOrBrowseItems))
        item->setEnabled(board || browse);
    m_closeItem->setText(board ? QStringLiteral("Close Tab") : QStringLiteral("Close Window"));
    m_jumpItem->setEnabled(m_music && m_music->currentTitle().has_value());
}

} // namespace lirn
