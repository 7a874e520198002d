// The page's look as the host's engine draws it, read from computed styles: resize grips that
// show where they belong, buttons that keep their colour under the pointer, readable text in
// both themes, long notes that scroll, a connection that takes a click beside its line; and a
// resize by a grip with the real pointer, stored and restored.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// Contrast of two CSS colours (a translucent one is laid over the second, else over white).
const char *contrastScript = R"JS(
window.__contrast = (fg, bg) => {
  const parse = (c) => {
    const probe = document.createElement('i');
    probe.style.color = c;
    document.body.appendChild(probe);
    const m = getComputedStyle(probe).color.match(/[\d.]+/g).map(Number);
    probe.remove();
    return { r: m[0], g: m[1], b: m[2], a: m.length > 3 ? m[3] : 1 };
  };
  const over = (top, under) => ({ r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a), b: top.b * top.a + under.b * (1 - top.a), a: 1 });
  const lum = (c) => [c.r, c.g, c.b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); }).reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
  const b = over(parse(bg), { r: 255, g: 255, b: 255, a: 1 });
  const f = over(parse(fg), b);
  const [hi, lo] = [lum(f), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
)JS";

QString noteAndSection() {
    return QStringLiteral(
               R"({"version":"reactflow-1","nodes":[)"
               R"({"id":"f","type":"frame","position":{"x":-40,"y":-60},"width":900,"height":500,"zIndex":-1,"data":{"title":"Roots"}},)"
               R"({"id":"n","type":"note","position":{"x":0,"y":0},"width":220,"height":132,"data":{"text":"%1"}},)"
               R"({"id":"m","type":"music","position":{"x":400,"y":0},"width":248,"height":88,"data":{"kind":"song","title":"Blue Hour","subtitle":"Ana Reyes","musicKitId":""}})"
               R"(],"edges":[],"viewport":{"x":100,"y":120,"zoom":1}})")
        .arg(QString(QStringLiteral("A long line of text in a note. ")).repeated(30));
}

/// Two songs, "One" at the origin and "Two" further right, the first linked to the second by a
/// connection with this data; `more` adds nodes.
QString linkedSongs(int secondX, const QString &edgeData, const QString &viewport,
                    const QString &more = QString()) {
    const QString song = QStringLiteral(
        R"({"id":"%1","type":"music","position":{"x":%2,"y":0},"width":248,"height":88,"data":{"kind":"song","title":"%3","subtitle":"%4","musicKitId":""}})");
    return QStringLiteral(R"({"version":"reactflow-1","nodes":[)") +
           song.arg(QStringLiteral("a")).arg(0).arg(QStringLiteral("One"), QStringLiteral("A")) +
           QLatin1Char(',') +
           song.arg(QStringLiteral("b")).arg(secondX).arg(QStringLiteral("Two"), QStringLiteral("B")) + more +
           QStringLiteral(R"(],"edges":[{"id":"e","source":"a","target":"b","type":"evidence","data":)") +
           edgeData + QStringLiteral(R"(}],"viewport":)") + viewport + QLatin1Char('}');
}

