// The canvas in the real web view when things go wrong for the user: the page process killed,
// text being typed when the board is pulled or the page dies, a board opened before its view
// has a size, music dropped while the page is still loading.

#include "CanvasHost.h"
#include "CanvasPageTestMain.h"
#include "canvas/host/CanvasWebView.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <csignal>

using namespace lirn;
using namespace lirn::test;

namespace {

QJsonObject musicNode(const QString &id, double x, double y, const QString &title) {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), QStringLiteral("music")},
        {QStringLiteral("position"), QJsonObject{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}}},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("kind"), QStringLiteral("song")},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("subtitle"), QStringLiteral("Ana Reyes")},
                     {QStringLiteral("musicKitId"), QString(QStringLiteral("mk-") + id)}}}};
}

QString document(const QJsonArray &nodes, const QJsonObject &viewport = {}) {
    QJsonObject root{{QStringLiteral("version"), QStringLiteral("reactflow-1")},
                     {QStringLiteral("nodes"), nodes},
                     {QStringLiteral("edges"), QJsonArray()}};
    if (!viewport.isEmpty())
        root.insert(QStringLiteral("viewport"), viewport);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

/// The page's view as [x, y, zoom], read from what is drawn.
QVariantList drawnViewport(Host &host) {
    return host
        .evaluate(QStringLiteral(
            "(() => { const t = document.querySelector('.react-flow__viewport')?.style.transform ?? '';"
            " const m = /translate\\(([-\\d.e]+)px, *([-\\d.e]+)px\\) scale\\(([-\\d.e]+)\\)/.exec(t);"
            " return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : []; })()"))
        .toList();
}

QString noteText(Host &host) {
    for (const WebCanvasManifestItem &item : host.manifest())
        if (item.kind == QLatin1String("note"))
            return item.notes.value_or(QString());
    return QStringLiteral("<no note>");
}

bool killPageProcess(Host &host) {
    const qint64 pid = host.view->webPage()->renderProcessPid();
    return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
}

/// Waits for the page started again after a kill to be ready (the host posts "ready" anew).
bool waitRestarted(Host &host, int readyBefore) {
    return waitUntil([&] { return host.readyCalls > readyBefore && host.bridge.isReady(); }, 30000);
}

QWidget *keyboardTarget(Host &host) {
    QWidget *proxy = host.view->webView()->focusProxy();
    return proxy ? proxy : host.view->webView();
}

MusicItemSummary song(const QString &id, const QString &title) {
    MusicItemSummary item;
    item.id = id;
    item.title = title;
    item.subtitle = QStringLiteral("The Lanterns");
    return item;
}

} // namespace

class CanvasRecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedPageComesBackWithBoardThemeAndView();
    void typedTextIsPulledKeptAfterAKillAndKeptByEscape();
    void boardOpenedBeforeItsViewHasASizeIsFittedOnceShown();
    void musicDroppedWhileThePageLoadsIsAdded();

private:
    QString m_root;
};

void CanvasRecoveryTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasRecoveryTest::killedPageComesBackWithBoardThemeAndView() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 1"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = document({musicNode(QStringLiteral("a"), 0, 0, QStringLiteral("Blue Hour")),
                                         musicNode(QStringLiteral("b"), 400, 0, QStringLiteral("Tide"))},
                                        QJsonObject{{QStringLiteral("x"), 120.0},
                                                    {QStringLiteral("y"), 60.0},
                                                    {QStringLiteral("zoom"), 0.75}});
    host.view->setDarkAppearance(true);
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return host.manifest().size() == 2; }));
    // An edit that reached the store before the crash.
    host.bridge.addMusicItem(song(QStringLiteral("c"), QStringLiteral("Harbour Lights")));
    QVERIFY(host.waitReports(1));

    const int readyBefore = host.readyCalls;
    QVERIFY(killPageProcess(host));
    QVERIFY(waitRestarted(host, readyBefore));
    QVERIFY(waitUntil([&] { return host.manifest().size() == 3; }, 15000));
    QStringList titles;
    for (const WebCanvasManifestItem &item : host.manifest())
        titles << item.title;
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("Blue Hour"), QStringLiteral("Harbour Lights"),
                                  QStringLiteral("Tide")}));
    QCOMPARE(host.evaluate(QStringLiteral("document.documentElement.dataset.theme")).toString(),
             QStringLiteral("dark"));
    QVERIFY(waitUntil([&] { return drawnViewport(host) == QVariantList{120.0, 60.0, 0.75}; }));
    QCOMPARE(host.bridge.currentBoardID(), std::optional<QUuid>(board.id));

    // The page that came back is a working one: an edit is reported again.
    const qsizetype reports = host.reports.size();
    host.bridge.addMusicItem(song(QStringLiteral("d"), QStringLiteral("Fourth")));
    QVERIFY(host.waitReports(int(reports) + 1));
    QVERIFY(host.reports.last().musicTitles().contains(QStringLiteral("Harbour Lights")));
}

