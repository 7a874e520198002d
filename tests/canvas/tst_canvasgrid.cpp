// The board's dots in the real page under the real wheel: while the wheel zooms they stay on the
// board's grid, scaled from what was painted last by no more than a little, and once the zoom
// holds still they are painted again at it.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// The dot layer against the view: its scale, whether its first dot lies on the board's grid
/// (a whole number of spacings plus a half from the board's origin), and whether it starts at
/// most one spacing above and left of the view, so that it covers it.
const char *dotsScript = R"JS((() => {
  const view = /translate\(([-\d.]+)px, *([-\d.]+)px\) *scale\(([-\d.]+)\)/.exec(
    document.querySelector('.react-flow__viewport')?.style.transform ?? '');
  const grid = document.querySelector('.dot-grid');
  const layer = /translate3d\(([-\d.e]+)px, *([-\d.e]+)px, *0(?:px)?\) *scale\(([-\d.e]+)\)/.exec(grid?.style.transform ?? '');
  if (!view || !layer) return ['not drawn'];
  const [vx, vy] = view.slice(1).map(Number);
  const [lx, ly, scale] = layer.slice(1).map(Number);
  const step = parseFloat(grid.style.backgroundSize);
  const spacing = step * scale;
  const onGrid = (l, v) => {
    const n = (l + spacing / 2 - v) / spacing - 0.5;
    return Math.abs(n - Math.round(n)) < 1e-3;
  };
  const covers = (l) => l <= 1e-6 && l >= -spacing - 1e-6;
  return [scale, onGrid(lx, vx) && onGrid(ly, vy), covers(lx) && covers(ly)];
})())JS";

/// One turn of the wheel over the middle of the board, as the engine hands it to the page.
QString turnScript(int deltaY) {
    return QStringLiteral(
               "(() => { const pane = document.querySelector('.react-flow__pane'); const r = "
               "pane.getBoundingClientRect(); pane.dispatchEvent(new WheelEvent('wheel', { deltaY: %1, "
               "clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, bubbles: true, cancelable: "
               "true })); return true; })()")
        .arg(deltaY);
}

} // namespace

class CanvasGridTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theDotsFollowTheWheelAndSettleCrisp_data();
    void theDotsFollowTheWheelAndSettleCrisp();

private:
    QString m_root;
};

void CanvasGridTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasGridTest::theDotsFollowTheWheelAndSettleCrisp_data() {
    // As the page sees the wheel: turned towards the user, it zooms out.
    QTest::addColumn<int>("angle");
    QTest::newRow("out") << 60;
    QTest::newRow("in") << -60;
}

void CanvasGridTest::theDotsFollowTheWheelAndSettleCrisp() {
    QFETCH(int, angle);
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = QStringLiteral(
        R"({"version":"reactflow-1","nodes":[{"id":"a","type":"music","position":{"x":0,"y":0},"width":248,"height":88,"data":{"kind":"song","title":"One","subtitle":"Ana Reyes","musicKitId":""}}],"edges":[],"viewport":{"x":130.5,"y":77.25,"zoom":1}})");
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    QVariantList dots;
    const auto crisp = [&] {
        dots = host.evaluate(QString::fromUtf8(dotsScript)).toList();
        return dots.size() == 3 && dots.value(0).toDouble() == 1.0;
    };
    QVERIFY(waitUntil(crisp));
    // A run of turns, one a frame, far enough for the dots to be painted again on the way.
    for (int turn = 0; turn < 12; ++turn) {
        host.evaluate(turnScript(angle));
        QTest::qWait(16);
        dots = host.evaluate(QString::fromUtf8(dotsScript)).toList();
        QCOMPARE(dots.size(), 3);
        const double scale = dots.value(0).toDouble();
        QVERIFY2(scale >= 0.8 - 1e-9 && scale <= 1.25 + 1e-9, qPrintable(QString::number(scale)));
        QVERIFY2(dots.value(1).toBool(), "the dots left the board's grid while the wheel turned");
        QVERIFY2(dots.value(2).toBool(), "the dots no longer cover the view");
    }
    QVERIFY2(waitUntil(crisp), qPrintable(QStringLiteral("scale %1").arg(dots.value(0).toDouble())));
    QVERIFY(dots.value(1).toBool());
    QVERIFY(dots.value(2).toBool());
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasGridTest)

#include "tst_canvasgrid.moc"
