#pragma once

// Definitions shared by the bridge's source files; not part of its interface.

#include "canvas/TldrawCanvasBridge.h"
#include "store/CanvasBoard.h"

namespace lirn {

/// A board load asked for before the page was ready; the board is held whole.
struct TldrawCanvasBridge::PendingBoardLoad {
    CanvasBoard board;
    /// A load that keeps the current theme is parked as light.
    bool isDark = false;
};

} // namespace lirn
