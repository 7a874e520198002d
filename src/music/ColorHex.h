#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace lirn {

/// Hexadecimal colour text "#RRGGBB" of a colour in sRGB, each component times 255 rounded
/// half away from zero; absent for an absent or invalid colour.
std::optional<QString> cgColorHexString(const std::optional<QColor> &color);

} // namespace lirn
