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

QCoro::Task<bool> pauseUnlessCancelled(QObject *guard, CancelToken cancel,
                                       std::chrono::milliseconds duration) {
    QPointer<QObject> watched(guard);
    const CancelToken token = cancel;
    // The token is a plain flag, so the wait goes in short steps that look at it.
    constexpr std::chrono::milliseconds step(200);
    for (std::chrono::milliseconds left = duration; left.count() > 0; left -= step) {
        if (token.isCancelled())
            co_return false;
        auto pausing = pauseUnlessGone(watched.data(), std::min(left, step));
        if (!co_await pausing)
            co_return false;
    }
    co_return !token.isCancelled() && !watched.isNull();
}

} // namespace lirn
