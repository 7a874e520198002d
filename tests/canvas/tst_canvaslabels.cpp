// A connection's label and a section's title with the real pointer in the host's view: a click on
// a label does what a click on its line does and a right-click opens the same menu, a drag begun
// on a label still pans the view, and a new section's title, typed over cards, shows above them.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QMenu>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// A music card of this id, title and box.
QString card(const char *id, const char *title, int x, int y, int w, int h) {
    return QStringLiteral(R"({"id":"%1","type":"music","position":{"x":%2,"y":%3},"width":%4,"height":%5,)"
                          R"("data":{"kind":"song","title":"%6","subtitle":"Ana Reyes","musicKitId":""}})")
        .arg(QLatin1String(id))
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .arg(QLatin1String(title));
}

/// Shows these cards and connections, the view's origin at (40, 200).
void show(Host &host, const QStringList &nodes, const QString &edges) {
    CanvasBoard board(QStringLiteral("Labels"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = QStringLiteral(R"({"version":"reactflow-1","nodes":[%1],"edges":[%2],)"
                                              R"("viewport":{"x":40,"y":200,"zoom":1}})")
                                   .arg(nodes.join(QLatin1Char(',')), edges);
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
}

/// "One" linked to "Two" below it to the right by "e", labelled "Sampled"; `middle` lies under
/// every place the label may take (the label then stays on it, drawn above), or is none.
void showLinked(Host &host, bool middle) {
    QStringList nodes{card("a", "One", 0, 0, 248, 88), card("b", "Two", 900, 400, 248, 88)};
    if (middle)
        nodes << card("m", "Between", 250, -100, 648, 650);
    show(host, nodes,
         QStringLiteral(
             R"({"id":"e","source":"a","target":"b","type":"evidence","data":{"label":"Sampled"}})"));
}

/// The middle of what this script finds (an element, or `[x, y]` in the view), once there is one.
std::optional<QPoint> pointOf(Host &host, const QString &find) {
    const QString script =
        QStringLiteral("(() => { const at = (%1); if (!at) return [];"
                       " if (Array.isArray(at)) return at; const r = at.getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(find);
    return host.waitPoint(script);
}

/// Inside a label, by its upper corner ahead: on the label, well clear of its line, which runs
/// down from its left to its right through the label's middle.
const QString labelBackdrop =
    QStringLiteral("(() => { const b = document.querySelector('.edge-tag'); if (!b) return null;"
                   " const r = b.getBoundingClientRect(); return [r.right - 4, r.top + 3]; })()");
/// A quarter along the line "e", clear of its label at the middle.
const QString onTheLine =
    QStringLiteral("(() => { const p = document.querySelector('.react-flow__edge[data-id=\"e\"] "
                   ".react-flow__edge-interaction');"
                   " if (!p) return null; const at = p.getPointAtLength(p.getTotalLength() * 0.25); const m "
                   "= p.getScreenCTM();"
                   " return [at.x * m.a + m.e, at.y * m.d + m.f]; })()");

/// What is selected, and the connection sheet's ends when it shows.
QString selectionAndSheet(Host &host) {
    return host
        .evaluate(QStringLiteral(
            "(() => { const e = [...document.querySelectorAll('.react-flow__edge.selected')].map((x) => "
            "x.dataset.id);"
            " const c = [...document.querySelectorAll('.react-flow__node.selected')].map((x) => "
            "x.dataset.id);"
            " const s = document.querySelector('.panel.evidence .ends');"
            " return 'connections [' + e + '] cards [' + c + '] sheet ' + (s ? s.textContent : 'none'); "
            "})()"))
        .toString();
}

/// The entries of the menu the host shows, once it shows one; the menu is closed.
QString shownMenu(Host &host) {
    QStringList entries;
    waitUntil([&] {
        for (QMenu *menu : host.view->findChildren<QMenu *>())
            if (menu->isVisible()) {
                for (const QAction *a : menu->actions())
                    if (!a->isSeparator())
                        entries << a->text();
                menu->close();
                return true;
            }
        return false;
    });
    return entries.join(QStringLiteral(", "));
}

/// How far down the view is panned, as its moving layer is placed.
double panDown(Host &host) {
    return host
        .evaluate(QStringLiteral("Number(document.querySelector('.react-flow__viewport').style.transform"
                                 ".match(/-?[\\d.]+/g)[1])"))
        .toDouble();
}

} // namespace

class CanvasLabelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aLabelTakesTheClicksOfItsConnection_data();
    void aLabelTakesTheClicksOfItsConnection();
    void aDragBegunOnALabelPansTheView();
    void aNewSectionsTitleShowsAboveTheCardsWhileTyped();

private:
    QString m_root;
};

void CanvasLabelsTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasLabelsTest::aLabelTakesTheClicksOfItsConnection_data() {
    QTest::addColumn<bool>("middle");
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("menu");
    const QString none;
    const QString edgeMenu =
        QStringLiteral("Show Evidence, Play Both Works, Research Bridge, Delete Connection");
    QTest::newRow("click on the line") << false << onTheLine << int(Qt::LeftButton) << none;
    QTest::newRow("click on a label beside the cards")
        << false << labelBackdrop << int(Qt::LeftButton) << none;
    QTest::newRow("click on a label drawn over a card")
        << true << labelBackdrop << int(Qt::LeftButton) << none;
    QTest::newRow("right-click on the line") << false << onTheLine << int(Qt::RightButton) << edgeMenu;
    QTest::newRow("right-click on a label beside the cards")
        << false << labelBackdrop << int(Qt::RightButton) << edgeMenu;
    QTest::newRow("right-click on a label drawn over a card")
        << true << labelBackdrop << int(Qt::RightButton) << edgeMenu;
}

// The label, the line and the menu all answer for the same connection: it is selected (and so its
// sheet shows, as after "Show Evidence"), and a right-click shows the connection's menu, not the
// board's or the card's under the label.
void CanvasLabelsTest::aLabelTakesTheClicksOfItsConnection() {
    QFETCH(bool, middle);
    QFETCH(QString, at);
    QFETCH(int, button);
    QFETCH(QString, menu);
    Host host(m_root);
    showLinked(host, middle);
    QVERIFY(host.waitReady());
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    const std::optional<QPoint> p = pointOf(host, at);
    QVERIFY(p);
    QTest::mouseMove(target, *p);
    QTest::mouseClick(target, Qt::MouseButton(button), Qt::NoModifier, *p);
    if (!menu.isEmpty())
        QCOMPARE(shownMenu(host), menu);
    const QString expected = QStringLiteral("connections [e] cards [] sheet One→Two");
    QString seen;
    waitUntil([&] { return (seen = selectionAndSheet(host)) == expected; });
    QCOMPARE(seen, expected);
    // What a click put the focus on draws no ring: a labels' layer that took it would have its
    // box outlined by the engine, a square over the cards with no relation to the label.
    const QString ring = QStringLiteral("(() => { const a = document.activeElement;"
                                        " return a ? getComputedStyle(a).outlineStyle : 'none'; })()");
    QCOMPARE(host.evaluate(ring).toString(), QStringLiteral("none"));
}

// The label takes clicks, not drags: the view pans from it as from the empty board, and the
// connection is not selected by the drag's end.
void CanvasLabelsTest::aDragBegunOnALabelPansTheView() {
    Host host(m_root);
    showLinked(host, false);
    QVERIFY(host.waitReady());
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    const std::optional<QPoint> from = pointOf(host, labelBackdrop);
    QVERIFY(from);
    QCOMPARE(panDown(host), 200.0);
    QTest::mouseMove(target, *from);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, *from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(target, *from + QPoint(0, 20 * step));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, *from + QPoint(0, 120));
    waitUntil([&] { return panDown(host) != 200.0; });
    QCOMPARE(panDown(host), 320.0);
    QCOMPARE(selectionAndSheet(host), QStringLiteral("connections [] cards [] sheet none"));
}

