#pragma once

#include "store/BoardContent.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace lirn {

/// A board's native cards, zones and connections, in the order the store yields them.
using BoardNativeRecords = NativeContent;

/// The layout the page builds a new board from when a board has native cards but no document:
/// {"mode": "populate", "zones", "items", "edges"}. Note cards are left out, and so is every
/// connection that touches a card without an item.
class SeedLayout {
public:
    /// The whole layout; none when it holds a number that is not finite.
    static std::optional<QJsonObject> build(const BoardNativeRecords &records);
    /// One card's item: position scaled into -1...1 ("x" by 560, "y" by 320) and the title of
    /// the first zone whose frame holds the card's stored point (left and top edges inside).
    static QJsonObject item(const CanvasNode &node, const QList<CanvasZone> &zones);
    /// Whether the point lies in the frame, counting the left and top edges as inside and the
    /// right and bottom edges as outside.
    static bool frameContains(const CanvasZone &zone, double x, double y);
};

} // namespace lirn
