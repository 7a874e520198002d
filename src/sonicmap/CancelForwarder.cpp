/*
 * Polls the source token every 100 ms and cancels the target once the source is cancelled;
 * destroying the timer ends the forwarding.
 */
#include "sonicmap/CancelForwarder.h"

namespace lirn {

namespace {
constexpr int kCancelPollMs = 100;
}

CancelForwarder::CancelForwarder(CancelToken from, CancelToken to) {
    // Without this check, an already cancelled source would wait for the first tick.
    if (from.isCancelled())
        to.cancel();
    m_timer.setInterval(kCancelPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [from, to] {
        if (from.isCancelled())
            to.cancel();
    });
    m_timer.start();
}

} // namespace lirn
