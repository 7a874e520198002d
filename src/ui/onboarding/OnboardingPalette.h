#pragma once

#include <QColor>

class QWidget;

namespace lirn::onboarding {

/// The shared colours the shell's own windows use (About, first launch), in the dark and the
/// light appearance.
struct OnboardingPalette {
    QColor appBackground;
    QColor panelBackground;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor hairline;

    static OnboardingPalette dark();
    static OnboardingPalette light();
    /// The appearance the widget is drawn in (its palette's window colour tells dark from light).
    static OnboardingPalette of(const QWidget *widget);
};

/// A colour from hexadecimal text: non-alphanumeric characters are dropped; 8 digits are
/// AARRGGBB, 6 RRGGBB, 3 RGB (each digit times 17); any other text gives #008FD5.
QColor colorFromHex(const QString &text);

} // namespace lirn::onboarding
