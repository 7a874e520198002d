// The lines of connections at rest as the real page draws them: a line to a card far off is drawn
// only as far as the window of the board around the view, and panned there with the real mouse,
// the rest of it is drawn, up to the card.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// Where the second card is: far to the right of the first, many views away.
constexpr int kFarX = 12000;

/// Two songs, "One" at the origin in view and "Two" far to the right, linked by a connection of
/// the given kind.
QString farApart(const QString &action) {
    const QString song = QStringLiteral(
        R"({"id":"%1","type":"music","position":{"x":%2,"y":0},"width":248,"height":88,"data":{"kind":"song","title":"%3","subtitle":"","musicKitId":""}})");
    return QStringLiteral(R"({"version":"reactflow-1","nodes":[)") +
           song.arg(QStringLiteral("a")).arg(0).arg(QStringLiteral("One")) + QLatin1Char(',') +
           song.arg(QStringLiteral("b")).arg(kFarX).arg(QStringLiteral("Two")) +
           QStringLiteral(R"(],"edges":[{"id":"e","source":"a","target":"b","type":"evidence","data":)"
                          R"({"researchAction":"%1"}}],"viewport":{"x":100,"y":120,"zoom":1}})")
               .arg(action);
}

/// The board span of the shared line of the kind and of the arrow heads, left and right ends in
/// board units: empty while the line is not drawn, without the heads' while they are not.
QString spanScript(const QString &kind) {
    return QStringLiteral(
               "(() => { const line = document.querySelector('.resting-lines .edge-line.%1');"
               " const head = document.querySelector('.resting-lines .arrow-head');"
               " if (!line || !line.getAttribute('d')) return [];"
               " const l = line.getBBox(); if (!head || !head.getAttribute('d')) return [l.x, l.x + l.width];"
               " const h = head.getBBox(); return [l.x, l.x + l.width, h.x, h.x + h.width]; })()")
        .arg(kind);
}

} // namespace

class CanvasLinesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aLineToACardFarOffIsDrawnOnAsThePanReachesIt_data();
    void aLineToACardFarOffIsDrawnOnAsThePanReachesIt();

private:
    QString m_root;
};

void CanvasLinesTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasLinesTest::aLineToACardFarOffIsDrawnOnAsThePanReachesIt_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("kind");
    QTest::newRow("solid") << "credits"
                           << "credit";
    QTest::newRow("dashed") << "findSimilar"
                            << "similar";
}

void CanvasLinesTest::aLineToACardFarOffIsDrawnOnAsThePanReachesIt() {
    QFETCH(QString, action);
    QFETCH(QString, kind);
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Far apart"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = farApart(action);
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    const QString span = spanScript(kind);
    QVariantList at;
    QVERIFY(waitUntil([&] {
        at = host.evaluate(span).toList();
        return !at.isEmpty();
    }));
    // The line starts at the first card and stops a few views on; the far card's arrow head is
    // not drawn.
    QCOMPARE(at.size(), 2);
    QVERIFY2(at.value(0).toDouble() < 300, qPrintable(at.value(0).toString()));
    QVERIFY2(at.value(1).toDouble() < kFarX / 2, qPrintable(at.value(1).toString()));

    // Panned with the mouse, stroke by stroke, on the empty canvas below the line, until the far
    // card is in view.
    const QString farCardShown =
        QStringLiteral("!!document.querySelector('.react-flow__node[data-id=\"b\"]')");
    for (int stroke = 0; stroke < 40 && !host.evaluate(farCardShown).toBool(); ++stroke) {
        const QPoint from(1000, 600);
        QTest::mouseMove(target, from);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(target, from - QPoint(70 * step, 0));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, from - QPoint(700, 0));
        QTest::qWait(50);
    }
    QVERIFY(waitUntil([&] { return host.evaluate(farCardShown).toBool(); }));
    // Now the line reaches the far card, its head at the card's border.
    QVERIFY(waitUntil([&] {
        at = host.evaluate(span).toList();
        return at.size() == 4 && at.value(1).toDouble() > kFarX - 10;
    }));
    QVERIFY2(at.value(3).toDouble() > kFarX - 2 && at.value(2).toDouble() < kFarX,
             qPrintable(at.value(2).toString() + QLatin1Char(' ') + at.value(3).toString()));
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasLinesTest)

#include "tst_canvaslines.moc"
