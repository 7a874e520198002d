#pragma once

#include <QEasingCurve>

namespace lirn::launcherspring {

/// The research launcher's motion when its topic changes: a critically damped spring (response
/// 0.16 s, damping fraction 1, no blend), as an easing curve over the time it takes to settle.
/// Callers skip the animation altogether under reduce motion.
QEasingCurve curve();
/// How long the spring takes to come to rest, in milliseconds.
int durationMs();

} // namespace lirn::launcherspring
