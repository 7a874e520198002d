#pragma once

#include <QString>

namespace lirn::test {

/// The folder holding the built canvas page: the build's "bin" (with "CanvasWeb/index.html")
/// or the source tree's "canvas-web/dist" (with "index.html"); empty when the page has not been
/// built.
QString builtCanvasPageRoot();

/// What a test that needs the page says when builtCanvasPageRoot() is empty.
inline constexpr const char *canvasPageNotBuiltMessage =
    "The canvas page is not built: run \"npm ci && npm run build\" in canvas-web/ (scripts/test "
    "does this before the tests) so canvas-web/dist/index.html exists.";

} // namespace lirn::test
