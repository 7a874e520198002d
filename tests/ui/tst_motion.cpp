// The shared animation helper: curves end where they should, values and fades reach their end
// (at once under reduced motion), and a fade overtaken by the opposite one ends as the last asked.

#include "platform/desktop/ReduceMotion.h"
#include "ui/window/Motion.h"

#include <QApplication>
#include <QTest>

using namespace lirn;

class MotionTest : public QObject {
    Q_OBJECT
private slots:
    void curvesEndWhereTheyShould_data();
    void curvesEndWhereTheyShould();
    void valuesReachTheirTarget_data();
    void valuesReachTheirTarget();
    void theLastFadeAskedWins_data();
    void theLastFadeAskedWins();
};

void MotionTest::curvesEndWhereTheyShould_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("overshoots");
    QTest::addColumn<int>("kind");
    QTest::newRow("ease-in-out") << 0.14 << false << 0;
    QTest::newRow("ease-out") << 0.14 << false << 1;
    QTest::newRow("linear") << 0.75 << false << 2;
    QTest::newRow("a spring below critical damping swings past its target") << 0.0 << true << 3;
}

void MotionTest::curvesEndWhereTheyShould() {
    QFETCH(double, seconds);
    QFETCH(bool, overshoots);
    QFETCH(int, kind);
    const Motion motion = kind == 0   ? Motion::easeInOut(seconds)
                          : kind == 1 ? Motion::easeOut(seconds)
                          : kind == 2 ? Motion::linear(seconds)
                                      : Motion::spring(0.2, 0.78);
    if (seconds > 0)
        QCOMPARE(motion.durationMs, int(std::lround(seconds * 1000)));
    QVERIFY(!motion.isInstant());
    QCOMPARE(motion.valueAt(0), 0.0);
    QCOMPARE(motion.valueAt(1), 1.0);
    double highest = 0;
    for (double p = 0; p < 1; p += 0.01)
        highest = std::max(highest, motion.valueAt(p));
    QCOMPARE(highest > 1.0, overshoots);
    // Settled by its end: the last steps are all but there.
    QVERIFY(std::abs(motion.valueAt(0.99) - 1) < 0.05);
    QVERIFY(Motion::none().isInstant());
}

void MotionTest::valuesReachTheirTarget_data() {
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion allowed: it moves, then arrives") << false;
    QTest::newRow("motion reduced: it arrives at once") << true;
}

void MotionTest::valuesReachTheirTarget() {
    QFETCH(bool, reduced);
    ReduceMotion reduce(nullptr);
    reduce.setEnabled(reduced);
    QWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    AnimatedValue value(0, &reduce, &widget, nullptr);
    int finished = 0;
    connect(&value, &AnimatedValue::finished, &widget, [&] { ++finished; });
    value.animateTo(1, Motion::easeOut(0.14));
    QCOMPARE(value.isRunning(), !reduced);
    QTRY_COMPARE(value.value(), 1.0);
    QCOMPARE(finished, 1);
    // A loop stands still at its start under reduced motion, and stops when motion is reduced.
    value.loop(0, 360, Motion::linear(0.75));
    QCOMPARE(value.isRunning(), !reduced);
    reduce.setEnabled(true);
    QVERIFY(!value.isRunning());
    QCOMPARE(value.value(), 0.0);
}

void MotionTest::theLastFadeAskedWins_data() {
    valuesReachTheirTarget_data();
}

void MotionTest::theLastFadeAskedWins() {
    QFETCH(bool, reduced);
    ReduceMotion reduce(nullptr);
    reduce.setEnabled(reduced);
    QWidget window;
    window.resize(200, 200);
    auto *panel = new QWidget(&window);
    panel->setGeometry(10, 10, 100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const Motion motion = Motion::easeInOut(0.16);

    // Hidden at the end of a fade-out, with its work done once; no effect is left behind.
    int done = 0;
    Transition::fadeOut(panel, motion, &reduce, [&] { ++done; });
    QCOMPARE(Transition::isShownOrAppearing(panel), false);
    QTRY_VERIFY(panel->isHidden());
    QCOMPARE(done, 1);
    QVERIFY(!panel->graphicsEffect());

    // Shown again while fading out: it ends shown, and the fade-out's work never runs (under
    // reduced motion the fade-out was over before the fade-in was asked).
    Transition::fadeIn(panel, motion, &reduce);
    QTRY_VERIFY(!Transition::isRunning(panel));
    Transition::fadeOut(panel, motion, &reduce, [&] { ++done; });
    Transition::fadeIn(panel, motion, &reduce, {0.975, Qt::AlignTop | Qt::AlignRight});
    QVERIFY(Transition::isShownOrAppearing(panel));
    QTRY_VERIFY(!Transition::isRunning(panel));
    QVERIFY(panel->isVisible());
    QVERIFY(!panel->graphicsEffect());
    QCOMPARE(done, reduced ? 2 : 1);
}

QTEST_MAIN(MotionTest)

#include "tst_motion.moc"
