#pragma once

#include <QJsonObject>

#include <optional>

namespace lirn {

/// How far in from the left and right edges of the page its open side panels reach, in the
/// page's pixels; 0 on a side with none. The app keeps its own messages over the board clear
/// of them.
struct PageSidePanels {
    int left = 0;
    int right = 0;

    bool operator==(const PageSidePanels &) const = default;

    /// Both spans required, whole numbers of 0 or more; a span past any window is kept to one.
    static std::optional<PageSidePanels> fromJson(const QJsonObject &object);
};

} // namespace lirn