// Sections lie under the cards; the new one is laid over a card in the middle of the view, and its
// title field, open for typing, must show above that card until the title is entered.
void CanvasLabelsTest::aNewSectionsTitleShowsAboveTheCardsWhileTyped() {
    Host host(m_root);
    // The view's middle is (560, 200) on the board; the new section's top-left part lies on the card.
    show(host, {card("a", "One", 300, 20, 420, 240)}, QString());
    QVERIFY(host.waitReady());
    // Once the board's view is taken up: the section goes to the middle of that view.
    QVERIFY(waitUntil([&] {
        return pointOf(host, QStringLiteral("document.querySelector('.react-flow__node-music')")) ==
               QPoint(550, 340);
    }));
    host.evaluate(QStringLiteral("window.lirnBridge?.addFrame()"));
    const QString onTop = QStringLiteral(R"JS((() => {
      const f = document.querySelector('.frame-edit');
      if (!f || document.activeElement !== f) return 'no field';
      const r = f.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      const under = [...document.querySelectorAll('.react-flow__node-music')].some((n) => {
        const c = n.getBoundingClientRect();
        return c.left < r.left && r.right < c.right && c.top < r.top && r.bottom < c.bottom;
      });
      window.__field = [r.left + r.width / 2, r.top + r.height / 2];
      return (under ? 'over a card: ' : 'beside the card: ') + (hit === f ? 'the field' : hit?.className || 'nothing');
    })())JS");
    QString seen;
    waitUntil([&] { return (seen = host.evaluate(onTop).toString()) != u"no field"; });
    QCOMPARE(seen, QStringLiteral("over a card: the field"));

    // Entered, the section goes back below the cards.
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Return);
    const QString below =
        QStringLiteral("(() => { if (document.querySelector('.frame-edit')) return 'typing';"
                       " const hit = document.elementFromPoint(...window.__field);"
                       " return hit?.closest('.react-flow__node')?.dataset.id ?? 'nothing'; })()");
    QVERIFY(waitUntil([&] { return host.evaluate(below).toString() != u"typing"; }));
    QCOMPARE(host.evaluate(below).toString(), QStringLiteral("a"));
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasLabelsTest)
#include "tst_canvaslabels.moc"