/// Shows a board document in the host.
void showDocument(Host &host, const QString &document) {
    CanvasBoard board(QStringLiteral("Linked"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = document;
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
}

/// Liner notes far longer than a view of this size, shown in the result panel.
void showLongLinerNotes(Host &host, const QSize &view) {
    host.view->resize(view);
    const QString paragraph =
        QString(QStringLiteral("A paragraph of liner notes about the record. ")).repeated(12) +
        QStringLiteral("\\n\\n");
    host.evaluate(QStringLiteral("window.lirnBridge.researchResult({mode: 'liner', essay: '%1'})")
                      .arg(paragraph.repeated(6)));
}

/// The point this far along the connection "e" (0 to 1), this many pixels below it, in the
/// view's coordinates; none while the page draws no such connection.
std::optional<QPoint> pointOnConnection(Host &host, double along, int below) {
    const QString script =
        QStringLiteral(
            "(() => { const p = document.querySelector('.react-flow__edge[data-id=\"e\"] "
            ".react-flow__edge-interaction');"
            " if (!p) return []; const at = p.getPointAtLength(p.getTotalLength() * %1); const m = "
            "p.getScreenCTM();"
            " return [at.x * m.a + m.e, at.y * m.d + m.f + %2]; })()")
            .arg(along)
            .arg(below);
    return host.waitPoint(script);
}

} // namespace

class CanvasStylesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void resizeGripsShowOnTheCornersAndEdges_data();
    void resizeGripsShowOnTheCornersAndEdges();
    void aCardsConnectionHandlesSitAtTheMiddleOfItsSides();
    void aConnectionIsDrawnFromAHandleToAnotherCard_data();
    void aConnectionIsDrawnFromAHandleToAnotherCard();
    void coloredButtonsKeepTheirColorUnderThePointer();
    void textIsReadableInBothThemes();
    void longNoteTextScrolls();
    void longEssayKeepsItsActionsInSight();
    void aClickBesideAConnectionSelectsIt();
    void theSheetNamesTheResearchThatMadeAConnection_data();
    void theSheetNamesTheResearchThatMadeAConnection();
    void theSheetsListeningHintDrawsItsSymbol();
    void copyingLinerNotesSaysSo();
    void aScrolledPanelKeepsItsClose();
    void copiedLinerNotesKeepTheSourcesTheyCite();
    void aConnectionLabelIsDrawnAboveACardItCrosses_data();
    void aConnectionLabelIsDrawnAboveACardItCrosses();
    void labelsOfConnectionsSideBySideDoNotCoverEachOther();
    void resizingByTheGripIsOneUndoStepAndStored_data();
    void resizingByTheGripIsOneUndoStepAndStored();
    void promptHintsShowWhole_data();
    void promptHintsShowWhole();

private:
    /// A host showing the note, the section and a card, with the contrast helper installed.
    std::unique_ptr<Host> showBoard();
    /// Shows two cards joined by a connection of this data and clicks the connection's middle.
    static bool clickConnection(Host &host, const QString &edgeData);
    QString m_root;
};

void CanvasStylesTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

std::unique_ptr<Host> CanvasStylesTest::showBoard() {
    auto host = std::make_unique<Host>(m_root);
    CanvasBoard board(QStringLiteral("Styles"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = noteAndSection();
    host->bridge.setBoardVisible(true);
    host->view->setDarkAppearance(false);
    host->view->setBoard(board);
    host->view->show();
    if (!host->waitReady() || !waitUntil([&] { return host->manifest().size() == 2; }))
        return nullptr;
    host->evaluate(QString::fromUtf8(contrastScript));
    return host;
}

void CanvasStylesTest::resizeGripsShowOnTheCornersAndEdges_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("note") << "n";
    QTest::newRow("section") << "f";
    QTest::newRow("music card") << "m";
}

void CanvasStylesTest::resizeGripsShowOnTheCornersAndEdges() {
    QFETCH(QString, id);
    auto host = showBoard();
    QVERIFY(host);
    host->bridge.focusShape(id);
    // Each grip: shown, and centred on its corner of the selected node, where the pointer finds it.
    const QString script = QStringLiteral(R"JS((() => {
      const node = document.querySelector('.react-flow__node[data-id="%1"]');
      const grips = [...node.querySelectorAll('.react-flow__resize-control.handle')];
      const box = node.getBoundingClientRect();
      return grips.map((g) => {
        const r = g.getBoundingClientRect();
        const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
        const onCorner = [box.left, box.right].some((x) => Math.abs(cx - x) < 1.5) && [box.top, box.bottom].some((y) => Math.abs(cy - y) < 1.5);
        const style = getComputedStyle(g);
        const visible = style.opacity === '1' && style.visibility === 'visible' && r.width >= 8;
        const reachable = document.elementFromPoint(cx, cy) === g;
        return (onCorner ? 'corner' : 'off ' + cx + ',' + cy) + (visible ? ' shown' : ' hidden') + (reachable ? ' reachable' : ' covered');
      }).join(';');
    })())JS")
                               .arg(id);
    QString grips;
    QVERIFY(waitUntil([&] {
        grips = host->evaluate(script).toString();
        return grips.count(QLatin1Char(';')) == 3;
    }));
    QCOMPARE(grips,
             QStringLiteral("corner shown reachable;corner shown reachable;corner shown reachable;corner "
                            "shown reachable"));
}

