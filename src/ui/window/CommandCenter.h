#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace lirn {

/// The process-wide centre through which the menus reach the main window: each menu command is
/// posted as a notification named "lirn.<command>" with no data, and whoever shows the main
/// window's content subscribes to the notifications it answers. Menus and the window hold no
/// reference to each other. Lives on the main thread; posting from another thread is handed
/// to the main thread.
///
/// Usage: CommandCenter::defaultCenter().post(CommandCenter::newBoard) from a menu action;
/// connect(&CommandCenter::defaultCenter(), &CommandCenter::newBoard, ...) to answer.
class CommandCenter : public QObject {
    Q_OBJECT
public:
    /// One menu item that posts a command: its title and its keys (Ctrl where the system
    /// says Command; empty for none).
    struct MenuItem {
        QString name;
        QString title;
        QKeySequence keys;
    };

    /// The eighteen command names, in declaration order.
    static QStringList commandNames();
    /// Whether the text is one of the eighteen names.
    static bool isCommandName(const QString &name);
    /// The menu items that post commands, in the order of the menus ("Close Tab" is the
    /// Ctrl+W item while a board is showing; it closes the window otherwise).
    static QList<MenuItem> menuItems();
    /// The menu item that posts the command (the name as its title and no keys for a name
    /// that no menu item posts).
    static MenuItem menuItem(const QString &command);

    /// The one centre of the process, created on first use.
    static CommandCenter &defaultCenter();

    explicit CommandCenter(QObject *parent = nullptr);

    /// Posts the named command: emits posted(name) and the command's own signal. Returns
    /// false (and posts nothing) for a name that is not a command name. Called off the main
    /// thread, the notification is delivered on the main thread and true is returned.
    bool post(const QString &name);

    static inline const QString newBoardName = QStringLiteral("lirn.newBoard");
    static inline const QString addNoteName = QStringLiteral("lirn.addNote");
    static inline const QString addZoneName = QStringLiteral("lirn.addZone");
    static inline const QString zoomFitName = QStringLiteral("lirn.zoomFit");
    static inline const QString zoomInName = QStringLiteral("lirn.zoomIn");
    static inline const QString zoomOutName = QStringLiteral("lirn.zoomOut");
    static inline const QString openListeningName = QStringLiteral("lirn.openListening");
    static inline const QString focusTrackName = QStringLiteral("lirn.focusTrack");
    static inline const QString togglePlayPauseName = QStringLiteral("lirn.togglePlayPause");
    static inline const QString commandPaletteName = QStringLiteral("lirn.commandPalette");
    static inline const QString boardSearchName = QStringLiteral("lirn.boardSearch");
    static inline const QString toggleSidebarName = QStringLiteral("lirn.toggleSidebar");
    static inline const QString openSettingsName = QStringLiteral("lirn.openSettings");
    static inline const QString toggleRightDrawerName = QStringLiteral("lirn.toggleRightDrawer");
    static inline const QString browseName = QStringLiteral("lirn.browse");
    static inline const QString showHomeName = QStringLiteral("lirn.showHome");
    static inline const QString reopenTabName = QStringLiteral("lirn.reopenTab");
    static inline const QString closeTabName = QStringLiteral("lirn.closeTab");

signals:
    /// Every posted command, by name.
    void posted(const QString &name);

    void newBoard();
    void addNote();
    void addZone();
    void zoomFit();
    void zoomIn();
    void zoomOut();
    void openListening();
    void focusTrack();
    void togglePlayPause();
    void commandPalette();
    void boardSearch();
    void toggleSidebar();
    void openSettings();
    void toggleRightDrawer();
    void browse();
    void showHome();
    void reopenTab();
    void closeTab();

private:
    void deliver(const QString &name);
};

} // namespace lirn
