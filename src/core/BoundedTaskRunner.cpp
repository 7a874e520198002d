#include "core/BoundedTaskRunner.h"

#include <QCoro/QCoroSignal>
#include <QDebug>

#include <exception>
#include <memory>

namespace lirn {

namespace {

struct BoundedRun {
    std::vector<TaskFactory> factories;
    size_t next = 0;
    CancelToken cancel;
    std::exception_ptr firstError;
};

// Each worker takes the next factory when its previous task is done, so at most as many tasks
// run as there are workers, and they start in the order given.
QCoro::Task<void> boundedWorker(std::shared_ptr<BoundedRun> run) {
    while (!run->cancel.isCancelled() && run->next < run->factories.size()) {
        TaskFactory factory = std::move(run->factories[run->next++]);
        try {
            co_await factory();
        } catch (...) {
            if (!run->firstError)
                run->firstError = std::current_exception();
        }
    }
}

} // namespace

QCoro::Task<void> runBounded(std::vector<TaskFactory> factories, int limit, CancelToken cancel) {
    auto run = std::make_shared<BoundedRun>();
    run->factories = std::move(factories);
    run->cancel = cancel;
    const size_t workers = std::min(run->factories.size(), size_t(std::max(limit, 1)));
    std::vector<QCoro::Task<void>> tasks;
    tasks.reserve(workers);
    for (size_t i = 0; i < workers; ++i)
        tasks.push_back(boundedWorker(run));
    for (auto &task : tasks)
        co_await task;
    if (run->firstError)
        std::rethrow_exception(run->firstError);
}

BoundedTaskRunner::BoundedTaskRunner(int limit, QObject *parent)
    : QObject(parent), m_limit(std::max(limit, 1)) {}

BoundedTaskRunner::~BoundedTaskRunner() {
    // Work still queued never starts; running tasks see a cancelled token.
    m_queue.clear();
    m_token.cancel();
}

void BoundedTaskRunner::setLimit(int limit) {
    m_limit = std::max(limit, 1);
    startMore();
}

void BoundedTaskRunner::enqueue(TaskFactory factory) {
    m_queue.push_back(std::move(factory));
    startMore();
}

void BoundedTaskRunner::cancelQueued() {
    m_queue.clear();
    m_token.cancel();
    m_token = CancelToken();
    if (m_running == 0)
        emit idle();
}

void BoundedTaskRunner::startMore() {
    if (m_starting)
        return;
    m_starting = true;
    m_finishedWhileStarting = false;
    while (m_running < m_limit && !m_queue.empty()) {
        TaskFactory factory = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        // The callback runs only while this runner exists: a destroyed runner reports nothing.
        // A task that finishes without suspending calls back inside this loop; the loop then
        // goes on instead of recursing.
        QCoro::connect(runOne(std::move(factory)), this, [this] {
            --m_running;
            if (m_starting) {
                m_finishedWhileStarting = true;
                return;
            }
            startMore();
            if (isIdle())
                emit idle();
        });
    }
    m_starting = false;
    if (m_finishedWhileStarting && isIdle())
        emit idle();
}

QCoro::Task<void> BoundedTaskRunner::runOne(TaskFactory factory) {
    try {
        co_await factory();
    } catch (const std::exception &error) {
        qWarning() << "A background task failed:" << error.what();
    } catch (...) {
        qWarning() << "A background task failed";
    }
}

QCoro::Task<void> BoundedTaskRunner::waitForIdle() {
    if (isIdle())
        co_return;
    co_await qCoro(this, &BoundedTaskRunner::idle);
}

} // namespace lirn