void CanvasStylesTest::aCardsConnectionHandlesSitAtTheMiddleOfItsSides() {
    auto host = showBoard();
    QVERIFY(host);
    // A card shows its handles under the pointer.
    QWidget *target = host->view->webView()->focusProxy();
    QVERIFY(target);
    const std::optional<QPoint> card = host->waitPoint(
        QStringLiteral("(() => { const r = "
                       "document.querySelector('.react-flow__node[data-id=\"m\"]')?.getBoundingClientRect();"
                       " return r ? [r.left + r.width / 2, r.top + r.height / 2] : []; })()"));
    QVERIFY(card);
    QTest::mouseMove(target, *card);
    // How far each handle's centre is from the middle of the card's height.
    const QString script = QStringLiteral(R"JS((() => {
      const node = document.querySelector('.react-flow__node[data-id="m"]');
      if (!node) return '';
      const box = node.getBoundingClientRect();
      const middle = box.top + box.height / 2;
      return [...node.querySelectorAll('.react-flow__handle')].map((h) => {
        const r = h.getBoundingClientRect();
        return (h.classList.contains('source') ? 'source ' : 'target ') + Math.round(r.top + r.height / 2 - middle);
      }).sort().join(';');
    })())JS");
    QString handles;
    QVERIFY(waitUntil([&] {
        handles = host->evaluate(script).toString();
        return handles.contains(QLatin1Char(';'));
    }));
    QCOMPARE(handles, QStringLiteral("source 0;target 0"));
}

void CanvasStylesTest::aConnectionIsDrawnFromAHandleToAnotherCard_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("toSide");
    QTest::addColumn<int>("beside");
    QTest::newRow("from the right, onto a handle") << "n"
                                                   << "source"
                                                   << "m"
                                                   << "target" << 0;
    QTest::newRow("from the left, onto a handle") << "m"
                                                  << "target"
                                                  << "n"
                                                  << "source" << 0;
    QTest::newRow("from the right, near a handle") << "n"
                                                   << "source"
                                                   << "m"
                                                   << "target" << 12;
}

void CanvasStylesTest::aConnectionIsDrawnFromAHandleToAnotherCard() {
    QFETCH(QString, from);
    QFETCH(QString, side);
    QFETCH(QString, to);
    QFETCH(QString, toSide);
    QFETCH(int, beside);
    auto host = showBoard();
    QVERIFY(host);
    QWidget *target = host->view->webView()->focusProxy();
    QVERIFY(target);
    const auto centre = [&](const QString &selector) {
        return host->waitPoint(
            QStringLiteral("(() => { const r = document.querySelector('%1')?.getBoundingClientRect();"
                           " return r ? [r.left + r.width / 2, r.top + r.height / 2] : []; })()")
                .arg(selector));
    };
    const QString node = QStringLiteral(".react-flow__node[data-id=\"%1\"]");
    const QString handle = node + QStringLiteral(" .react-flow__handle.%2");
    // The pointer comes onto the card, then onto its handle.
    const std::optional<QPoint> card = centre(node.arg(from));
    QVERIFY(card);
    QTest::mouseMove(target, *card);
    const std::optional<QPoint> start = centre(handle.arg(from, side));
    QVERIFY(start);
    QTest::mouseMove(target, *start);
    QTest::qWait(50);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, *start);
    // Where the other card's handle is, away from the pointer: every card offers its handles while
    // a connection is drawn.
    QTest::mouseMove(target, *start + QPoint(0, 40));
    const std::optional<QPoint> end = centre(handle.arg(to, toSide));
    if (!end)
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, *start);
    QVERIFY(end);
    const QPoint drop = *end + QPoint(toSide == QLatin1String("target") ? -beside : beside, 0);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(target, *start + (drop - *start) * step / 8);
        QTest::qWait(20);
    }
    // The line being drawn starts at the card's source handle, whichever handle it is drawn from.
    const std::optional<QPoint> lineStart = host->waitPoint(QStringLiteral(
        "(() => { const p = document.querySelector('.react-flow__connection-path'); if (!p) return [];"
        " const a = p.getPointAtLength(0), m = p.getScreenCTM(); return [a.x * m.a + m.e, a.y * m.d + m.f]; "
        "})()"));
    const std::optional<QPoint> source = centre(handle.arg(from, QStringLiteral("source")));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, drop);
    QVERIFY(lineStart && source);
    QVERIFY2((*lineStart - *source).manhattanLength() <= 3,
             qPrintable(QStringLiteral("starts at %1,%2, not at the source handle's %3,%4")
                            .arg(lineStart->x())
                            .arg(lineStart->y())
                            .arg(source->x())
                            .arg(source->y())));
    QVERIFY(waitUntil([&] {
        return host->evaluate(QStringLiteral("document.querySelectorAll('.react-flow__edge').length"))
                   .toInt() == 1;
    }));
    // Once it is made, only the card under the pointer shows its handles.
    QTest::mouseMove(target, *card);
    QVERIFY(waitUntil([&] {
        return host->evaluate(QStringLiteral("document.querySelectorAll('%1 .react-flow__handle').length")
                                  .arg(node.arg(to)))
                   .toInt() == 0;
    }));
}

