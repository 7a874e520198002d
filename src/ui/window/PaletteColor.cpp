/*
 * Maps each colour role to its value in the dark or light appearance. Solid colours go through
 * hexPair as pairs of text, parsed on each call; the hover fill and hairlines are ink at low
 * opacity, so they tint what they are drawn over. Nothing is cached.
 */
#include "ui/window/PaletteColor.h"

#include "ui/window/HexColor.h"

namespace lirn {

namespace {

QColor hexPair(bool dark, const char *darkHex, const char *lightHex) {
    return dynamicHexColor(dark, QString::fromLatin1(darkHex), QString::fromLatin1(lightHex));
}

} // namespace

QColor paletteColor(PaletteColor color, bool dark) {
    switch (color) {
    case PaletteColor::chromeBackground:
        return hexPair(dark, "#181C25", "#FFFFFF");
    case PaletteColor::appBackground:
        return hexPair(dark, "#12151C", "#FFFFFF");
    case PaletteColor::panelBackground:
        return hexPair(dark, "#181C25", "#F7F8FA");
    case PaletteColor::dockBackground:
        return hexPair(dark, "#1E232E", "#FFFFFF");
    case PaletteColor::controlFill:
        return hexPair(dark, "#242A37", "#F0F2F6");
    case PaletteColor::surfaceBackground:
        return hexPair(dark, "#1E232E", "#FFFFFF");
    case PaletteColor::rowHoverFill:
        return translucentInkColor(dark, 0.08, 0.05);
    case PaletteColor::hairline:
        return translucentInkColor(dark, 0.09, 0.08);
    case PaletteColor::hairlineStrong:
        return translucentInkColor(dark, 0.16, 0.15);
    case PaletteColor::textPrimary:
        return hexPair(dark, "#F4F7FA", "#0D1117");
    case PaletteColor::textSecondary:
        return hexPair(dark, "#9CA4B2", "#5B626E");
    case PaletteColor::textTertiary:
        // Lighter (dark) and darker (light) than the first values, which stayed near 3:1.
        return hexPair(dark, "#8E96A4", "#646B78");
    case PaletteColor::accent:
        return hexPair(dark, "#38B6FF", "#008FD5");
    case PaletteColor::accentWash:
        // The accent as fractions, since hexPair yields only opaque colours: 0.22 * 255 is about
        // 56 = 0x38 and 0.714 * 255 about 182 = 0xB6, as in #38B6FF.
        return dark ? QColor::fromRgbF(0.22f, 0.714f, 1.0f, 0.16f)
                    : QColor::fromRgbF(0.0f, 0.561f, 0.835f, 0.11f);
    case PaletteColor::dropTargetAccent:
        return hexPair(dark, "#38B6FF", "#008FD5");
    case PaletteColor::accentInk:
        return hexPair(dark, "#38B6FF", "#006DA3");
    case PaletteColor::onAccent:
        return hexPair(dark, "#041521", "#FFFFFF");
    }
    // Reached only by a number cast to PaletteColor that matches no case; the colour is then
    // invalid.
    return {};
}

QList<PaletteColor> allPaletteColors() {
    QList<PaletteColor> colors;
    // Relies on the enum's numbers running without gaps from chromeBackground to onAccent; a
    // colour placed after onAccent would be left out.
    for (int i = int(PaletteColor::chromeBackground); i <= int(PaletteColor::onAccent); ++i)
        colors.append(PaletteColor(i));
    return colors;
}

} // namespace lirn
