#pragma once

#include "ui/window/Motion.h"

namespace lirn::browsemotion {

/// A shelf turning a page with its previous or next button.
inline Motion shelfPage() {
    return Motion::easeInOut(0.26);
}
/// A shelf scrolled by hand coming to rest on the nearest tile.
inline Motion shelfSnap() {
    return Motion::easeOut(0.22);
}
/// A tile's play badge showing or hiding as the pointer comes and goes.
inline Motion tileHover() {
    return Motion::easeOut(0.14);
}

} // namespace lirn::browsemotion
