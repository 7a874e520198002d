#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace lirn {

/// One open board as the tab strip draws it. The main window builds the list on every change
/// of its tabs, boards or jobs; the strip keeps no model of its own and hands every action
/// back to the window (select, close, rename, move, new board).
struct BoardTab {
    QUuid id;
    /// The board's name.
    QString title;
    /// The board's symbol name ("square.grid.2x2", "music.note", ...).
    QString iconName;
    /// A research job or the sonic map works on the board.
    bool busy = false;

    bool operator==(const BoardTab &other) const = default;
};

/// Everything the tab strip shows besides the tabs.
struct BoardTabStripState {
    QList<BoardTab> tabs;
    /// The active tab's board; null when none.
    QUuid activeBoardID;
    bool isShowingHome = true;
    bool browsing = true;
    /// The research launcher is visible.
    bool showRightDrawer = false;
    bool settingsVisible = false;
    bool mapVisible = false;

    bool operator==(const BoardTabStripState &other) const = default;
};

} // namespace lirn
