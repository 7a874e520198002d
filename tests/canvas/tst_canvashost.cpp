// The canvas host with the real built page in the real web view: readiness, board loads, edits
// coming back as documents, seed layouts, drops, the message channel and the missing page.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "WaitUntil.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasCoordinator.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/CanvasWebView.h"
#include "canvas/host/TldrawCanvasView.h"
#include "canvas/host/WebViewJavaScriptRunner.h"
#include "core/Defaults.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"
#include "support/TempXdg.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRectF>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <QCoro/QCoroTask>

using namespace lirn;
using namespace lirn::test;

namespace {

// Builds the saved form of a board: two song cards, n1 at x 0 and n2 at x 400, joined by the edge
// e1. The tests that load it rely on exactly this: two manifest entries, "Blue Hour" before
// "Tide", and one edge that must still be there after an edit.
QString storedDocument() {
    const auto music = [](const QString &id, double x, const QString &title) {
        QJsonObject data;
        data.insert(QStringLiteral("kind"), QStringLiteral("song"));
        data.insert(QStringLiteral("title"), title);
        data.insert(QStringLiteral("subtitle"), QStringLiteral("Ana Reyes"));
        // Derived from the card's id, so n1 gets "mk-n1" and n2 gets "mk-n2" and no two cards
        // share one.
        data.insert(QStringLiteral("musicKitId"), QString(QStringLiteral("mk-") + id));
        QJsonObject node;
        node.insert(QStringLiteral("id"), id);
        node.insert(QStringLiteral("type"), QStringLiteral("music"));
        node.insert(QStringLiteral("position"),
                    QJsonObject{{QStringLiteral("x"), x}, {QStringLiteral("y"), 40}});
        node.insert(QStringLiteral("data"), data);
        return node;
    };
    // The ends are given as node ids, so they must match the ids passed to music() further down.
    QJsonObject edge;
    edge.insert(QStringLiteral("id"), QStringLiteral("e1"));
    edge.insert(QStringLiteral("source"), QStringLiteral("n1"));
    edge.insert(QStringLiteral("target"), QStringLiteral("n2"));
    QJsonObject document;
    document.insert(QStringLiteral("version"), QStringLiteral("reactflow-1"));
    document.insert(QStringLiteral("nodes"),
                    QJsonArray{music(QStringLiteral("n1"), 0, QStringLiteral("Blue Hour")),
                               music(QStringLiteral("n2"), 400, QStringLiteral("Tide"))});
    document.insert(QStringLiteral("edges"), QJsonArray{edge});
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// Only the id and title differ between the songs made here; the kind is left as MusicItemSummary
// sets it.
MusicItemSummary song(const QString &id, const QString &title) {
    MusicItemSummary item;
    item.id = id;
    item.title = title;
    item.subtitle = QStringLiteral("The Lanterns");
    item.accentHex = QStringLiteral("#336699");
    return item;
}

// Keeps the manifest's order and any duplicates, so comparing the whole list checks the order too.
// Where the order is not part of the test, sort the items first, as the drop test does.
QStringList manifestTitles(const QList<WebCanvasManifestItem> &items) {
    QStringList titles;
    for (const WebCanvasManifestItem &item : items)
        titles.append(item.title);
    return titles;
}

} // namespace

// Each test builds its own Host, so no page, bridge or report carries over from one to the next.
// The tests share only the page folder, and those that need a special page or none make a
// temporary folder instead.
class CanvasHostTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageBecomesReadyAndLoadsTheStoredBoard();
    void editsComeBackAsTheBoardDocument();
    void boardWithoutDocumentGetsItsSeedLayout();
    void droppedMusicItemsAreAddedWhereTheyFell();
    void appearanceChangesOnlyTheTheme();
    void channelQueuesEarlyMessagesAndDropsBadEnvelopes();
    void missingPageBundleShowsTheInlinePage();
    void pageTooLargeForAStringIsServedBySchemeInstead();
    void closingTheViewReleasesThePage();

private:
    // Set once in initTestCase, before the tests run, and only read afterwards.
    QString m_root;
};

// A failure here makes Qt Test skip all the test functions, so none of them starts a Host on an
// empty folder name.
void CanvasHostTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

