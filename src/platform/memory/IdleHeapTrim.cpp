/*
 * Restarts a single-shot timer at every request, so a run of requests ends in one trim, a full
 * pause after the last.
 */
#include "platform/memory/IdleHeapTrim.h"

#include <malloc.h>

namespace lirn {

IdleHeapTrim::IdleHeapTrim(QObject *parent, std::chrono::milliseconds pause, Trim trim)
    : QObject(parent), m_trim(trim ? std::move(trim) : Trim([] { malloc_trim(0); })) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(pause);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_trim(); });
}

void IdleHeapTrim::schedule() {
    m_timer.start();
}

} // namespace lirn
