#pragma once

#include <QColor>
#include <QString>

namespace lirn {

/// A colour with opacity from hexadecimal text of 3 (RGB, each digit doubled), 6 (RRGGBB) or
/// 8 (AARRGGBB) characters once non-alphanumeric characters are trimmed from both ends; an
/// optional 0x prefix is read by the scanner but still counts as two characters. Any other
/// length gives the opaque light accent #008FD5.
QColor colorFromHex(const QString &text);

/// An opaque colour from hexadecimal text, trimmed and scanned as colorFromHex but with no
/// length test: red, green and blue are always bits 16-23, 8-15 and 0-7 of the value read.
QColor opaqueColorFromHex(const QString &text);

/// opaqueColorFromHex of the dark text in the dark appearance, else of the light text.
QColor dynamicHexColor(bool dark, const QString &darkHex, const QString &lightHex);

/// White at darkAlpha in the dark appearance, else #0D1117 at lightAlpha.
QColor translucentInkColor(bool dark, double darkAlpha, double lightAlpha);

} // namespace lirn