// Sets the board before the view is shown, so that the load is asked for while the page cannot
// take it yet, and then follows it through to the cards.
void CanvasHostTest::pageBecomesReadyAndLoadsTheStoredBoard() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 1"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = storedDocument();
    host.view->setBoard(board);
    // Makes sure the load really comes too early; with a page already ready, the check of the
    // parked load below would prove nothing.
    QVERIFY(!host.bridge.isReady());
    host.view->show();
    // Asked before the page was ready: parked, then carried out by "ready".
    QCOMPARE(host.bridge.pendingBoardLoadID(), std::optional<QUuid>(board.id));
    QVERIFY(host.waitReady());
    QCOMPARE(host.readyCalls, 1);
    QVERIFY(!host.view->isShowingMissingPage());
    // Being ready does not mean the cards are laid out yet, so the manifest is polled rather than
    // read once.
    QVERIFY(waitUntil([&] { return host.manifest().size() == 2; }));
    QCOMPARE(manifestTitles(host.manifest()),
             (QStringList{QStringLiteral("Blue Hour"), QStringLiteral("Tide")}));
    QCOMPARE(host.bridge.currentBoardID(), std::optional<QUuid>(board.id));
    // Loading a stored document is no edit: nothing is reported.
    QVERIFY(!host.waitReports(1, 1000));
}

// Follows one edit all the way round: added through the bridge, reported by the page as a
// document, stored in the board and loaded into the page again.
void CanvasHostTest::editsComeBackAsTheBoardDocument() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 1"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = storedDocument();
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    // The stored cards must be in before the song is added, or the count of three and the order of
    // titles below would depend on which came first.
    QVERIFY(waitUntil([&] { return host.manifest().size() == 2; }));

    host.bridge.addMusicItem(song(QStringLiteral("333"), QStringLiteral("Harbour Lights")),
                             QPointF(300, 200));
    QVERIFY(host.waitReports(1));
    // A reference into the host's list, so everything needed from it is read before the next wait
    // lets the page report again.
    const Report &report = host.reports.last();
    QCOMPARE(report.boardID, board.id);
    QVERIFY(report.edited);
    // Two stored cards and the added one.
    QCOMPARE(report.itemCount, 3);
    QCOMPARE(report.object().value(QLatin1String("version")).toString(), QStringLiteral("reactflow-1"));
    QCOMPARE(report.musicTitles(), (QStringList{QStringLiteral("Blue Hour"), QStringLiteral("Tide"),
                                                QStringLiteral("Harbour Lights")}));
    // The edit must not cost the board its stored edge.
    QCOMPARE(report.object().value(QLatin1String("edges")).toArray().size(), 1);

    // The stored document goes back into the page exactly as it came, and shows the edit.
    board.tldrawSnapshotJSON = report.document;
    // Another, empty board comes in between so that the page is cleared. The three cards seen
    // afterwards can then only come from the document, not from cards still lying there.
    CanvasBoard other(QStringLiteral("Board 2"), QString(), QStringLiteral("square.grid.2x2"));
    host.view->setBoard(other);
    QVERIFY(waitUntil([&] { return host.manifest().isEmpty(); }));
    host.view->setBoard(board);
    QVERIFY(waitUntil([&] { return host.manifest().size() == 3; }));
    QVERIFY(manifestTitles(host.manifest()).contains(QStringLiteral("Harbour Lights")));
}