void CanvasStylesTest::coloredButtonsKeepTheirColorUnderThePointer() {
    auto host = showBoard();
    QVERIFY(host);
    QWidget *target = host->view->webView()->focusProxy();
    QVERIFY(target);
    // Points at the middle of `at`, then waits for `hovered` (which may appear only then) to be
    // under the pointer.
    const auto hover = [&](const QString &at, const QString &hovered) {
        const QVariantList centre =
            host->evaluate(
                    QStringLiteral("(() => { const r = document.querySelector('%1').getBoundingClientRect();"
                                   " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                        .arg(at))
                .toList();
        QTest::mouseMove(target, QPoint(centre.value(0).toInt(), centre.value(1).toInt()));
        return waitUntil([&] {
            return host
                ->evaluate(
                    QStringLiteral("document.querySelector('%1')?.matches(':hover') ?? false").arg(hovered))
                .toBool();
        });
    };

    // The play disc on the card's artwork stays a dark disc with a white glyph.
    QVERIFY(hover(QStringLiteral(".react-flow__node[data-id=\"m\"] .art"),
                  QStringLiteral(".react-flow__node[data-id=\"m\"] .art-play")));
    // (It fades in over a moment.)
    QString disc;
    QVERIFY(waitUntil([&] {
        disc = host->evaluate(QStringLiteral(
                                  "(() => { const s = getComputedStyle(document.querySelector('.art-play'));"
                                  " return [s.opacity, s.backgroundColor, window.__contrast(s.color, "
                                  "s.backgroundColor) >= 4.5].join(' '); })()"))
                   .toString();
        return disc.startsWith(QLatin1String("1 "));
    }));
    QCOMPARE(disc, QStringLiteral("1 rgba(0, 0, 0, 0.7) true"));

    // A primary button keeps its fill and readable text.
    host->bridge.loadBoard(
        CanvasBoard(QStringLiteral("Empty"), QString(), QStringLiteral("square.grid.2x2")));
    QVERIFY(waitUntil([&] {
        return host->evaluate(QStringLiteral("!!document.querySelector('.empty button.primary')")).toBool();
    }));
    QVERIFY(hover(QStringLiteral(".empty button.primary"), QStringLiteral(".empty button.primary")));
    const double contrast =
        host
            ->evaluate(QStringLiteral(
                "(() => { const s = getComputedStyle(document.querySelector('.empty button.primary'));"
                " return window.__contrast(s.color, s.backgroundColor); })()"))
            .toDouble();
    QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
}

void CanvasStylesTest::textIsReadableInBothThemes() {
    auto host = showBoard();
    QVERIFY(host);
    // Every text colour on every surface it is used on, and white on the accent fill.
    const QString script = QStringLiteral(R"JS((() => {
      const v = (n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim();
      const failures = [];
      for (const fg of ['--text', '--text-2', '--text-3', '--accent-ink'])
        for (const bg of ['--app-bg', '--surface', '--panel-bg'])
          if (window.__contrast(v(fg), v(bg)) < 4.5) failures.push(fg + ' on ' + bg);
      if (window.__contrast(v('--on-accent'), v('--accent-fill')) < 4.5) failures.push('--on-accent on --accent-fill');
      if (window.__contrast(v('--note-ink'), v('--note-bg')) < 4.5) failures.push('--note-ink on --note-bg');
      if (window.__contrast(v('--text-3'), v('--note-bg')) < 4.5) failures.push('--text-3 on --note-bg');
      return failures.join(', ');
    })())JS");
    QCOMPARE(host->evaluate(script).toString(), QString());
    host->view->setDarkAppearance(true);
    QVERIFY(waitUntil([&] {
        return host->evaluate(QStringLiteral("document.documentElement.dataset.theme")).toString() ==
               QLatin1String("dark");
    }));
    QCOMPARE(host->evaluate(script).toString(), QString());
}

void CanvasStylesTest::longNoteTextScrolls() {
    auto host = showBoard();
    QVERIFY(host);
    const QString script =
        QStringLiteral("(() => { const t = document.querySelector('.react-flow__node[data-id=\"n\"] "
                       ".note-text'); const s = getComputedStyle(t);"
                       " return [s.overflowY, t.scrollHeight > t.clientHeight, "
                       "t.classList.contains('overflowing')].join(' '); })()");
    QVERIFY(waitUntil([&] { return host->evaluate(script).toString() == QLatin1String("auto true true"); }));
}

void CanvasStylesTest::aConnectionLabelIsDrawnAboveACardItCrosses_data() {
    QTest::addColumn<int>("secondX");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("expected");
    const QString card = QStringLiteral(
        R"(,{"id":"m","type":"music","position":{"x":%1,"y":%2},"width":%3,"height":%4,"data":{"kind":"song","title":"Between","subtitle":"C","musicKitId":""}})");
    QTest::newRow("a card at the middle of a long connection: the label slides off it")
        << 900 << card.arg(450).arg(10).arg(248).arg(88) << QStringLiteral("beside the cards, label on top");
    QTest::newRow("a card under every place the label may take: it stays, drawn above")
        << 900 << card.arg(250).arg(-100).arg(648).arg(300) << QStringLiteral("on a card, label on top");
    QTest::newRow("a connection shorter than its label: shown by its middle, off the cards")
        << 268 << QString() << QStringLiteral("beside the cards, label on top");
}

void CanvasStylesTest::aConnectionLabelIsDrawnAboveACardItCrosses() {
    QFETCH(int, secondX);
    QFETCH(QString, more);
    QFETCH(QString, expected);
    Host host(m_root);
    showDocument(host, linkedSongs(secondX, QStringLiteral(R"({"label":"Sampled"})"),
                                   QStringLiteral(R"({"x":40,"y":200,"zoom":1})"), more));
    QVERIFY(host.waitReady());
    // What the pointer would meet at the label's middle if the label took it: what is drawn on top.
    // Judged once every card is drawn too: a label can come before a card it must keep to.
    const int cards = more.isEmpty() ? 2 : 3;
    const QString top = QStringLiteral(R"JS((() => {
      const tag = document.querySelector('.edge-tag');
      const drawn = [...document.querySelectorAll('.react-flow__node')].filter((n) => n.getBoundingClientRect().width > 0);
      if (!tag || drawn.length < %1) return 'no label';
      const r = tag.getBoundingClientRect();
      const parts = [...tag.querySelectorAll('*')];
      for (const el of parts) el.style.pointerEvents = 'visiblePainted';
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      for (const el of parts) el.style.pointerEvents = '';
      const cards = [...document.querySelectorAll('.react-flow__node')].map((n) => n.getBoundingClientRect());
      const crosses = cards.some((c) => r.left < c.right && c.left < r.right && r.top < c.bottom && c.top < r.bottom);
      return (crosses ? 'on a card, ' : 'beside the cards, ') + (tag.contains(hit) ? 'label on top' : 'covered');
    })())JS")
                            .arg(cards);
    QString seen;
    QVERIFY(waitUntil([&] {
        seen = host.evaluate(top).toString();
        return seen != u"no label";
    }));
    QCOMPARE(seen, expected);
}