void CanvasRecoveryTest::typedTextIsPulledKeptAfterAKillAndKeptByEscape() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 2"), QString(), QStringLiteral("square.grid.2x2"));
    host.bridge.setBoardVisible(true);
    host.view->setBoard(board);
    host.view->show();
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return host.bridge.currentBoardID() == board.id; }));

    // A new note opens its editor; what is typed is in the document pulled while it is open
    // (as when the window closes or the application quits mid-sentence).
    host.bridge.runScript(QStringLiteral("window.lirnBridge?.addNote()"));
    const bool focused = waitUntil([&] {
        return host.evaluate(QStringLiteral("document.activeElement?.tagName")).toString() ==
               QLatin1String("TEXTAREA");
    });
    QVERIFY(focused);
    QTest::keyClicks(keyboardTarget(host), QStringLiteral("Night ferry"));
    QVERIFY(waitUntil([&] { return noteText(host) == QLatin1String("Night ferry"); }));
    const qsizetype before = host.reports.size();
    QVERIFY(QCoro::waitFor(host.bridge.takePendingSnapshot()));
    QCOMPARE(host.reports.size(), before + 1);
    QVERIFY(host.reports.last().document.contains(QStringLiteral("Night ferry")));

    // Still typing; the page reports on its own after a pause, then its process dies.
    QTest::keyClicks(keyboardTarget(host), QStringLiteral(" crossing"));
    QVERIFY(waitUntil([&] {
        return !host.reports.isEmpty() &&
               host.reports.last().document.contains(QStringLiteral("Night ferry crossing"));
    }));
    const int readyBefore = host.readyCalls;
    QVERIFY(killPageProcess(host));
    QVERIFY(waitRestarted(host, readyBefore));
    QVERIFY(waitUntil([&] { return noteText(host) == QLatin1String("Night ferry crossing"); }, 15000));

    // Escape ends editing and keeps what was typed.
    host.bridge.runScript(QStringLiteral("window.lirnBridge?.addNote()"));
    QVERIFY(waitUntil([&] {
        return host.evaluate(QStringLiteral("document.activeElement?.tagName")).toString() ==
               QLatin1String("TEXTAREA");
    }));
    QTest::keyClicks(keyboardTarget(host), QStringLiteral("Kept"));
    QTest::keyClick(keyboardTarget(host), Qt::Key_Escape);
    QVERIFY(waitUntil([&] {
        return host.evaluate(QStringLiteral("document.querySelectorAll('textarea').length")).toInt() == 0;
    }));
    QStringList notes;
    for (const WebCanvasManifestItem &item : host.manifest())
        if (item.kind == QLatin1String("note"))
            notes << item.notes.value_or(QString());
    notes.sort();
    QCOMPARE(notes, (QStringList{QStringLiteral("Kept"), QStringLiteral("Night ferry crossing")}));
}

void CanvasRecoveryTest::boardOpenedBeforeItsViewHasASizeIsFittedOnceShown() {
    Host host(m_root);
    // Cards far apart, so a fitted view is zoomed out and a view of zoom 1 is plainly wrong.
    CanvasBoard board(QStringLiteral("Board 3"), QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = document({musicNode(QStringLiteral("a"), 0, 0, QStringLiteral("West")),
                                         musicNode(QStringLiteral("b"), 1400, 700, QStringLiteral("East"))});
    // The page loads and takes the board while its window is not shown yet.
    QVERIFY(host.waitReady());
    host.bridge.loadBoard(board, false);
    QVERIFY(waitUntil([&] { return host.manifest().size() == 2; }));
    // Not shown, the view has no size or a small stand-in one.
    QVERIFY(host.evaluate(QStringLiteral("window.innerWidth")).toInt() < 400);

    host.view->show();
    // Fitted to the shown view: the board fills it at the zoom that fits it (about 0.53 for
    // 1,648 by 788 points with a margin in 1,200 by 800), centred.
    const bool fitted = waitUntil([&] {
        const QVariantList v = drawnViewport(host);
        return v.size() == 3 && v.at(2).toDouble() > 0.5 && v.at(2).toDouble() < 0.6;
    });
    QVERIFY2(fitted, qPrintable(QVariant(drawnViewport(host)).toStringList().join(QLatin1Char(' '))));
    const QVariantList v = drawnViewport(host);
    const double zoom = v.at(2).toDouble();
    const double width = host.evaluate(QStringLiteral("window.innerWidth")).toDouble();
    const double height = host.evaluate(QStringLiteral("window.innerHeight")).toDouble();
    const double left = v.at(0).toDouble(), top = v.at(1).toDouble();
    const double right = left + (1400 + 248) * zoom, bottom = top + (700 + 88) * zoom;
    QVERIFY2(left > 0 && right < width && top > 0 && bottom < height,
             qPrintable(QStringLiteral("%1,%2 %3,%4").arg(left).arg(top).arg(right).arg(bottom)));
    QVERIFY(qAbs((left + right) / 2 - width / 2) < 2 && qAbs((top + bottom) / 2 - height / 2) < 2);
    // What goes to the store with the next edit is that view, not the one of the hidden view.
    host.bridge.addMusicItem(song(QStringLiteral("m"), QStringLiteral("Middle")));
    QVERIFY(host.waitReports(1));
    const QJsonObject stored = host.reports.last().object().value(QLatin1String("viewport")).toObject();
    QVERIFY2(qAbs(stored.value(QLatin1String("zoom")).toDouble() - zoom) < 1e-4,
             qPrintable(QString::fromUtf8(QJsonDocument(stored).toJson()) + QString::number(zoom)));
}

void CanvasRecoveryTest::musicDroppedWhileThePageLoadsIsAdded() {
    Host host(m_root);
    CanvasBoard board(QStringLiteral("Board 4"), QString(), QStringLiteral("square.grid.2x2"));
    host.view->setBoard(board);
    host.view->show();
    QMimeData data;
    data.setData(QStringLiteral("application/json"),
                 encodeMusicItemSummaries({song(QStringLiteral("e1"), QStringLiteral("Early One")),
                                           song(QStringLiteral("e2"), QStringLiteral("Early Two"))}));
    CanvasWebView *target = host.view->webView();
    QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(!host.bridge.isReady());

    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return host.manifest().size() == 2; }));
    QVERIFY(host.waitReports(1));
    QCOMPARE(host.reports.last().boardID, board.id);
    QCOMPARE(host.reports.last().itemCount, 2);
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasRecoveryTest)

#include "tst_canvasrecovery.moc"