// The board has no document of its own, so its content comes from the nodes, zones and edges set
// on host.native, which must be filled in before setBoard.
void CanvasHostTest::boardWithoutDocumentGetsItsSeedLayout() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 3"), QString(), QStringLiteral("music.note"));
    CanvasNodeInit first;
    first.title = QStringLiteral("Blue Hour");
    first.subtitle = QStringLiteral("Ana Reyes");
    first.musicKitID = QStringLiteral("111");
    first.x = 100;
    first.y = 50;
    // A copy, so the subtitle and y of 50 stay the same as in the first; kind, title, id and x are
    // replaced.
    CanvasNodeInit second = first;
    second.kind = CanvasNodeKind::album;
    second.title = QStringLiteral("Sea");
    second.musicKitID = QStringLiteral("222");
    second.x = -300;
    CanvasNodeInit note;
    note.kind = CanvasNodeKind::note;
    note.title = QStringLiteral("A note");
    // The nodes are made before the edges because the edges refer to them by id.
    const CanvasNode a(first), b(second), n(note);
    host.native.nodes = {a, b, n};
    host.native.zones = {
        CanvasZone(QStringLiteral("Roots"), QString(), QStringLiteral("#223344"), 0, 0, 600, 400)};
    host.native.edges = {CanvasEdge(a.id, b.id, QStringLiteral("shared producer"), false),
                         CanvasEdge(a.id, n.id, QStringLiteral("noted"), false)};
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());

    // The page lays the seed out as a new board and hands its first document over at once.
    QVERIFY(host.waitReports(1));
    const Report &report = host.reports.first();
    QCOMPARE(report.boardID, board.id);
    // Three nodes and a zone went in, but only "Blue Hour" and "Sea" count as items; the note and
    // the zone do not.
    QCOMPARE(report.itemCount, 2);
    // Sorted because the order in which the page lays out the seed is not part of this test.
    QStringList titles = report.musicTitles();
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("Blue Hour"), QStringLiteral("Sea")}));
    const QJsonArray edges = report.object().value(QLatin1String("edges")).toArray();
    // Two edges went in and one comes out. Only the one from a to b has a music card at both ends;
    // the other ends at the note. The check looks at the number alone.
    QCOMPARE(edges.size(), 1);
    // Searched for in the raw text, so the test does not depend on how the document stores a
    // section.
    QVERIFY(report.document.contains(QStringLiteral("Roots")));
}

