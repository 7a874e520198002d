#pragma once

#include <QEasingCurve>

#include <functional>
#include <optional>

class QAbstractAnimation;
class QObject;

namespace lirn::onboarding {

/// How a shown value moves to a new target: along a timed curve (after an optional delay) or
/// like a damped spring. The onboarding views share it so that every change there moves the
/// same way and every one of them is dropped, not shortened, under Reduce Motion.
struct Motion {
    /// A damped spring released from rest: `response` is the period in seconds of its undamped
    /// swing, `dampingFraction` 1 for no overshoot and below 1 for a little.
    struct Spring {
        double response = 0.5;
        double dampingFraction = 1;
    };

    int durationMs = 0;
    int delayMs = 0;
    QEasingCurve curve{QEasingCurve::Linear};
    std::optional<Spring> spring;

    static Motion easeInOut(int durationMs, int delayMs = 0);
    static Motion easeOut(int durationMs, int delayMs = 0);
    static Motion springy(double response, double dampingFraction);

    /// How far the value has come, ms after the delay: 0 at the start, 1 at rest (an
    /// underdamped spring passes 1 briefly).
    double progressAt(double ms) const;
    /// How long it runs after its delay: the duration, or until the spring stays within 0.1 %
    /// of rest.
    int runningMs() const;
};

/// The step response of a damped spring, t seconds after its release.
double springProgress(double seconds, Motion::Spring spring);

/// Moves a value from `from` to `to`, calling apply with each step and last with `to` itself.
/// Under Reduce Motion apply(to) runs at once and nothing animates. The animation belongs to
/// owner (and apply runs only while owner lives); the caller may stop or delete it to retarget.
QAbstractAnimation *animateValue(QObject *owner, double from, double to, const Motion &motion,
                                 bool reduceMotion, std::function<void(double)> apply);

} // namespace lirn::onboarding
