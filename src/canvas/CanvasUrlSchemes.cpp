#include "canvas/CanvasUrlSchemes.h"

#include "canvas/CanvasPageSchemeHandler.h"
#include "canvas/LirnArtworkSchemeHandler.h"

namespace lirn {

void registerCanvasUrlSchemes() {
    LirnArtworkSchemeHandler::registerScheme();
    CanvasPageSchemeHandler::registerScheme();
}

} // namespace lirn
