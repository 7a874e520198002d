#pragma once

#include "ui/window/Motion.h"

#include <functional>

class QAbstractAnimation;
class QObject;

namespace lirn::onboarding {

/// Moves a value from `from` to `to` over the motion, after a delay, calling apply with each
/// step and last with `to` itself. The pieces of the welcome collage wait for one another,
/// which the window's AnimatedValue has no delay for. Under Reduce Motion apply(to) runs at
/// once and nothing animates. The animation belongs to owner; the caller may delete it to
/// retarget.
QAbstractAnimation *animateValue(QObject *owner, double from, double to, const Motion &motion, int delayMs,
                                 bool reduceMotion, std::function<void(double)> apply);

} // namespace lirn::onboarding
