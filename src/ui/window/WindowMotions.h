#pragma once

#include "ui/window/Motion.h"

namespace lirn::windowmotion {

/// The home area (boards home and Browse) covering or uncovering the canvas.
inline Motion homeArea() {
    return Motion::easeInOut(0.14);
}
/// The right drawer opening, closing or changing its page.
inline Motion rightDrawer() {
    return Motion::easeInOut(0.16);
}
/// The status pills coming and going.
inline Motion statusPills() {
    return Motion::easeInOut(0.18);
}
/// The expanded player closing (its close button, Escape, or before a jump to the board).
inline Motion closeExpandedPlayer() {
    return Motion::easeInOut(0.18);
}
/// The dock opening or closing the expanded player.
inline Motion toggleExpandedPlayer() {
    return Motion::easeInOut(0.2);
}

} // namespace lirn::windowmotion
