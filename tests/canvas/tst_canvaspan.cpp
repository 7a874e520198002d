// Panning the real page with the real mouse: the cards and connections that come into view are
// drawn, also across the rebuilds of the window of the board around the view and back over
// what was shown before; and a connection that left the view and changed meanwhile shows
// nothing of what it was.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

QString song(const QString &id, int x, int y, const QString &title) {
    return QStringLiteral(
               R"({"id":"%1","type":"music","position":{"x":%2,"y":%3},"width":248,"height":88,"data":{"kind":"song","title":"%4","subtitle":"Ana Reyes","musicKitId":""}})")
        .arg(id)
        .arg(x)
        .arg(y)
        .arg(title);
}

QString link(const QString &from, const QString &to, const QString &label) {
    return QStringLiteral(
               R"({"id":"%1%2","source":"%1","target":"%2","type":"evidence","data":{"label":"%3"}})")
        .arg(from, to, label);
}

QString document(const QStringList &nodes, const QStringList &edges, int viewX) {
    return QStringLiteral(
               R"({"version":"reactflow-1","nodes":[%1],"edges":[%2],"viewport":{"x":%3,"y":300,"zoom":1}})")
        .arg(nodes.join(QLatin1Char(',')), edges.join(QLatin1Char(',')))
        .arg(viewX);
}

/// Cards in the row, and the board units between the starts of two.
constexpr int kRow = 24;
constexpr int kStep = 420;

/// A row of songs reaching many views to the right, up and down by turns, each linked to the
/// next: "n0" to "n1" is "Link 0", and so on.
QString row() {
    QStringList nodes;
    QStringList edges;
    for (int i = 0; i < kRow; ++i) {
        nodes << song(QStringLiteral("n%1").arg(i), i * kStep, (i % 2) * 160,
                      QStringLiteral("Song %1").arg(i));
        if (i + 1 < kRow)
            edges << link(QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg(i + 1),
                          QStringLiteral("Link %1").arg(i));
    }
    return document(nodes, edges, 100);
}

/// What is wrong with the drawing of what lies wholly in the view: a card not drawn; a
/// connection without its element, with its line not drawn once (by itself, or in the shared
/// lines) along its own curve, or its label not drawn once. Then how many connections it looked
/// at, last.
const char *inViewScript = R"JS((() => {
  const m = /translate\(([-\d.]+)px, *([-\d.]+)px\) *scale\(([-\d.]+)\)/.exec(
    document.querySelector('.react-flow__viewport').style.transform);
  if (!m) return ['no view'];
  const [x, y, zoom] = m.slice(1).map(Number);
  const view = document.querySelector('.react-flow').getBoundingClientRect();
  const inView = (i) => {
    const left = x + i * %1 * zoom;
    const top = y + (i % 2) * 160 * zoom;
    return left >= 0 && top >= 0 && left + 248 * zoom <= view.width && top + 88 * zoom <= view.height;
  };
  const shared = [...document.querySelectorAll('.resting-lines .edge-line')].map((l) => l.getAttribute('d') || '').join('|');
  const labels = [...document.querySelectorAll('.edge-labels .edge-tag')].map((t) => t.textContent);
  const wrong = [];
  let looked = 0;
  for (let i = 0; i < %2; i++) {
    if (!inView(i)) continue;
    if (!document.querySelector(`.react-flow__node[data-id="n${i}"]`)) wrong.push(`card n${i} not drawn`);
    if (i + 1 >= %2 || !inView(i + 1)) continue;
    looked++;
    const id = `n${i}n${i + 1}`;
    const el = document.querySelector(`.react-flow__edge[data-id="${id}"]`);
    const curve = el?.querySelector('.react-flow__edge-interaction')?.getAttribute('d');
    if (!curve) { wrong.push(`${id} has no element`); continue; }
    const own = el.querySelector('.react-flow__edge-path')?.getAttribute('d');
    const times = own ? (own === curve ? 1 : 0) : shared.split(curve).length - 1;
    if (times !== 1) wrong.push(`${id} drawn ${times} times along its curve`);
    const shown = labels.filter((t) => t === `Link ${i}`).length;
    if (shown !== 1) wrong.push(`${id} has ${shown} labels`);
  }
  return [...wrong, looked];
})())JS";

