/*
 * Plays a motion after an optional pause: a linear clock from 0 to 1 is shaped by the motion's
 * valueAt, stretched between the two end values and handed to the callback.
 */
#include "ui/onboarding/OnboardingMotion.h"

#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <algorithm>

namespace lirn::onboarding {

QAbstractAnimation *animateValue(QObject *owner, double from, double to, const Motion &motion, int delayMs,
                                 bool reduceMotion, std::function<void(double)> apply) {
    // These cases finish within the call and return null, so the caller has nothing to retarget.
    if (reduceMotion || from == to || (motion.isInstant() && delayMs <= 0)) {
        apply(to);
        return nullptr;
    }
    auto *group = new QSequentialAnimationGroup(owner);
    if (delayMs > 0)
        group->addPause(delayMs);
    auto *change = new QVariantAnimation(group);
    change->setStartValue(0.0);
    change->setEndValue(1.0);
    change->setDuration(std::max(motion.durationMs, 1));
    QObject::connect(change, &QVariantAnimation::valueChanged, owner,
                     [apply, motion, from, to](const QVariant &t) {
                         apply(from + (to - from) * motion.valueAt(t.toDouble()));
                     });
    QObject::connect(group, &QAbstractAnimation::finished, owner, [apply, to] { apply(to); });
    group->addAnimation(change);
    // The group deletes itself when it stops, so a caller that keeps the pointer needs a QPointer.
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}

} // namespace lirn::onboarding
