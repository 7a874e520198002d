/*
 * Formats a colour as hex text, converting it to RGB first so that one held as HSV or CMYK also
 * yields red, green and blue.
 */
#include "music/ColorHex.h"

#include <algorithm>
#include <cmath>

namespace lirn {

namespace {

int component255(float value) {
    // std::round rounds halves away from zero.
    const double scaled = std::round(double(value) * 255.0);
    // The range 0 to 255 keeps each component at two digits; 0.5 gives 127.5, rounded to 128,
    // written "80".
    return int(std::clamp(scaled, 0.0, 255.0));
}

} // namespace

std::optional<QString> cgColorHexString(const std::optional<QColor> &color) {
    if (!color || !color->isValid())
        return std::nullopt;
    const QColor rgb = color->toRgb();
    if (!rgb.isValid())
        return std::nullopt;
    return QString::asprintf("#%02X%02X%02X", component255(rgb.redF()), component255(rgb.greenF()),
                             component255(rgb.blueF()));
}

} // namespace lirn
