#pragma once

#include <QHash>
#include <QMenuBar>
#include <QPointer>

#include "ui/window/CommandCenter.h"

#include <functional>

class QAction;

namespace lirn {

class MusicPlayback;
class TldrawCanvasBridge;

/// The application's menus. Nearly every item posts a command name ("lirn.newBoard", …) that
/// the main window's content handles while it is on screen; a few act directly. Ctrl stands
/// for Command. Items that need a board (or browse) follow the bridge's flags.
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &command)> postCommand;
        std::function<void()> showAbout;
        std::function<void()> logOut;
        std::function<void()> closeTabOrWindow;
        std::function<void()> nextTrack;
        std::function<void()> previousTrack;
        std::function<void()> quit;
    };

    MainMenuBar(Actions actions, MusicPlayback *nowPlaying, QWidget *parent = nullptr);

    /// Follows another bridge's visibility flags (the reset replaces the bridge).
    void setBridge(TldrawCanvasBridge *bridge);

    /// The item with this title in the menu of that title (the first when two share one).
    QAction *item(const QString &menu, const QString &title) const;
    /// The item that posts the command.
    QAction *itemPosting(const QString &command) const { return m_byCommand.value(command); }

private:
    QAction *add(QMenu *menu, const QString &title, const QKeySequence &shortcut,
                 std::function<void()> action);
    /// An item that posts the command, with the title and keys the command centre gives it.
    QAction *post(QMenu *menu, const QString &command);
    void updateStates();

    Actions m_actions;
    QPointer<MusicPlayback> m_playback;
    QPointer<TldrawCanvasBridge> m_bridge;
    QList<QMetaObject::Connection> m_bridgeConnections;
    QHash<QString, QAction *> m_byCommand;
    QList<QAction *> m_boardItems;
    QList<QAction *> m_boardOrBrowseItems;
    QAction *m_closeItem = nullptr;
    QAction *m_jumpItem = nullptr;
};

} // namespace lirn
