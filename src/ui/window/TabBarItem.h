#pragma once

#include <QList>
#include <QString>

namespace lirn {

/// One tab of the title-bar tab strip, as the window hands it to TopTabBarView.
struct TabBarItem {
    /// The board's id text (the tab's identity in every signal).
    QString boardID;
    QString title;
    /// Work is running for the board (research, the sonic map): a spinner shows before the title.
    bool busy = false;

    bool operator==(const TabBarItem &other) const = default;
};

} // namespace lirn
