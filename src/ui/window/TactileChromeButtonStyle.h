#pragma once

namespace lirn {

/// The pressed look of the chrome buttons (tab bar, home, now playing, first launch): dimmed
/// to 0.78 and shrunk to 0.94 about the centre while pressed, springing back over 0.22 s; with
/// reduced motion only the dimming remains, at once.
struct TactileChromeButtonStyle {
    bool reduceMotion = false;

    double opacity(bool pressed) const { return pressed ? 0.78 : 1.0; }
    double scale(bool pressed) const { return pressed && !reduceMotion ? 0.94 : 1.0; }
    /// Part way through the change: pressAmount 0 is released, 1 pressed.
    double opacityAt(double pressAmount) const { return 1.0 - (1.0 - opacity(true)) * pressAmount; }
    double scaleAt(double pressAmount) const { return 1.0 - (1.0 - scale(true)) * pressAmount; }
    /// Length of the change between the two states, in milliseconds; 0 for none.
    int animationMs() const { return reduceMotion ? 0 : 220; }
};

} // namespace lirn
