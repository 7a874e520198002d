/*
 * Supplies the time from one process-wide optional instant, or from the system clock while that is
 * empty.
 */
#include "core/Clock.h"

#include <optional>

namespace lirn {

namespace {
std::optional<QDateTime> &fixedInstant() {
    static std::optional<QDateTime> instant;
    return instant;
}
} // namespace

QDateTime Clock::now() {
    if (fixedInstant())
        return *fixedInstant();
    return QDateTime::currentDateTimeUtc();
}

void Clock::setFixed(const QDateTime &instant) {
    fixedInstant() = instant.toUTC();
}

void Clock::advance(double seconds) {
    // Does nothing without a fixed instant; 1.5 seconds moves it by 1500 ms.
    if (fixedInstant())
        fixedInstant() = fixedInstant()->addMSecs(qRound64(seconds * 1000.0));
}

void Clock::reset() {
    fixedInstant().reset();
}

} // namespace lirn
