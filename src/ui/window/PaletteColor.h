#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace lirn {

/// The named colours every view of the window draws with. Every text colour reaches 4.5:1
/// against every background of its appearance.
enum class PaletteColor {
    /// The title-bar tab strip and the window's top bar.
    chromeBackground,
    /// Page background of the home, Browse, About and first-launch screens and the canvas host.
    appBackground,
    /// Side panels, sheets and the research overlay.
    panelBackground,
    /// The now-playing dock and the expanded player.
    dockBackground,
    /// Controls, placeholders, hovered or selected rows.
    controlFill,
    /// Raised surfaces (tiles, cards, sheets) and the floating panel's fill.
    surfaceBackground,
    /// Hover fill of track rows.
    rowHoverFill,
    /// 1-point borders and separators.
    hairline,
    hairlineStrong,
    textPrimary,
    textSecondary,
    /// Captions, hints and placeholders.
    textTertiary,
    /// Selection, links, active controls, progress.
    accent,
    /// Translucent accent fill of selected or highlighted rows.
    accentWash,
    /// The canvas host's drop-target outline.
    dropTargetAccent,
    /// The accent as text and links, and the fill of prominent buttons: the plain accent is
    /// too light for text on the light backgrounds.
    accentInk,
    /// Text on an accentInk fill.
    onAccent,
};

/// The colour's value in the dark or the light appearance.
QColor paletteColor(PaletteColor color, bool dark);

/// A colour as a style sheet writes it, its alpha kept ("#AARRGGBB").
inline QString cssColor(const QColor &color) {
    return color.name(QColor::HexArgb);
}
/// Every palette colour, in declaration order.
QList<PaletteColor> allPaletteColors();

} // namespace lirn
