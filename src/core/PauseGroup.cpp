#include "core/PauseGroup.h"

#include <QTimer>

#include <coroutine>
#include <utility>

namespace lirn {

/// One pause: resumed by its timer, or at once by wake().
class PauseGroup::Sleeper {
public:
    explicit Sleeper(std::chrono::milliseconds duration) : m_duration(duration) {}

    /// What the pausing coroutine awaits (copied by the task, so it only points here).
    struct Awaiter {
        Sleeper *sleeper;
        bool await_ready() const noexcept { return sleeper->m_duration.count() <= 0; }
        void await_suspend(std::coroutine_handle<> waiting) { sleeper->start(waiting); }
        void await_resume() const noexcept {}
    };

    void wake() {
        m_woken = true;
        resume();
    }
    bool woken() const { return m_woken; }

private:
    void start(std::coroutine_handle<> waiting) {
        m_waiting = waiting;
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { resume(); });
        m_timer.start(m_duration);
    }
    void resume() {
        m_timer.stop();
        if (std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    std::chrono::milliseconds m_duration;
    QTimer m_timer;
    std::coroutine_handle<> m_waiting;
    bool m_woken = false;
};

PauseGroup::~PauseGroup() {
    wakeAll();
}

QCoro::Task<bool> PauseGroup::pause(std::chrono::milliseconds duration) {
    Sleeper sleeper(duration);
    m_sleepers.append(&sleeper);
    co_await Sleeper::Awaiter{&sleeper};
    m_sleepers.removeOne(&sleeper);
    co_return !sleeper.woken();
}

void PauseGroup::wakeAll() {
    // A woken pause takes itself off the list.
    const QList<Sleeper *> sleepers = m_sleepers;
    for (Sleeper *sleeper : sleepers)
        sleeper->wake();
}

} // namespace lirn
