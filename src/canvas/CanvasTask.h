#pragma once

#include "core/CancelToken.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace lirn {

/// A handle on one cancellable main-thread task without a result (a map request, a card
/// preview). The task's coroutine checks token() and calls markFinished() when it ends; others
/// cancel it or wait for finished().
class CanvasTask : public QObject {
    Q_OBJECT
public:
    explicit CanvasTask(QObject *parent = nullptr);

    /// Asks the task to stop; it checks the token at its next step.
    void cancel();
    bool isCancelled() const;
    bool isFinished() const;
    CancelToken token() const;

    /// Called once by the task itself when it has ended; emits finished().
    void markFinished();
    /// Marks this task finished as soon as `previous` has finished (it never would otherwise
    /// if previous goes without finishing).
    void finishAfter(CanvasTask *previous);

    /// Awaited (as a named variable) by this task's coroutine: resumes once `previous` has finished, or at
    /// once when this task is cancelled, whichever comes first. It resumes directly from cancel() or
    /// markFinished(), so a cancelled task ends even when no event loop runs again.
    class TurnAwaiter {
    public:
        TurnAwaiter(CanvasTask *task, CanvasTask *previous);

        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume();

    private:
        // Shared, so a copy the compiler makes of the awaiter wakes the same coroutine.
        struct State;
        std::shared_ptr<State> m_state;
    };

signals:
    void finished();
    void cancelled();

private:
    CancelToken m_token;
    bool m_finished = false;
};

} // namespace lirn
