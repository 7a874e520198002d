#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace lirn::bench {

/// Runs the event loop until the condition holds or the time is up; true when it holds. The
/// condition is asked every pollMs: benchmarks poll often, so that the wait adds little to the
/// time they measure.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000, int pollMs = 20) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QTimer::singleShot(int(std::min<qint64>(left, pollMs)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

/// Runs the event loop for this long.
inline void pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace lirn::bench