// Sends the drag events straight to the web view, with no pointer or window system involved.
// sendEvent returns once the event is handled, so the outline can be checked right after it, while
// the cards come from the page and have to be waited for.
void CanvasHostTest::droppedMusicItemsAreAddedWhereTheyFell() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 4"), QString(), QStringLiteral("square.grid.2x2"));
    // Shown, as a board a user drops onto is: a covered board takes no keys (the undo below).
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    // An empty manifest alone would also fit a page that has loaded nothing yet, so the board's id
    // is asked for as well.
    QVERIFY(waitUntil([&] { return host.bridge.currentBoardID() == board.id && host.manifest().isEmpty(); }));

    // The drag events only point to this data and do not own it, so it has to outlive them all.
    QMimeData data;
    data.setData(QStringLiteral("application/json"),
                 encodeMusicItemSummaries({song(QStringLiteral("a"), QStringLiteral("First")),
                                           song(QStringLiteral("b"), QStringLiteral("Second")),
                                           song(QStringLiteral("c"), QStringLiteral("Third"))}));
    CanvasWebView *target = host.view->webView();
    QCOMPARE(host.view->dropOutlineOpacity(), 0.0);
    // A drag that passes over and leaves adds nothing and leaves no outline behind.
    QDragEnterEvent passing(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &passing);
    QCOMPARE(host.view->dropOutlineOpacity(), 0.55);
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    QCOMPARE(host.view->dropOutlineOpacity(), 0.0);
    // The leave ended the first drag, so the drop needs an enter of its own before it.
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(host.view->dropOutlineOpacity(), 0.55);
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(host.view->dropOutlineOpacity(), 0.0);

    QVERIFY(waitUntil([&] { return host.manifest().size() == 3; }));
    QList<WebCanvasManifestItem> cards = host.manifest();
    // The titles sort in the order the songs were dropped, so index 0 is the first one, whose
    // place is checked below.
    std::sort(cards.begin(), cards.end(), [](const auto &l, const auto &r) { return l.title < r.title; });
    QCOMPARE(manifestTitles(cards),
             (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    // The first lands where it fell, the others below it; none covers another.
    const QVariant dropPoint = host.evaluate(
        QStringLiteral("(() => { const r = document.querySelector('.react-flow__viewport').style.transform;"
                       " const m = /translate\\(([-\\d.]+)px, *([-\\d.]+)px\\) scale\\(([\\d.]+)\\)/.exec(r);"
                       " return [(300 - m[1]) / m[3], (200 - m[2]) / m[3]]; })()"));
    // The drop point in board units: the view's shift is taken off and the rest divided by the
    // zoom. With a shift of 100 and 120 and a zoom of 2, the point 300, 200 becomes 100, 40.
    const QVariantList flowPoint = dropPoint.toList();
    // A script that failed gives an empty list, which must be caught before at() is used on it.
    QCOMPARE(flowPoint.size(), 2);
    // The card's corner lies 24 to the left of the drop point and 20 above it, in board units: a
    // drop at 100, 40 puts it at 76, 20. The tolerance allows for rounding.
    QVERIFY(qAbs(cards.at(0).x - (flowPoint.at(0).toDouble() - 24)) < 1.5);
    QVERIFY(qAbs(cards.at(0).y - (flowPoint.at(1).toDouble() - 20)) < 1.5);
    // Compares each pair once, three pairs for three cards. Rectangles that merely touch at an
    // edge do not count as intersecting.
    for (qsizetype i = 0; i < cards.size(); ++i)
        for (qsizetype j = i + 1; j < cards.size(); ++j) {
            const QRectF a(cards.at(i).x, cards.at(i).y, cards.at(i).w, cards.at(i).h);
            const QRectF b(cards.at(j).x, cards.at(j).y, cards.at(j).w, cards.at(j).h);
            QVERIFY2(!a.intersects(b),
                     qPrintable(cards.at(i).title + QStringLiteral(" / ") + cards.at(j).title));
        }
    // One drop is one undo step.
    host.evaluate(
        QStringLiteral("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'z', ctrlKey: true}))"));
    QVERIFY(waitUntil([&] { return host.manifest().isEmpty(); }));

    // A drag that carries nothing readable is left to the page and adds nothing.
    QMimeData junk;
    // Valid JSON, so it is turned down for what it lacks and not because it cannot be parsed.
    junk.setData(QStringLiteral("application/json"), QByteArray("{\"title\": \"no id or kind\"}"));
    QDragEnterEvent junkEnter(QPoint(100, 100), Qt::CopyAction, &junk, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &junkEnter);
    QCOMPARE(host.view->dropOutlineOpacity(), 0.0);
    QVERIFY(CanvasWebView::musicItems(&junk).isEmpty());
}

void CanvasHostTest::appearanceChangesOnlyTheTheme() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 5"), QString(), QStringLiteral("square.grid.2x2"));
    // Set before the page is shown, so the test starts from a known theme and the later change to
    // dark is a real one.
    host.view->setDarkAppearance(false);
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    // The theme is read from the page's root element, where it arrives some time after the call,
    // so it is polled.
    QVERIFY(waitUntil([&] {
        return host.evaluate(QStringLiteral("document.documentElement.dataset.theme")) ==
               QStringLiteral("light");
    }));
    // The page is drawn on an opaque background of the theme's colour: a see-through page is
    // not shown at all by the OpenGL compositor on X11.
    QCOMPARE(host.view->webView()->page()->backgroundColor(), QColor(0xFF, 0xFF, 0xFF));
    host.view->setDarkAppearance(true);
    QVERIFY(waitUntil([&] {
        return host.evaluate(QStringLiteral("document.documentElement.dataset.theme")) ==
               QStringLiteral("dark");
    }));
    QCOMPARE(host.view->webView()->page()->backgroundColor(), QColor(0x12, 0x15, 0x1C));
    // Changing the theme must leave the board that is loaded in place.
    QCOMPARE(host.bridge.currentBoardID(), std::optional<QUuid>(board.id));
}

