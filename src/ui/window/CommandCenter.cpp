/*
 * Turns command names into signals, and describes the menu items that carry those names. One table
 * pairs each name with its signal; the list of names, the validity check and the delivery all read
 * it, so they agree on what a command is. A post is checked against the table first, then
 * delivered directly or queued to the centre's own thread, where the general signal goes out
 * before the specific one.
 */
#include "ui/window/CommandCenter.h"

#include <QCoreApplication>
#include <QThread>

namespace lirn {

namespace {

using Signal = void (CommandCenter::*)();

// Holds a pointer to the name, not a copy. The names are static members, so the pointer stays
// valid for the life of the program.
struct Entry {
    const QString *name;
    Signal signal;
};

// A new command needs a row here, or post refuses its name. The row order is also the order
// commandNames returns. The list is built on first use, and C++ guards that initialisation when
// several threads arrive at once.
const QList<Entry> &entries() {
    static const QList<Entry> list = {
        {&CommandCenter::newBoardName, &CommandCenter::newBoard},
        {&CommandCenter::addNoteName, &CommandCenter::addNote},
        {&CommandCenter::addZoneName, &CommandCenter::addZone},
        {&CommandCenter::zoomFitName, &CommandCenter::zoomFit},
        {&CommandCenter::zoomInName, &CommandCenter::zoomIn},
        {&CommandCenter::zoomOutName, &CommandCenter::zoomOut},
        {&CommandCenter::openListeningName, &CommandCenter::openListening},
        {&CommandCenter::focusTrackName, &CommandCenter::focusTrack},
        {&CommandCenter::togglePlayPauseName, &CommandCenter::togglePlayPause},
        {&CommandCenter::commandPaletteName, &CommandCenter::commandPalette},
        {&CommandCenter::boardSearchName, &CommandCenter::boardSearch},
        {&CommandCenter::toggleSidebarName, &CommandCenter::toggleSidebar},
        {&CommandCenter::openSettingsName, &CommandCenter::openSettings},
        {&CommandCenter::toggleRightDrawerName, &CommandCenter::toggleRightDrawer},
        {&CommandCenter::browseName, &CommandCenter::browse},
        {&CommandCenter::showHomeName, &CommandCenter::showHome},
        {&CommandCenter::reopenTabName, &CommandCenter::reopenTab},
        {&CommandCenter::closeTabName, &CommandCenter::closeTab},
    };
    return list;
}

} // namespace

QStringList CommandCenter::commandNames() {
    QStringList names;
    for (const Entry &entry : entries())
        names.append(*entry.name);
    return names;
}

bool CommandCenter::isCommandName(const QString &name) {
    for (const Entry &entry : entries())
        if (*entry.name == name)
            return true;
    return false;
}

// The list is built anew on each call. Items are told apart by name, not title: "All Boards"
// stands for both showHome and toggleSidebar.
QList<CommandCenter::MenuItem> CommandCenter::menuItems() {
    return {
        {openSettingsName, QStringLiteral("Settings…"), QKeySequence(QStringLiteral("Ctrl+,"))},
        {newBoardName, QStringLiteral("New Board"), QKeySequence(QStringLiteral("Ctrl+T"))},
        {showHomeName, QStringLiteral("All Boards"), QKeySequence(QStringLiteral("Shift+Ctrl+H"))},
        {browseName, QStringLiteral("Browse Albums"), QKeySequence(QStringLiteral("Ctrl+2"))},
        {closeTabName, QStringLiteral("Close Tab"), QKeySequence(QStringLiteral("Ctrl+W"))},
        {reopenTabName, QStringLiteral("Reopen Closed Board"), QKeySequence(QStringLiteral("Shift+Ctrl+T"))},
        {addNoteName, QStringLiteral("Add Note Card"), QKeySequence(QStringLiteral("Shift+Ctrl+N"))},
        {addZoneName, QStringLiteral("Create Section"), QKeySequence(QStringLiteral("Ctrl+G"))},
        {commandPaletteName, QStringLiteral("Quick Search"), QKeySequence(QStringLiteral("Ctrl+K"))},
        {boardSearchName, QStringLiteral("Find on Board"), QKeySequence(QStringLiteral("Ctrl+F"))},
        {toggleSidebarName, QStringLiteral("All Boards"), QKeySequence(QStringLiteral("Ctrl+B"))},
        {toggleRightDrawerName, QStringLiteral("Toggle Research"),
         QKeySequence(QStringLiteral("Shift+Ctrl+B"))},
        {zoomFitName, QStringLiteral("Zoom to Fit"), QKeySequence(QStringLiteral("Ctrl+0"))},
        {zoomInName, QStringLiteral("Zoom In"), QKeySequence(QStringLiteral("Ctrl+="))},
        {zoomOutName, QStringLiteral("Zoom Out"), QKeySequence(QStringLiteral("Ctrl+-"))},
        {togglePlayPauseName, QStringLiteral("Play / Pause"), QKeySequence(QStringLiteral("Shift+Ctrl+P"))},
        {focusTrackName, QStringLiteral("Jump to Track"), QKeySequence(QStringLiteral("Ctrl+J"))},
        {openListeningName, QStringLiteral("Listen Later and Saved Views…"), QKeySequence()},
    };
}

// An unknown name still gives a usable item: "x" comes back with the name "x", the title "x" and
// no keys.
CommandCenter::MenuItem CommandCenter::menuItem(const QString &command) {
    for (const MenuItem &item : menuItems())
        if (item.name == command)
            return item;
    return {command, command, {}};
}

// A QObject belongs to the thread that creates it, so the first call decides where commands are
// delivered. It has to come from the main thread for the class's promise to hold.
CommandCenter &CommandCenter::defaultCenter() {
    // Made on first use and kept for the life of the process, like the platform's centre.
    static CommandCenter *center = new CommandCenter();
    return *center;
}

CommandCenter::CommandCenter(QObject *parent) : QObject(parent) {}

bool CommandCenter::post(const QString &name) {
    // Checked on the calling thread before any hand-over, so a caller on another thread also
    // learns at once that a name is unknown.
    if (!isCommandName(name))
        return false;
    if (QThread::currentThread() != thread()) {
        // The lambda owns a copy of the name, because the caller's string may be gone when the
        // event loop runs it. With the centre as context, the call is dropped if the centre is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this, name] { deliver(name); }, Qt::QueuedConnection);
        // Here true means accepted, not yet delivered.
        return true;
    }
    // On the centre's own thread, directly connected slots have run by the time post returns.
    deliver(name);
    return true;
}

void CommandCenter::deliver(const QString &name) {
    emit posted(name);
    for (const Entry &entry : entries()) {
        if (*entry.name == name) {
            // The signal is called through its member pointer, which replaces a branch for each
            // command.
            emit(this->*entry.signal)();
            return;
        }
    }
}

} // namespace lirn
