// The page's own scroll bars as the host's engine draws them, read from the view's pixels: in
// either appearance, and after a switch, a bar's track is its panel's surface and its handle
// stands out on it (the same rule the app's own bars keep).

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"
#include "ui/LayoutAudit.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// A long note and thirty songs, every one of which a search for "Song" finds.
QString longBoard() {
    QString nodes =
        QStringLiteral(
            R"({"id":"n","type":"note","position":{"x":0,"y":100},"width":220,"height":132,"data":{"text":"%1"}})")
            .arg(QString(QStringLiteral("A long line of text in a note. ")).repeated(30));
    for (int i = 0; i < 30; ++i)
        nodes +=
            QStringLiteral(
                R"(,{"id":"s%1","type":"music","position":{"x":%2,"y":%3},"width":248,"height":88,"data":{"kind":"song","title":"Song %1","subtitle":"Ana Reyes","musicKitId":""}})")
                .arg(i)
                .arg(300 + 280 * (i % 5))
                .arg(120 * (i / 5));
    return QStringLiteral(R"({"version":"reactflow-1","nodes":[)") + nodes +
           QStringLiteral(R"(],"edges":[],"viewport":{"x":40,"y":40,"zoom":1}})");
}

/// Where the vertical bar of the element `%1` lies, in the view's CSS pixels, while it is
/// scrolled to the top: the line down its middle (clear of the element's rounded corners) and
/// the colour of the surface it lies on (the nearest background that is not clear). Empty while
/// the element does not scroll.
const char *barScript = R"JS((() => {
  const el = document.querySelector('%1');
  if (!el || el.scrollHeight <= el.clientHeight + 40) return [];
  el.scrollTop = 0;
  const s = getComputedStyle(el);
  const r = el.getBoundingClientRect();
  const scale = r.width / el.offsetWidth;
  const border = (side) => parseFloat(s['border' + side + 'Width']);
  const bar = el.offsetWidth - el.clientWidth - border('Left') - border('Right');
  if (bar <= 0) return [];
  const x = r.right - (border('Right') + bar / 2) * scale;
  const from = r.top + Math.max(border('Top'), parseFloat(s.borderTopRightRadius)) * scale;
  const to = r.bottom - Math.max(border('Bottom'), parseFloat(s.borderBottomRightRadius)) * scale;
  let surface = 'rgba(0, 0, 0, 0)';
  for (let at = el; at && /rgba\(.*, 0\)$/.test(surface); at = at.parentElement)
    surface = getComputedStyle(at).backgroundColor;
  return [x, from, to, ...surface.match(/[\d.]+/g).slice(0, 3).map(Number)];
})())JS";

/// What is wrong with the bar as drawn in the picture, down the line `at` gives (see
/// barScript): its handle is the first stretch of it not in the surface's colour, its track
/// what lies halfway between that and the bar's end.
QString barProblem(const QImage &picture, qreal ratio, const QVariantList &at) {
    const QColor surface(at.value(3).toInt(), at.value(4).toInt(), at.value(5).toInt());
    const int x = int(at.value(0).toDouble() * ratio);
    const int from = int(at.value(1).toDouble() * ratio), to = int(at.value(2).toDouble() * ratio);
    int start = from;
    while (start < to && LayoutAudit::sameColour(picture.pixelColor(x, start), surface))
        ++start;
    const QColor handle = picture.pixelColor(x, start);
    int end = start;
    while (end < to && LayoutAudit::sameColour(picture.pixelColor(x, end), handle))
        ++end;
    if (end - start < 4 * ratio || end >= to)
        return QStringLiteral("no handle stands apart from the track");
    return LayoutAudit::scrollBarColourProblem(handle, picture.pixelColor(x, (end + to) / 2), surface);
}

} // namespace

class CanvasScrollBarsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void barsTakeThePanelsSurfaceAndAVisibleHandle_data();
    void barsTakeThePanelsSurfaceAndAVisibleHandle();

private:
    QString m_root;
};

void CanvasScrollBarsTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasScrollBarsTest::barsTakeThePanelsSurfaceAndAVisibleHandle_data() {
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QStringList>("appearances");
    const QStringList sequences[] = {{QStringLiteral("light")},
                                     {QStringLiteral("dark")},
                                     {QStringLiteral("light"), QStringLiteral("dark")},
                                     {QStringLiteral("dark"), QStringLiteral("light")}};
    for (const char *panel : {"research", "search", "note"})
        for (const QStringList &appearances : sequences)
            QTest::addRow("%s, %s", panel, qPrintable(appearances.join(QStringLiteral(" then "))))
                << QString::fromLatin1(panel) << appearances;
}

void CanvasScrollBarsTest::barsTakeThePanelsSurfaceAndAVisibleHandle() {
    QFETCH(QString, panel);
    QFETCH(QStringList, appearances);
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Long"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = longBoard();
    host.bridge.setBoardVisible(true);
    host.view->setDarkAppearance(appearances.first() == u"dark");
    host.view->setBoard(board);
    host.view->show();
    host.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.view.get()));
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return host.manifest().size() == 31; }));

    // The panel, open with more rows than it has room for.
    QString element;
    if (panel == u"research") {
        const QString paragraph =
            QString(QStringLiteral("A paragraph of liner notes about the record. ")).repeated(12) +
            QStringLiteral("\\n\\n");
        host.evaluate(QStringLiteral("window.lirnBridge.researchResult({mode: 'liner', essay: '%1'})")
                          .arg(paragraph.repeated(8)));
        element = QStringLiteral(".panel.research");
    } else if (panel == u"search") {
        host.evaluate(QStringLiteral("window.lirnBridge.openBoardSearch()"));
        QWidget *keys = host.view->webView()->focusProxy();
        QVERIFY(keys);
        keys->setFocus();
        QVERIFY(waitUntil([&] {
            return host
                .evaluate(QStringLiteral("document.activeElement?.matches('.search-box input') ?? false"))
                .toBool();
        }));
        QTest::keyClicks(keys, QStringLiteral("Song"));
        QVERIFY(waitUntil([&] {
            return host.evaluate(QStringLiteral("document.querySelectorAll('.search .results li').length"))
                       .toInt() == 30;
        }));
        element = QStringLiteral(".search .results");
    } else {
        element = QStringLiteral(".react-flow__node[data-id=\"n\"] .note-text");
    }
    const QString locate = QString::fromUtf8(barScript).arg(element);
    QVariantList at;
    QVERIFY2(waitUntil([&] {
                 at = host.evaluate(locate).toList();
                 return at.size() == 6;
             }),
             "the panel does not scroll");

    for (const QString &appearance : appearances) {
        const bool dark = appearance == u"dark";
        host.view->setDarkAppearance(dark);
        QVERIFY(waitUntil([&] {
            return host.evaluate(QStringLiteral("document.documentElement.dataset.theme")).toString() ==
                   appearance;
        }));
        // The bar as drawn, once the view has painted the appearance the page is in.
        QString problem;
        const auto drawnProblem = [&] {
            at = host.evaluate(locate).toList();
            if (at.size() != 6)
                return QStringLiteral("the panel no longer scrolls");
            const QImage picture = host.view->webView()->grab().toImage();
            return barProblem(picture, picture.width() / qreal(host.view->webView()->width()), at);
        };
        waitUntil([&] {
            problem = drawnProblem();
            return problem.isEmpty();
        });
        QVERIFY2(problem.isEmpty(), qPrintable(appearance + QStringLiteral(": ") + problem));
    }
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasScrollBarsTest)

#include "tst_canvasscrollbars.moc"