void CanvasHostTest::channelQueuesEarlyMessagesAndDropsBadEnvelopes() {
    // A page of our own that posts while it is still being parsed, before the channel is up.
    QTemporaryDir root;
    // The view looks for its page in a CanvasWeb folder first, so the test page is put there.
    QDir(root.path()).mkpath(QStringLiteral("CanvasWeb"));
    QFile page(root.filePath(QStringLiteral("CanvasWeb/index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(R"(<!doctype html><html><body><script>
      var h = window.webkit.messageHandlers.lirn;
      h.postMessage('just text');
      h.postMessage({payload: 1});
      h.postMessage({type: 7});
      var sel = {selectedItems: [{shapeId: 's1', musicKitId: 'm1', kind: 'song', title: 'Blue Hour', subtitle: 'Ana Reyes'}]};
      h.postMessage({type: 'selectionChanged', payload: sel});
      sel.selectedItems[0].title = 'changed after posting';
      h.postMessage({type: 'mapVisible', payload: true});
      h.postMessage({type: 'ready'});
      window.lirnBridge = {};
    </script></body></html>)");
    // Closed before the Host is made, so that the whole page is on disk when the view reads it.
    page.close();

    Host host(root.path());
    // Attached before the view is shown, since the page posts while it is still loading.
    QSignalSpy received(host.view->coordinator(), &TldrawCanvasCoordinator::messageReceived);
    host.view->show();
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return received.size() >= 3; }));
    QStringList types;
    for (const QList<QVariant> &call : std::as_const(received))
        types.append(call.at(0).toString());
    // The three envelopes without a usable type, a bare text, one with no type and one with a
    // number for it, were posted first. Comparing the whole list shows that they were dropped and
    // that the others kept their order.
    QCOMPARE(types, (QStringList{QStringLiteral("selectionChanged"), QStringLiteral("mapVisible"),
                                 QStringLiteral("ready")}));
    QCOMPARE(host.bridge.selectedCards().size(), 1);
    // The page changes this title right after posting, so the old one shows that the message was
    // copied when it was posted and not when it was delivered.
    QCOMPARE(host.bridge.selectedCards().first().title, QStringLiteral("Blue Hour"));
    QVERIFY(host.bridge.mapVisible());
}

void CanvasHostTest::missingPageBundleShowsTheInlinePage() {
    QTemporaryDir empty;
    Host host(empty.path());
    // The spy is made before show() so that the end of the load cannot be missed.
    QSignalSpy loaded(host.view.get(), &TldrawCanvasView::pageLoadFinished);
    host.view->show();
    QVERIFY(loaded.wait(30000));
    QVERIFY(host.view->isShowingMissingPage());
    QVERIFY(host.evaluate(QStringLiteral("document.body.innerText"))
                .toString()
                .startsWith(QStringLiteral("Canvas bundle missing.")));
    // The inline page must not pass for a working canvas, so the bridge has to stay unready for
    // the full second.
    QVERIFY(!waitUntil([&] { return host.bridge.isReady(); }, 1000));

    // The page at the folder's root is used when there is no CanvasWeb folder.
    QFile rootPage(empty.filePath(QStringLiteral("index.html")));
    QVERIFY(rootPage.open(QIODevice::WriteOnly));
    rootPage.write("<!doctype html><title>root page</title>");
    rootPage.close();
    // Asks the page lookup directly, without loading the view again.
    QCOMPARE(TldrawCanvasView::loadPageHTML(empty.path()),
             std::optional<QString>(QStringLiteral("<!doctype html><title>root page</title>")));
}

void CanvasHostTest::pageTooLargeForAStringIsServedBySchemeInstead() {
    // Over 2 MB once percent-encoded: a string load would fail, so the page comes from a scheme.
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("CanvasWeb"));
    QFile page(root.filePath(QStringLiteral("CanvasWeb/index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<!doctype html><html><body><!-- ");
    // Each space becomes the three characters %20 when encoded: 1,228,800 bytes grow to 3,686,400.
    // The file itself is under 2 MB, so this also shows that the encoded size is what counts.
    page.write(QByteArray(1200 * 1024, ' '));
    page.write(" --><script>window.lirnBridge = {};"
               "window.webkit.messageHandlers.lirn.postMessage({type: 'ready'});</script></body></html>");
    page.close();

    Host host(root.path());
    host.view->show();
    QVERIFY(host.waitReady());
    // That "ready" came through above shows that the message channel works for a page from this
    // scheme too.
    QCOMPARE(host.view->webPage()->url().scheme(), QStringLiteral("lirn-page"));
}

// The bridge belongs to the host and outlives the view, so it must let go of the web view and the
// script runner when the view is destroyed.
void CanvasHostTest::closingTheViewReleasesThePage() {
    Host host(m_root);
    host.view->show();
    QVERIFY(host.waitReady());
    // Checked first, because a bridge that never had a web view would pass the checks below as
    // well.
    QVERIFY(host.bridge.webView());
    host.view.reset();
    QVERIFY(!host.bridge.webView());
    QVERIFY(!host.bridge.javaScriptRunner());
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasHostTest)

#include "tst_canvashost.moc"