void CanvasStylesTest::labelsOfConnectionsSideBySideDoNotCoverEachOther() {
    Host host(m_root);
    // A second pair of cards just below the first, linked the same way: the two lines run side
    // by side, closer than a label is high.
    const QString song = QStringLiteral(
        R"(,{"id":"%1","type":"music","position":{"x":%2,"y":8},"width":248,"height":88,"data":{"kind":"song","title":"%1","subtitle":"D","musicKitId":""}})");
    QString document = linkedSongs(
        900, QStringLiteral(R"({"label":"Sampled"})"), QStringLiteral(R"({"x":40,"y":200,"zoom":1})"),
        song.arg(QStringLiteral("c")).arg(0) + song.arg(QStringLiteral("d")).arg(900));
    document.replace(
        QStringLiteral(R"("edges":[)"),
        QStringLiteral(
            R"("edges":[{"id":"f","source":"c","target":"d","type":"evidence","data":{"label":"Covered"}},)"));
    showDocument(host, document);
    QVERIFY(host.waitReady());
    const QString read = QStringLiteral(R"JS((() => {
      const tags = [...document.querySelectorAll('.edge-tag')].map((r) => r.getBoundingClientRect());
      if (tags.length !== 2) return 'labels: ' + tags.length;
      const [a, b] = tags;
      const cover = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      return cover ? 'covered' : 'apart';
    })())JS");
    QString seen;
    QVERIFY(waitUntil([&] {
        seen = host.evaluate(read).toString();
        return !seen.startsWith(u"labels");
    }));
    QCOMPARE(seen, QStringLiteral("apart"));
}

