#pragma once

#include <QByteArray>

namespace lirn {

/// Declares one scheme of ours with host syntax, secure and open to CORS requests, as every
/// page-facing scheme of the canvas needs; a scheme already declared is left as it is.
void registerSecureHostScheme(const QByteArray &name);

/// Declares the canvas's own URL schemes ("lirn-art" for artwork, "lirn-page" for a page too
/// large to load from a string) to the web engine. Must be called before the QApplication is
/// constructed, by the application's main() and by every test main that shows the canvas.
void registerCanvasUrlSchemes();

} // namespace lirn
