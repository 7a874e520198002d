#pragma once

namespace lirn {

/// Declares the canvas's own URL schemes ("lirn-art" for artwork, "lirn-page" for a page too
/// large to load from a string) to the web engine. Must be called before the QApplication is
/// constructed, by the application's main() and by every test main that shows the canvas.
void registerCanvasUrlSchemes();

} // namespace lirn
