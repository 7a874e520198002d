#pragma once

#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>

namespace lirn {

/// Pauses that their owner can end all at once. Unlike a timer that is told to fire early, the
/// end comes within wakeAll() itself, without another turn of the event loop: an owner going
/// away at exit (when there is none) still lets every coroutine pausing on its behalf finish.
class PauseGroup {
public:
    PauseGroup() = default;
    /// Wakes every pause still running.
    ~PauseGroup();
    PauseGroup(const PauseGroup &) = delete;
    PauseGroup &operator=(const PauseGroup &) = delete;

    /// Waits for the given time; true when the whole time passed, false when woken early.
    QCoro::Task<bool> pause(std::chrono::milliseconds duration);
    /// Ends every running pause now; each answers false.
    void wakeAll();

    class Sleeper;

private:
    QList<Sleeper *> m_sleepers;
};

} // namespace lirn
