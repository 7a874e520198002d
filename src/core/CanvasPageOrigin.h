#pragma once

#include <QString>

namespace lirn {

/// The fixed https origin under which the canvas page is loaded; OpenRouter requests send the
/// same origin as their referrer.
inline QString canvasPageOrigin() {
    return QStringLiteral("https://canvas.lirn.invalid");
}

} // namespace lirn
