#include "ui/window/QuietRetry.h"

#include <algorithm>

namespace lirn {

QuietRetry::QuietRetry(std::function<void()> retry, QObject *parent)
    : QObject(parent), m_retry(std::move(retry)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Should this try fail too, the next one waits longer.
        m_waitMs = std::min(m_waitMs * 2, longestWaitMs);
        m_retry();
    });
}

void QuietRetry::failed() {
    m_timer.start(m_waitMs);
}

void QuietRetry::succeeded() {
    m_timer.stop();
    m_waitMs = firstWaitMs;
}

} // namespace lirn
