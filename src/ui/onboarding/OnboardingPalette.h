#pragma once

#include <QColor>

class QWidget;

namespace lirn::onboarding {

/// The palette colours the shell's own windows draw with (About, first launch), in one
/// appearance.
struct OnboardingPalette {
    QColor appBackground;
    QColor panelBackground;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor hairline;

    static OnboardingPalette forAppearance(bool dark);
    /// The appearance the widget is drawn in (its palette tells dark from light).
    static OnboardingPalette of(const QWidget *widget);
};

} // namespace lirn::onboarding