/// Pans the view with the mouse, pressed on the empty board below the cards and moved by
/// `by` in ten steps.
void pan(QWidget *target, int by) {
    const QPoint from(by < 0 ? 1100 : 100, 720);
    QTest::mouseMove(target, from);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(target, from + QPoint(by * step / 10, 0));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, from + QPoint(by, 0));
}

/// The connection "cd" as drawn: its curve, the shared lines, its labels' places and its own
/// line, each empty while not drawn.
const char *awayScript = R"JS((() => {
  const curve = document.querySelector('.react-flow__edge[data-id="cd"] .react-flow__edge-interaction')?.getAttribute('d') ?? '';
  const shared = [...document.querySelectorAll('.resting-lines .edge-line')].map((l) => l.getAttribute('d') || '');
  const tags = [...document.querySelectorAll('.edge-labels .edge-tag')].filter((t) => t.textContent === 'Remote');
  const own = document.querySelector('.react-flow__edge[data-id="cd"] .react-flow__edge-path')?.getAttribute('d') ?? '';
  return [curve, shared.join('|'), tags.map((t) => `${t.style.left} ${t.style.top}`).join('|'), own];
})())JS";

/// Shows the board document as the user sees it; the widget that takes the mouse and keys, none
/// if the page never came up.
QWidget *showBoard(Host &host, const QString &json) {
    CanvasBoard board(QStringLiteral("Board"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = json;
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    return host.waitReady() ? host.view->webView()->focusProxy() : nullptr;
}

/// Where a card is in a reported document; none when it is not there.
QPoint positionOf(const Report &report, const QString &id) {
    for (const QJsonValue &node : report.object().value(QLatin1String("nodes")).toArray())
        if (node[QLatin1String("id")].toString() == id)
            return QPoint(qRound(node[QLatin1String("position")][QLatin1String("x")].toDouble()),
                          qRound(node[QLatin1String("position")][QLatin1String("y")].toDouble()));
    return QPoint(-1, -1);
}

} // namespace

class CanvasPanTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aPanAcrossTheBoardDrawsWhatComesIntoView_data();
    void aPanAcrossTheBoardDrawsWhatComesIntoView();
    void aConnectionThatChangedOutOfViewShowsNothingOfWhatItWas();
    void theCardUnderThePointerAnswersItAfterAPanOrADrag();

private:
    QString m_root;
};

void CanvasPanTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasPanTest::aPanAcrossTheBoardDrawsWhatComesIntoView_data() {
    QTest::addColumn<int>("stroke");
    // Short strokes meet the window's edge now and then; long ones soon and often.
    QTest::newRow("short strokes") << 450;
    QTest::newRow("long strokes") << 900;
}

void CanvasPanTest::aPanAcrossTheBoardDrawsWhatComesIntoView() {
    QFETCH(int, stroke);
    Host host(m_root);
    QWidget *target = showBoard(host, row());
    QVERIFY(target);
    const QString script = QString::fromUtf8(inViewScript).arg(kStep).arg(kRow);
    QVariantList wrong;
    const auto drawn = [&] {
        wrong = host.evaluate(script).toList();
        return wrong.size() == 1 && wrong.value(0).toInt() > 0;
    };
    QVERIFY2(waitUntil(drawn), qPrintable(wrong.isEmpty() ? QString() : wrong.value(0).toString()));
    // Out to the row's far end and back to its start, the mouse taking the view along.
    // Until the last two cards of the row are in view: the view shows the board from -100 to
    // 1100 at first, and from 8900 to 10100 after this.
    const int strokes = 9000 / stroke;
    for (int s = 0; s < 2 * strokes; ++s) {
        pan(target, s < strokes ? -stroke : stroke);
        QVERIFY2(waitUntil(drawn), qPrintable(QStringLiteral("stroke %1: ").arg(s) +
                                              (wrong.isEmpty() ? QString() : wrong.value(0).toString())));
    }
}

