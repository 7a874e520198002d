// The heap is trimmed once a burst of work has been quiet for the pause: once per burst, however
// many requests it made, and again for a later burst.

#include "platform/memory/IdleHeapTrim.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

namespace lirn {

class IdleHeapTrimTest : public QObject {
    Q_OBJECT

private slots:
    void trimsOncePerBurst_data();
    void trimsOncePerBurst();
};

void IdleHeapTrimTest::trimsOncePerBurst_data() {
    QTest::addColumn<int>("requestsPerBurst");
    QTest::addColumn<int>("bursts");
    QTest::newRow("one request trims once") << 1 << 1;
    QTest::newRow("requests in a row trim once, after the last") << 3 << 1;
    QTest::newRow("a burst after a trim trims again") << 2 << 2;
}

void IdleHeapTrimTest::trimsOncePerBurst() {
    QFETCH(int, requestsPerBurst);
    QFETCH(int, bursts);
    constexpr std::chrono::milliseconds pause{20};
    int trims = 0;
    QEventLoop loop;
    IdleHeapTrim trim(nullptr, pause, [&] {
        ++trims;
        loop.quit();
    });
    // Waits for a trim, or gives up after a while (the count then shows the fault).
    auto runFor = [&](std::chrono::milliseconds most) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(most);
        loop.exec();
    };
    for (int burst = 1; burst <= bursts; ++burst) {
        for (int i = 0; i < requestsPerBurst; ++i)
            trim.schedule();
        runFor(std::chrono::seconds(10));
        QCOMPARE(trims, burst);
    }
    // Nothing more is trimmed without another request.
    runFor(pause * 5);
    QCOMPARE(trims, bursts);
}

} // namespace lirn

QTEST_GUILESS_MAIN(lirn::IdleHeapTrimTest)

#include "tst_idleheaptrim.moc"