// Liner notes longer than the view: the panel scrolls the essay, and its Copy and Add as note
// stay inside the view (the page's foot lies right above the dock).
void CanvasStylesTest::longEssayKeepsItsActionsInSight() {
    auto host = showBoard();
    QVERIFY(host);
    showLongLinerNotes(*host, QSize(1264, 560));
    const QString script =
        QStringLiteral("(() => { const b = [...document.querySelectorAll('.essay .row button')];"
                       " if (b.length < 2) return 'none'; const h = window.innerHeight;"
                       " return b.map((x) => { const r = x.getBoundingClientRect();"
                       " return r.top >= 0 && r.bottom <= h; }).join(' '); })()");
    QVERIFY(waitUntil([&] { return host->evaluate(script).toString() != QLatin1String("none"); }));
    QCOMPARE(host->evaluate(script).toString(), QStringLiteral("true true"));
}

// The clipboard shows nothing of itself: the button says the essay was taken, until another
// essay is shown.
void CanvasStylesTest::copyingLinerNotesSaysSo() {
    auto host = showBoard();
    QVERIFY(host);
    const QString copy = QStringLiteral("document.querySelector('.essay .row button')");
    const QString label =
        QStringLiteral("(() => { const b = %1; return b ? b.textContent : ''; })()").arg(copy);
    host->evaluate(
        QStringLiteral("window.lirnBridge.researchResult({mode: 'liner', essay: 'First notes.'})"));
    QVERIFY(waitUntil([&] { return host->evaluate(label).toString() == QLatin1String("Copy"); }));
    host->evaluate(copy + QStringLiteral(".click()"));
    waitUntil([&] { return host->evaluate(label).toString() == QLatin1String("Copied"); });
    QCOMPARE(host->evaluate(label).toString(), QStringLiteral("Copied"));
    host->evaluate(
        QStringLiteral("window.lirnBridge.researchResult({mode: 'liner', essay: 'Second notes.'})"));
    QVERIFY(waitUntil([&] { return host->evaluate(label).toString() == QLatin1String("Copy"); }));
}

// Liner notes cite their sources with [1], [2]: what Copy puts on the clipboard lists them after
// the essay, numbered alike, or the marks in the copy would point at nothing.
void CanvasStylesTest::copiedLinerNotesKeepTheSourcesTheyCite() {
    auto host = showBoard();
    QVERIFY(host);
    const QString copy = QStringLiteral("document.querySelector('.essay .row button')");
    host->evaluate(QStringLiteral(
        "window.lirnBridge.researchResult({mode: 'liner', essay: 'Warm brushes [1], a late reed [2].',"
        " references: [{sourceUrl: 'https://example.org/wax', publisher: 'Wax'},"
        " {sourceUrl: 'https://example.org/wire', sourceTitle: 'The reed players'}]})"));
    QVERIFY(waitUntil([&] { return host->evaluate(copy + QStringLiteral(" !== null")).toBool(); }));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    host->evaluate(copy + QStringLiteral(".click()"));
    QVERIFY(waitUntil([] { return QGuiApplication::clipboard()->text() != u"before"; }));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Warm brushes [1], a late reed [2].\n\n[1] Wax \u2014 https://example.org/wax\n"
                            "[2] The reed players \u2014 https://example.org/wire"));
}

// Scrolled to the end of long liner notes, the panel still shows its Close, where a click
// reaches it, not under the text.
void CanvasStylesTest::aScrolledPanelKeepsItsClose() {
    auto host = showBoard();
    QVERIFY(host);
    showLongLinerNotes(*host, QSize(1024, 560));
    const QString script = QStringLiteral(
        "(() => { const p = document.querySelector('.panel.research');"
        " const close = p?.querySelector('header button[title=\"Close\"]');"
        " if (!p || !close || p.scrollHeight <= p.clientHeight) return 'none';"
        " p.scrollTop = p.scrollHeight; const r = close.getBoundingClientRect();"
        " const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
        " return p.scrollTop > 0 && !!hit && close.contains(hit) ? 'reachable' : 'hidden'; })()");
    QVERIFY(waitUntil([&] { return host->evaluate(script).toString() != QLatin1String("none"); }));
    QCOMPARE(host->evaluate(script).toString(), QStringLiteral("reachable"));
}

