/*
 * Pins the clock, moves it by 2.5 seconds and expects exactly 2500 ms more, then resets it and
 * allows under five seconds' difference from the system time.
 */
#include "core/Clock.h"

#include <QtTest>

class ClockTest : public QObject {
    Q_OBJECT
private slots:
    void fixedClockAdvancesOnlyWhenTold() {
        const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        lirn::Clock::setFixed(start);
        QCOMPARE(lirn::Clock::now(), start);
        lirn::Clock::advance(2.5);
        QCOMPARE(lirn::Clock::now(), start.addMSecs(2500));
        lirn::Clock::reset();
        QVERIFY(qAbs(lirn::Clock::now().secsTo(QDateTime::currentDateTimeUtc())) < 5);
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
