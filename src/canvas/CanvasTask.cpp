/*
 * Runs the cancel and finish marks of a task, and lets its coroutine wait behind a previous task.
 * Both marks signal only once, and the awaiter listens to the previous task's finish and its own
 * task's cancel. The wake-up is a direct call, so cancel() or markFinished() may run coroutine
 * code before it returns.
 */
#include "canvas/CanvasTask.h"

#include <utility>

namespace lirn {

CanvasTask::CanvasTask(QObject *parent) : QObject(parent) {}

void CanvasTask::cancel() {
    // Read before the token changes, so that a repeated cancel() emits nothing.
    const bool first = !m_token.isCancelled();
    m_token.cancel();
    if (first)
        emit cancelled();
}

bool CanvasTask::isCancelled() const {
    return m_token.isCancelled();
}

bool CanvasTask::isFinished() const {
    return m_finished;
}

CancelToken CanvasTask::token() const {
    return m_token;
}

void CanvasTask::markFinished() {
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

void CanvasTask::finishAfter(CanvasTask *previous) {
    if (!previous || previous->isFinished()) {
        markFinished();
        return;
    }
    connect(previous, &CanvasTask::finished, this, &CanvasTask::markFinished, Qt::SingleShotConnection);
}

struct CanvasTask::TurnAwaiter::State {
    QPointer<CanvasTask> task;
    QPointer<CanvasTask> previous;
    std::coroutine_handle<> handle;
    QMetaObject::Connection finished;
    QMetaObject::Connection cancelled;

    void disconnect() {
        QObject::disconnect(finished);
        QObject::disconnect(cancelled);
    }
    ~State() { disconnect(); }
};

CanvasTask::TurnAwaiter::TurnAwaiter(CanvasTask *task, CanvasTask *previous)
    : m_state(std::make_shared<State>()) {
    m_state->task = task;
    m_state->previous = previous;
}

bool CanvasTask::TurnAwaiter::await_ready() const {
    const State &s = *m_state;
    // A previous task that has already finished will not signal again, so suspending for it would
    // wait for good.
    return !s.task || s.task->isCancelled() || !s.previous || s.previous->isFinished();
}

void CanvasTask::TurnAwaiter::await_suspend(std::coroutine_handle<> handle) {
    m_state->handle = handle;
    // Weak, so the connections do not keep the state alive; its destructor is what drops them.
    const std::weak_ptr<State> weak = m_state;
    const auto wake = [weak] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state)
            return;
        // Both connections go and the handle is emptied before resuming, because the resumed
        // coroutine may itself cancel or finish a task, and a handle must not be resumed twice.
        state->disconnect();
        if (const std::coroutine_handle<> resumed = std::exchange(state->handle, {}))
            resumed.resume();
    };
    m_state->finished = connect(m_state->previous.data(), &CanvasTask::finished, m_state->task.data(), wake,
                                Qt::DirectConnection);
    m_state->cancelled = connect(m_state->task.data(), &CanvasTask::cancelled, m_state->task.data(), wake,
                                 Qt::DirectConnection);
}

void CanvasTask::TurnAwaiter::await_resume() {
    m_state->disconnect();
}

} // namespace lirn