void CanvasPanTest::aConnectionThatChangedOutOfViewShowsNothingOfWhatItWas() {
    Host host(m_root);
    // "Three" and "Four" at the right of the view, "One" to their left.
    QWidget *target = showBoard(
        host, document({song(QStringLiteral("a"), 0, 0, QStringLiteral("One")),
                        song(QStringLiteral("c"), 1400, 0, QStringLiteral("Three")),
                        song(QStringLiteral("d"), 1700, 0, QStringLiteral("Four"))},
                       {link(QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("Remote"))}, -700));
    QVERIFY(target);
    const QString away = QString::fromUtf8(awayScript);
    QVariantList at;
    // Drawn at rest: its line in the shared lines, its label once.
    const auto atRest = [&] {
        at = host.evaluate(away).toList();
        const QString curve = at.value(0).toString();
        return !curve.isEmpty() && at.value(1).toString().split(QLatin1Char('|')).contains(curve) &&
               !at.value(2).toString().isEmpty() && !at.value(2).toString().contains(QLatin1Char('|'));
    };
    QVERIFY(waitUntil(atRest));
    const QVariantList first = at;

    // "Three" dragged down and to the right, then the selection cleared.
    const QVariantList title =
        host
            .evaluate(QStringLiteral(
                "(() => { const r = document.querySelector('.react-flow__node[data-id=\"c\"] "
                ".card-title').getBoundingClientRect(); return [r.left + 20, r.top + r.height / 2]; })()"))
            .toList();
    QCOMPARE(title.size(), 2);
    const QPoint grab(title.value(0).toInt(), title.value(1).toInt());
    QVERIFY(host.beginCardDrag(target, grab, QPoint(10, 12)));
    for (int step = 2; step <= 8; ++step) {
        QTest::mouseMove(target, grab + QPoint(10 * step, 12 * step));
        QTest::qWait(20);
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, grab + QPoint(80, 96));
    // Escape closes what the selection opened, then clears it.
    QTest::keyClick(target, Qt::Key_Escape);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY2(waitUntil([&] { return atRest() && at.value(0) != first.value(0); }),
             qPrintable(at.value(0).toString() + QLatin1String(" / ") + at.value(2).toString()));
    const QVariantList moved = at;

    // The mouse takes the view to the left until the connection is out of view, and holds it
    // there while the drag is undone.
    const QPoint from(100, 720);
    QTest::mouseMove(target, from);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(target, from + QPoint(70 * step, 0));
        QTest::qWait(20);
    }
    QVERIFY(waitUntil([&] { return host.evaluate(away).toList().value(0).toString().isEmpty(); }));
    const int reported = int(host.reports.size());
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(waitUntil([&] {
        return host.reports.size() > reported &&
               positionOf(host.reports.last(), QStringLiteral("c")) == QPoint(1400, 0);
    }));
    // Nothing is drawn where the connection was after the drag.
    const auto gone = [&] {
        at = host.evaluate(away).toList();
        return !at.value(1).toString().split(QLatin1Char('|')).contains(moved.value(0).toString()) &&
               !at.value(2).toString().split(QLatin1Char('|')).contains(moved.value(2).toString());
    };
    const bool goneWhileAway = waitUntil(gone);

    // Back in view, it is drawn where it was at first.
    for (int step = 9; step >= 0; --step) {
        QTest::mouseMove(target, from + QPoint(70 * step, 0));
        QTest::qWait(20);
    }
    // (Undone, "Three" is selected again, so the connection may draw its line itself.)
    const bool drawnBack = waitUntil([&] {
        at = host.evaluate(away).toList();
        const QString curve = first.value(0).toString();
        const bool shared = at.value(1).toString().split(QLatin1Char('|')).contains(curve);
        const bool own = at.value(3).toString() == curve;
        return at.value(0) == first.value(0) && shared != own && at.value(2) == first.value(2);
    });
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, from);
    QVERIFY(goneWhileAway);
    QVERIFY2(drawnBack,
             qPrintable(at.value(0).toString() + QLatin1String(" / ") + at.value(1).toString() +
                        QLatin1String(" / ") + at.value(2).toString() + QLatin1String(" first ") +
                        first.value(0).toString() + QLatin1String(" / ") + first.value(2).toString()));
}

