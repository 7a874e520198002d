#pragma once

#include "core/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <deque>
#include <functional>
#include <vector>

namespace lirn {

/// Makes one unit of work; called only when the work may start.
using TaskFactory = std::function<QCoro::Task<void>()>;

/// Runs the factories' tasks in order with at most limit (at least 1) in flight, on the calling
/// (main) thread, and completes when all started ones have finished. Once cancel is cancelled,
/// no further factory is started (running ones finish on their own; pass them the same token).
/// An exception thrown by one task is rethrown after the others have finished (the first only).
QCoro::Task<void> runBounded(std::vector<TaskFactory> factories, int limit, CancelToken cancel = {});

/// A long-lived queue of work that runs at most limit() tasks at a time, first come first
/// served, on the main thread. The tasks it starts are tied to it: when the runner is destroyed
/// queued work is dropped and nothing is reported for running work. Exceptions escaping a task
/// are caught and logged so one failed unit never stops the queue.
class BoundedTaskRunner : public QObject {
    Q_OBJECT
public:
    explicit BoundedTaskRunner(int limit, QObject *parent = nullptr);
    ~BoundedTaskRunner() override;

    int limit() const { return m_limit; }
    /// Changes the limit (at least 1); more queued work starts at once when it grows.
    void setLimit(int limit);

    /// Queues one unit of work; it starts at once when fewer than limit() are running.
    void enqueue(TaskFactory factory);
    /// Drops every queued unit not yet started and cancels token(); running ones finish. A fresh
    /// token is made for work enqueued afterwards.
    void cancelQueued();
    /// The token of the current generation of work, for tasks to check while they run.
    CancelToken token() const { return m_token; }

    int running() const { return m_running; }
    int queued() const { return int(m_queue.size()); }
    bool isIdle() const { return m_running == 0 && m_queue.empty(); }

    /// Completes when nothing is running or queued (at once when idle already).
    QCoro::Task<void> waitForIdle();

signals:
    /// Emitted when the last running unit finishes with nothing left queued.
    void idle();

private:
    void startMore();
    QCoro::Task<void> runOne(TaskFactory factory);

    int m_limit;
    int m_running = 0;
    bool m_starting = false;
    bool m_finishedWhileStarting = false;
    std::deque<TaskFactory> m_queue;
    CancelToken m_token;
};

} // namespace lirn
