/*
 * Turns the description of a motion into the fraction of the way covered, and plays it on a Qt
 * animation that feeds a callback. A motion that holds a spring follows the spring and ignores its
 * curve and duration. animateValue asks runningMs for the length once, then a linear clock from 0
 * to 1 gives progressAt the elapsed milliseconds.
 */
#include "ui/onboarding/Motion.h"

#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lirn::onboarding {

Motion Motion::easeInOut(int durationMs, int delayMs) {
    return Motion{durationMs, delayMs, QEasingCurve(QEasingCurve::InOutQuad), std::nullopt};
}

Motion Motion::easeOut(int durationMs, int delayMs) {
    return Motion{durationMs, delayMs, QEasingCurve(QEasingCurve::OutQuad), std::nullopt};
}

Motion Motion::springy(double response, double dampingFraction) {
    return Motion{0, 0, QEasingCurve(QEasingCurve::Linear), Spring{response, dampingFraction}};
}

double springProgress(double seconds, Motion::Spring spring) {
    if (seconds <= 0)
        return 0;
    // The floor of 0.001 s keeps a zero response from dividing by zero.
    const double omega = 2 * std::numbers::pi / std::max(spring.response, 1e-3);
    const double zeta = std::max(spring.dampingFraction, 0.0);
    if (zeta < 1) {
        const double decay = zeta * omega;
        const double swing = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-decay * seconds) *
                       (std::cos(swing * seconds) + decay / swing * std::sin(swing * seconds));
    }
    // Critical damping needs its own formula: at exactly 1 the other two would divide by zero, one
    // by swing and the other by slow - fast.
    if (zeta == 1)
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    const double root = std::sqrt(zeta * zeta - 1);
    const double slow = -omega * (zeta - root), fast = -omega * (zeta + root);
    return 1 + (fast * std::exp(slow * seconds) - slow * std::exp(fast * seconds)) / (slow - fast);
}

double Motion::progressAt(double ms) const {
    if (spring)
        return springProgress(ms / 1000, *spring);
    if (durationMs <= 0)
        return 1;
    return curve.valueForProgress(std::clamp(ms / durationMs, 0.0, 1.0));
}

int Motion::runningMs() const {
    if (!spring)
        return std::max(durationMs, 0);
    // The last millisecond at which the spring is still visibly away from rest.
    int last = 0;
    // An underdamped spring passes rest and swings away again, so the scan runs to the 5 second
    // limit instead of stopping at the first close value. Response 0.5 with damping 1 gives 735.
    for (int ms = 1; ms <= 5000; ++ms)
        if (std::abs(1 - springProgress(ms / 1000.0, *spring)) > 1e-3)
            last = ms;
    return last + 1;
}

QAbstractAnimation *animateValue(QObject *owner, double from, double to, const Motion &motion,
                                 bool reduceMotion, std::function<void(double)> apply) {
    const int running = motion.runningMs();
    if (reduceMotion || (running <= 0 && motion.delayMs <= 0) || from == to) {
        apply(to);
        return nullptr;
    }
    auto *group = new QSequentialAnimationGroup(owner);
    if (motion.delayMs > 0)
        group->addPause(motion.delayMs);
    auto *change = new QVariantAnimation(group);
    change->setStartValue(0.0);
    change->setEndValue(1.0);
    // A motion with a delay but no duration still gets 1 ms, so the value jumps to its target
    // after the pause.
    change->setDuration(std::max(running, 1));
    QObject::connect(change, &QVariantAnimation::valueChanged, owner,
                     [apply, motion, from, to, running](const QVariant &t) {
                         apply(from + (to - from) * motion.progressAt(t.toDouble() * running));
                     });
    // A spring's last step lies only near the target; this sets it exactly.
    QObject::connect(group, &QAbstractAnimation::finished, owner, [apply, to] { apply(to); });
    group->addAnimation(change);
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}

} // namespace lirn::onboarding
