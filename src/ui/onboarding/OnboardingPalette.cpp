/*
 * Gathers the window palette's colours for one appearance, which is either given or read from a
 * widget; without a widget it is light.
 */
#include "ui/onboarding/OnboardingPalette.h"

#include "ui/window/PaletteColor.h"
#include "ui/window/Theme.h"

#include <QWidget>

namespace lirn::onboarding {

OnboardingPalette OnboardingPalette::forAppearance(bool dark) {
    // The order must match the struct's fields: all are QColor, so a swapped pair would still
    // compile.
    return {
        paletteColor(PaletteColor::appBackground, dark), paletteColor(PaletteColor::panelBackground, dark),
        paletteColor(PaletteColor::textPrimary, dark),   paletteColor(PaletteColor::textSecondary, dark),
        paletteColor(PaletteColor::textTertiary, dark),  paletteColor(PaletteColor::hairline, dark)};
}

OnboardingPalette OnboardingPalette::of(const QWidget *widget) {
    return forAppearance(widget ? Theme::paletteIsDark(widget->palette()) : false);
}

} // namespace lirn::onboarding
