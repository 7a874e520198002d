#pragma once

#include <QDateTime>

namespace lirn {

/// The time source of the application; tests replace it to make time stand still or jump.
class Clock {
public:
    /// The current instant, in UTC.
    static QDateTime now();
    /// Makes now() return the given instant until reset() (tests only).
    static void setFixed(const QDateTime &instant);
    /// Moves a fixed clock on by the given seconds (tests only).
    static void advance(double seconds);
    /// Back to the system clock.
    static void reset();
};

} // namespace lirn
