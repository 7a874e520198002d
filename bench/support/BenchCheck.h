#pragma once

#include <QString>

#include <cstdio>

namespace lirn::bench {

// A benchmark fails only when the work it times was not done or gave the wrong count: its
// figures would mean nothing. A time goal it misses is printed beside the figure and never
// fails the run, as a busy machine sways times.
namespace detail {
inline int workNotDoneCount = 0;
}

/// Reports work that was not done or gave the wrong count, on stderr; the run then fails.
inline void workNotDone(const QString &what) {
    ++detail::workNotDoneCount;
    std::fprintf(stderr, "work not done: %s\n", qPrintable(what));
    std::fflush(stderr);
}

/// Reports a goal missed where the miss itself is the fault (memory or handles that keep
/// growing over a long run, not a time a busy machine sways), on stderr; the run then fails.
inline void goalMissed(const QString &what) {
    ++detail::workNotDoneCount;
    std::fprintf(stderr, "goal missed: %s\n", qPrintable(what));
    std::fflush(stderr);
}

/// Reports it when `done` is false; returns `done`.
inline bool expectDone(bool done, const QString &what) {
    if (!done)
        workNotDone(what);
    return done;
}

/// Reports it when a count is not the expected one; returns whether it was.
inline bool expectCount(long long found, long long expected, const QString &what) {
    return expectDone(found == expected,
                      QStringLiteral("%1: %2, expected %3").arg(what).arg(found).arg(expected));
}

/// What main returns: 0 when all the work was done, 1 otherwise.
inline int benchExitStatus() {
    std::fflush(stdout);
    return detail::workNotDoneCount == 0 ? 0 : 1;
}

} // namespace lirn::bench
