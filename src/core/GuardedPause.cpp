#include "core/GuardedPause.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace lirn {

QCoro::Task<bool> pauseUnlessGone(QObject *guard, std::chrono::milliseconds duration) {
    QPointer<QObject> watched(guard);
    if (!watched)
        co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    // The guard going away makes the timer fire at once instead of after the whole time.
    QObject::connect(watched.data(), &QObject::destroyed, &timer, [&timer] { timer.start(0); });
    timer.start(duration);
    co_await qCoro(timer).waitForTimeout();
    co_return !watched.isNull();
}

} // namespace lirn