void CanvasStylesTest::aClickBesideAConnectionSelectsIt() {
    Host host(m_root);
    showDocument(host,
                 linkedSongs(600, QStringLiteral("{}"), QStringLiteral(R"({"x":100,"y":120,"zoom":1})")));
    QVERIFY(host.waitReady());
    QWidget *target = host.view->webView()->focusProxy();
    QVERIFY(target);
    // A point a quarter along the line, 6 pixels off it: on the wide unseen stroke that takes
    // the pointer (it follows the line's curve), not on the line.
    const std::optional<QPoint> p = pointOnConnection(host, 0.25, 6);
    QVERIFY(p);
    // At rest the line is drawn once, with the others; selected, the connection draws it itself
    // and the shared lines no longer hold it.
    const QString drawn = QStringLiteral(
        "(() => { const own = document.querySelectorAll('.react-flow__edge[data-id=\"e\"] "
        ".react-flow__edge-path').length; const shared = [...document.querySelectorAll('.resting-lines "
        ".edge-line')].filter(l => l.getAttribute('d')).length; return own + ' ' + shared; })()");
    QVERIFY(waitUntil([&] { return host.evaluate(drawn).toString() == QLatin1String("0 1"); }));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, *p);
    QVERIFY(waitUntil([&] {
        return host
            .evaluate(QStringLiteral("!!document.querySelector('.react-flow__edge.selected[data-id=\"e\"]')"))
            .toBool();
    }));
    QVERIFY(waitUntil([&] { return host.evaluate(drawn).toString() == QLatin1String("1 0"); }));
}

void CanvasStylesTest::theSheetNamesTheResearchThatMadeAConnection_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shown");
    QTest::newRow("key works") << "attachCluster"
                               << "Key works";
    QTest::newRow("find similar") << "findSimilar"
                                  << "Similar";
    QTest::newRow("missing links") << "missing"
                                   << "Missing links";
}

bool CanvasStylesTest::clickConnection(Host &host, const QString &edgeData) {
    showDocument(host, linkedSongs(600, edgeData, QStringLiteral(R"({"x":100,"y":120,"zoom":1})")));
    QWidget *target = host.waitReady() ? host.view->webView()->focusProxy() : nullptr;
    const std::optional<QPoint> middle = target ? pointOnConnection(host, 0.5, 0) : std::nullopt;
    if (!middle)
        return false;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, *middle);
    return true;
}

// The connection's sheet names the research that drew it in words, never by its code name.
void CanvasStylesTest::theSheetNamesTheResearchThatMadeAConnection() {
    QFETCH(QString, action);
    QFETCH(QString, shown);
    Host host(m_root);
    QVERIFY(
        clickConnection(host, QStringLiteral(R"({"label":"Key song","researchAction":"%1"})").arg(action)));
    const QString chip = QStringLiteral("(() => { const c = document.querySelector('.facts .chip.muted'); "
                                        "return c ? c.textContent : ''; })()");
    QVERIFY(waitUntil([&] { return !host.evaluate(chip).toString().isEmpty(); }));
    QCOMPARE(host.evaluate(chip).toString(), shown);
}

// The headphones before a listening hint are the page's own symbol: a character of an emoji font,
// which many desktops lack, showed as an empty box.
void CanvasStylesTest::theSheetsListeningHintDrawsItsSymbol() {
    Host host(m_root);
    QVERIFY(clickConnection(host, QStringLiteral(R"({"label":"Brushes","listen":"The snare at 0:40."})")));
    const QString hint = QStringLiteral("(() => { const p = document.querySelector('.evidence .listen'); "
                                        "return p ? JSON.stringify([p.textContent.trim(), "
                                        "!!p.querySelector('svg')]) : ''; })()");
    QVERIFY(waitUntil([&] { return !host.evaluate(hint).toString().isEmpty(); }));
    QCOMPARE(host.evaluate(hint).toString(), QStringLiteral(R"(["The snare at 0:40.",true])"));
}

void CanvasStylesTest::resizingByTheGripIsOneUndoStepAndStored_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("note") << "n";
    QTest::newRow("music card") << "m";
}

