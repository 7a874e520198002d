/*
 * Checks that asynchronous units start in order, never more at once than a limit allows, and that
 * cancelling, exceptions and destruction have a defined effect on the rest. Two ways of running
 * them are covered: runBounded(), awaited for a whole list, and BoundedTaskRunner, a queue that
 * takes units one by one and signals when it is idle. Most units come from a Probe, which logs
 * starts, finishes and the highest overlap; a test drives the event loop until the work is done
 * and then compares the log. Units write to the probe through a pointer, so it has to outlive
 * them.
 */
#include "core/BoundedTaskRunner.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <stdexcept>

using namespace lirn;
using namespace std::chrono_literals;

namespace {

// Counts how many units run at once and records the order they start and finish in.
struct Probe {
    int inFlight = 0;
    int peak = 0;
    QList<int> started;
    QList<int> finished;

    // Nothing runs until the returned factory is called. The captures live in the factory object,
    // not in the coroutine's frame, so the factory has to stay alive until its unit has ended.
    TaskFactory unit(int id, std::chrono::milliseconds duration) {
        return [this, id, duration]() -> QCoro::Task<void> {
            started << id;
            peak = std::max(peak, ++inFlight);
            // With a duration of zero the unit never suspends and is finished by the time the call
            // that started it returns.
            if (duration > 0ms)
                co_await QCoro::sleepFor(duration);
            --inFlight;
            finished << id;
        };
    }
};

} // namespace

class BoundedTaskRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void runBoundedKeepsTheLimit_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expectedPeak");
        // The expected peak is the smaller of count and limit, with a limit below one treated as
        // one: 9 units with limit 3 give 3, 2 with limit 5 give 2, 3 with limit 0 give 1.
        QTest::newRow("more work than slots") << 9 << 3 << 3;
        QTest::newRow("limit one is serial") << 4 << 1 << 1;
        QTest::newRow("fewer units than slots") << 2 << 5 << 2;
        QTest::newRow("zero limit runs one at a time") << 3 << 0 << 1;
        QTest::newRow("nothing to do") << 0 << 3 << 0;
    }
    void runBoundedKeepsTheLimit() {
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(int, expectedPeak);
        Probe probe;
        std::vector<TaskFactory> work;
        // The durations are uneven, 5, 12, 6 and 13 ms for the first four, so units end out of
        // order. That is why the order is checked for the starts and only the number for the
        // finishes.
        for (int i = 0; i < count; ++i)
            work.push_back(probe.unit(i, std::chrono::milliseconds(5 + (i * 7) % 13)));
        QCoro::waitFor(runBounded(std::move(work), limit));
        QCOMPARE(probe.peak, expectedPeak);
        QCOMPARE(probe.finished.size(), count);
        QList<int> inOrder;
        for (int i = 0; i < count; ++i)
            inOrder << i;
        QCOMPARE(probe.started, inOrder);
    }

    // None of these units suspends, so all 2000 complete one after another without a return to the
    // event loop; starting each from inside the one before would deepen the stack every time.
    void runBoundedWithSynchronousUnits() {
        Probe probe;
        std::vector<TaskFactory> work;
        for (int i = 0; i < 2000; ++i)
            work.push_back(probe.unit(i, 0ms));
        QCoro::waitFor(runBounded(std::move(work), 4));
        QCOMPARE(probe.finished.size(), 2000);
    }

    void cancelStopsQueuedUnits() {
        Probe probe;
        // Copies of a token share one state: the copy captured by the unit cancels the one given
        // to runBounded().
        CancelToken cancel;
        std::vector<TaskFactory> work;
        for (int i = 0; i < 6; ++i)
            work.push_back(probe.unit(i, 20ms));
        // The first unit cancels while the first two are running.
        work[0] = [&probe, cancel]() -> QCoro::Task<void> {
            probe.started << 0;
            co_await QCoro::sleepFor(5ms);
            cancel.cancel();
            probe.finished << 0;
        };
        QCoro::waitFor(runBounded(std::move(work), 2, cancel));
        // Unit 0 cancels after 5 ms while unit 1 is still asleep for 20 ms. Unit 1 is allowed to
        // end, and the freed slot takes none of the four waiting units.
        QCOMPARE(probe.started, (QList<int>{0, 1}));
        QCOMPARE(probe.finished.size(), 2);
    }

    void firstErrorIsRethrownAfterAllFinish() {
        Probe probe;
        std::vector<TaskFactory> work;
        work.push_back([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("first");
        });
        for (int i = 1; i < 4; ++i)
            work.push_back(probe.unit(i, 10ms));
        // QCoro::waitFor() never returns from a task that throws, so catch inside a coroutine.
        auto caught = [](QCoro::Task<void> task) -> QCoro::Task<QString> {
            try {
                co_await task;
            } catch (const std::runtime_error &error) {
                co_return QString::fromUtf8(error.what());
            }
            co_return QString();
        };
        // The error comes up after 1 ms, yet the three other units have all finished by the time
        // it is rethrown.
        QCOMPARE(QCoro::waitFor(caught(runBounded(std::move(work), 2))), u"first"_qs);
        QCOMPARE(probe.finished.size(), 3);
    }

    void runnerQueuesBeyondItsLimit() {
        BoundedTaskRunner runner(2);
        QSignalSpy idle(&runner, &BoundedTaskRunner::idle);
        Probe probe;
        for (int i = 0; i < 7; ++i)
            runner.enqueue(probe.unit(i, std::chrono::milliseconds(3 + i % 4)));
        // enqueue() starts a unit at once while a slot is free, so the numbers are fixed before
        // the event loop runs: 2 of 7 running, 5 queued.
        QCOMPARE(runner.running(), 2);
        QCOMPARE(runner.queued(), 5);
        QCoro::waitFor(runner.waitForIdle());
        QVERIFY(runner.isIdle());
        QCOMPARE(probe.peak, 2);
        QCOMPARE(probe.finished.size(), 7);
        // Idle is signalled once, when the queue has drained, and not after each unit.
        QCOMPARE(idle.size(), 1);
    }

    void runnerSurvivesSynchronousAndFailingUnits() {
        BoundedTaskRunner runner(3);
        QSignalSpy idle(&runner, &BoundedTaskRunner::idle);
        Probe probe;
        runner.enqueue(probe.unit(0, 0ms));
        // The unit ended inside enqueue(), so the signal has already been emitted when that call
        // returns.
        QCOMPARE(idle.size(), 1);
        // Has to be set up before the warning appears, and the test fails if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "A background task failed: boom");
        runner.enqueue([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("boom");
        });
        for (int i = 1; i < 50; ++i)
            runner.enqueue(probe.unit(i, 0ms));
        QCoro::waitFor(runner.waitForIdle());
        // Unit 0 and units 1 to 49 make 50; the failing one doesn't report to the probe.
        QCOMPARE(probe.finished.size(), 50);
        QVERIFY(runner.isIdle());
    }

    void runnerCancelDropsQueuedWork() {
        BoundedTaskRunner runner(1);
        Probe probe;
        // cancelQueued() cancels the token of the work so far and puts a fresh one in its place,
        // so work added afterwards runs normally.
        const CancelToken firstGeneration = runner.token();
        for (int i = 0; i < 4; ++i)
            runner.enqueue(probe.unit(i, 10ms));
        runner.cancelQueued();
        QVERIFY(firstGeneration.isCancelled());
        QVERIFY(!runner.token().isCancelled());
        QCOMPARE(runner.queued(), 0);
        runner.enqueue(probe.unit(9, 1ms));
        QCoro::waitFor(runner.waitForIdle());
        // Unit 0 was already running and is left to end, 1 to 3 are dropped, and 9 starts once the
        // only slot is free.
        QCOMPARE(probe.started, (QList<int>{0, 9}));
    }

    void destroyedRunnerStartsNothingMore() {
        Probe probe;
        {
            BoundedTaskRunner runner(1);
            for (int i = 0; i < 3; ++i)
                runner.enqueue(probe.unit(i, 10ms));
        }
        // The unit under way ends; nothing queued behind it starts, even well after.
        QTRY_COMPARE(probe.finished, QList<int>{0});
        // Three units of 10 ms would need about 30 ms one after another, so 60 ms is long enough
        // for a late start to show.
        QTest::qWait(60);
        QCOMPARE(probe.started, QList<int>{0});
        QCOMPARE(probe.finished, QList<int>{0});
    }
};

// The timers need an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(BoundedTaskRunnerTest)
#include "tst_boundedtaskrunner.moc"
