#include "ui/drawer/LauncherSpring.h"

#include <cmath>
#include <numbers>

namespace lirn::launcherspring {

namespace {

constexpr double response = 0.16;
// A critically damped spring's position is 1 - (1 + wt)e^(-wt) with w = 2pi / response; at
// wt = 9 it is within 0.13 % of rest, which is where the animation ends.
constexpr double restPhase = 9.0;

double position(double phase) {
    return 1.0 - (1.0 + phase) * std::exp(-phase);
}

// The curve runs over the settling time; scaled so that it ends exactly at 1.
qreal spring(qreal progress) {
    return position(progress * restPhase) / position(restPhase);
}

} // namespace

QEasingCurve curve() {
    QEasingCurve easing;
    easing.setCustomType(&spring);
    return easing;
}

int durationMs() {
    const double omega = 2.0 * std::numbers::pi / response;
    return int(std::lround(restPhase / omega * 1000.0));
}

} // namespace lirn::launcherspring