void CanvasStylesTest::resizingByTheGripIsOneUndoStepAndStored() {
    QFETCH(QString, id);
    auto host = showBoard();
    QVERIFY(host);
    QWidget *target = host->view->webView()->focusProxy();
    QVERIFY(target);
    host->bridge.focusShape(id);
    const QString grip =
        QStringLiteral("(() => { const g = document.querySelector('.react-flow__node[data-id=\"%1\"] "
                       ".react-flow__resize-control.handle.bottom.right');"
                       " if (!g) return []; const r = g.getBoundingClientRect(); return [r.left + r.width / "
                       "2, r.top + r.height / 2]; })()")
            .arg(id);
    QVariantList at;
    QVERIFY(waitUntil([&] {
        at = host->evaluate(grip).toList();
        return at.size() == 2;
    }));
    const auto size = [&] {
        for (const WebCanvasManifestItem &item : host->manifest())
            if (item.shapeID == id)
                return QSizeF(item.w, item.h);
        return QSizeF();
    };
    const QSizeF before = size();
    // The grip is grabbed once the view has brought the card to its middle.
    const QString centred =
        QStringLiteral(
            "(() => { const r = document.querySelector('.react-flow__node[data-id=\"%1\"]')"
            ".getBoundingClientRect(); return Math.abs(r.left + r.width / 2 - innerWidth / 2) < 2 && "
            "Math.abs(r.top + r.height / 2 - innerHeight / 2) < 2; })()")
            .arg(id);
    QVERIFY(waitUntil([&] { return host->evaluate(centred).toBool(); }));
    at = host->evaluate(grip).toList();
    QPoint p(at.value(0).toInt(), at.value(1).toInt());
    QTest::mouseMove(target, p);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, p);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(target, p + QPoint(10 * step, 6 * step));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, p + QPoint(80, 48));
    QVERIFY(waitUntil([&] { return size().width() > before.width() + 40; }));
    const QSizeF resized = size();

    // The new size is in the document the app stores.
    QString stored;
    QVERIFY(waitUntil([&] {
        if (host->reports.isEmpty())
            return false;
        for (const QJsonValue &node : host->reports.last().object().value(QLatin1String("nodes")).toArray())
            if (node[QLatin1String("id")].toString() == id &&
                qAbs(node[QLatin1String("width")].toDouble() - resized.width()) < 0.5 &&
                qAbs(node[QLatin1String("height")].toDouble() - resized.height()) < 0.5) {
                stored = host->reports.last().document;
                return true;
            }
        return false;
    }));

    // One undo takes the whole resize back.
    host->evaluate(
        QStringLiteral("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'z', ctrlKey: true}))"));
    QVERIFY2(waitUntil([&] { return qAbs(size().width() - before.width()) < 0.5; }),
             qPrintable(QString::number(size().width())));

    // A board opened from the stored document shows the card at the size it was given.
    CanvasBoard reopened(QStringLiteral("Reopened"), QString(), QStringLiteral("music.note"));
    reopened.tldrawSnapshotJSON = stored;
    host->view->setBoard(reopened);
    const QString drawnSize =
        QStringLiteral("(() => { const n = document.querySelector('.react-flow__node[data-id=\"%1\"]');"
                       " return n ? [n.offsetWidth, n.offsetHeight] : []; })()")
            .arg(id);
    QVERIFY(waitUntil([&] {
        const QVariantList drawn = host->evaluate(drawnSize).toList();
        return size() == resized && drawn.size() == 2 && qAbs(drawn[0].toDouble() - resized.width()) < 1 &&
               qAbs(drawn[1].toDouble() - resized.height()) < 1;
    }));
}

void CanvasStylesTest::promptHintsShowWhole_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("width");
    QTest::newRow("curate, narrow window") << "Curate from a sentence" << 1024;
    QTest::newRow("scene, narrow window") << "Research a scene" << 1024;
    QTest::newRow("curate, wide window") << "Curate from a sentence" << 1280;
}

void CanvasStylesTest::promptHintsShowWhole() {
    QFETCH(QString, button);
    QFETCH(int, width);
    Host host(m_root);
    host.view->resize(width, 700);
    showDocument(host, QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[]})"));
    QVERIFY(host.waitReady());
    // The empty board's button opens the dialog; its example is what tells a user what to type.
    const QString open = QStringLiteral(R"JS((() => {
      const b = [...document.querySelectorAll('button')].find((e) => e.textContent.trim() === %1);
      if (!b) return false;
      b.click();
      return true;
    })())JS")
                             .arg(QStringLiteral("'%1'").arg(button));
    QVERIFY(waitUntil([&] { return host.evaluate(open).toBool(); }));
    const QString fit = QStringLiteral(R"JS((() => {
      const input = document.querySelector('.dialog input');
      if (!input || !input.placeholder) return 'no dialog';
      const s = getComputedStyle(input);
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = s.font;
      const room = input.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
      const needed = ctx.measureText(input.placeholder).width;
      return needed <= room ? 'whole' : `cut: ${Math.ceil(needed)} px in ${Math.floor(room)} px`;
    })())JS");
    QString seen;
    QVERIFY(waitUntil([&] {
        seen = host.evaluate(fit).toString();
        return seen != u"no dialog";
    }));
    QCOMPARE(seen, QStringLiteral("whole"));
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasStylesTest)

#include "tst_canvasstyles.moc"