void CanvasPanTest::theCardUnderThePointerAnswersItAfterAPanOrADrag() {
    Host host(m_root);
    QWidget *target = showBoard(host, document({song(QStringLiteral("a"), 0, 0, QStringLiteral("One")),
                                                song(QStringLiteral("b"), 400, 0, QStringLiteral("Two"))},
                                               {}, 100));
    QVERIFY(target);
    // Where a card's title is on the screen, and whether the card shows its play disc (drawn
    // only while the pointer is on it).
    const auto titleOf = [&](const QString &id) {
        const QVariantList r =
            host.evaluate(QStringLiteral(
                              "(() => { const r = document.querySelector('.react-flow__node[data-id=\"%1\"] "
                              ".card-title')?.getBoundingClientRect(); return r ? [r.left + 20, r.top + "
                              "r.height / 2] : []; })()")
                              .arg(id))
                .toList();
        return r.size() == 2 ? QPoint(r.value(0).toInt(), r.value(1).toInt()) : QPoint(-1, -1);
    };
    const auto hovered = [&](const QString &id) {
        return host
            .evaluate(
                QStringLiteral("!!document.querySelector('.react-flow__node[data-id=\"%1\"] .art-play')")
                    .arg(id))
            .toBool();
    };
    QVERIFY(waitUntil([&] { return titleOf(QStringLiteral("a")).x() >= 0; }));
    const QPoint before = titleOf(QStringLiteral("a"));

    // A pan that ends on the empty board, then the pointer onto a card once the view has taken
    // the whole pan in.
    pan(target, 200);
    QVERIFY(waitUntil([&] {
        return titleOf(QStringLiteral("a")).x() == before.x() + 200 &&
               !host.evaluate(QStringLiteral("document.querySelector('.canvas.panning')")).toBool();
    }));
    const QPoint onA = titleOf(QStringLiteral("a"));
    QTest::mouseMove(target, onA - QPoint(4, 0));
    QTest::mouseMove(target, onA);
    QVERIFY2(waitUntil([&] { return hovered(QStringLiteral("a")); }), "after a pan");
    // A click on it still selects it.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, onA);
    QVERIFY(waitUntil([&] {
        return host
            .evaluate(QStringLiteral("!!document.querySelector('.react-flow__node[data-id=\"a\"].selected')"))
            .toBool();
    }));

    // A drag of the other card, let go away from both, then the pointer onto the first.
    const QPoint grab = titleOf(QStringLiteral("b"));
    QVERIFY(host.beginCardDrag(target, grab, QPoint(0, 30)));
    for (int step = 2; step <= 8; ++step) {
        QTest::mouseMove(target, grab + QPoint(0, 30 * step));
        QTest::qWait(20);
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 240));
    QTest::mouseMove(target, grab + QPoint(0, 420));
    QVERIFY2(waitUntil([&] { return !hovered(QStringLiteral("b")); }),
             "the dragged card let go of the pointer");
    const QPoint onAAgain = titleOf(QStringLiteral("a"));
    QTest::mouseMove(target, onAAgain);
    QVERIFY2(waitUntil([&] { return hovered(QStringLiteral("a")) && !hovered(QStringLiteral("b")); }),
             "after a drag");
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasPanTest)

#include "tst_canvaspan.moc"
