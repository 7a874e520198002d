// The main window's content with the real canvas page on real store files: what the page
// holds is stored under its own board when tabs switch quickly or close, and a board the page
// cannot be given is reported in the status column.

#include "WindowFixture.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/WaitUntil.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/IDText.h"
#include "music/MusicItemSummary.h"
#include "support/BuiltCanvasPage.h"
#include "ui/home/BoardsHomeGrid.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/home/BrowseView.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabButton.h"
#include "ui/window/ChromeButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/Motion.h"
#include "ui/window/StatusPill.h"
#include "ui/window/TabStrip.h"
#include "ui/window/TopTabBarView.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace lirn;
using namespace lirn::test;

namespace {

MusicItemSummary song(const QString &id, const QString &title) {
    MusicItemSummary item;
    item.id = id;
    item.title = title;
    item.subtitle = QStringLiteral("The Lanterns");
    return item;
}

/// Two cards in the view's top-left, linked by "e".
const QString linkedPair = QStringLiteral(
    R"({"version":"reactflow-1","nodes":[)"
    R"({"id":"a","type":"music","position":{"x":0,"y":0},"width":248,"height":88,)"
    R"("data":{"kind":"song","title":"One","subtitle":"Ana Reyes","musicKitId":""}},)"
    R"({"id":"b","type":"music","position":{"x":120,"y":260},"width":248,"height":88,)"
    R"("data":{"kind":"song","title":"Two","subtitle":"Ana Reyes","musicKitId":""}}],)"
    R"("edges":[{"id":"e","source":"a","target":"b","type":"evidence","data":{"label":"Sampled"}}],)"
    R"("viewport":{"x":40,"y":120,"zoom":1}})");

/// The status pill the window shows once it has come in, or none.
StatusPill *shownPill(ContentView &view) {
    StatusPill *pill = nullptr;
    waitUntil([&] {
        for (StatusPill *candidate : view.findChildren<StatusPill *>())
            if (candidate->isVisible() && !Transition::isRunning(candidate))
                pill = candidate;
        return pill != nullptr;
    });
    return pill;
}

bool storedContains(WindowFixture &w, const QUuid &id, const QString &text) {
    const std::optional<CanvasBoard> board = w.storedBoard(id);
    return board && board->tldrawSnapshotJSON && board->tldrawSnapshotJSON->contains(text);
}

QList<WebCanvasManifestItem> manifestOf(TldrawCanvasBridge &bridge) {
    std::optional<QList<WebCanvasManifestItem>> cards;
    auto read = [&]() -> QCoro::Task<void> { cards = co_await bridge.manifest(); };
    QCoro::Task<void> reading = read();
    waitUntil([&] { return cards.has_value(); });
    return cards.value_or(QList<WebCanvasManifestItem>());
}

QVariant evaluated(TldrawCanvasView *canvas, const QString &script) {
    std::optional<QVariant> result;
    canvas->webPage()->runJavaScript(script, [&](const QVariant &value) { result = value; });
    waitUntil([&] { return result.has_value(); });
    return result.value_or(QVariant());
}

bool pageShows(ContentView &view, TldrawCanvasBridge &bridge, const QUuid &id) {
    return waitUntil(
        [&] { return bridge.isReady() && bridge.currentBoardID() == id && !view.tabs().isSwitchingBoards(); },
        30000);
}

/// Shows the window active with the board's page drawn and holding the keyboard; the widget
/// that has it, or null when one of these does not come about.
QWidget *showWithThePageFocused(ContentView &view, TldrawCanvasBridge &bridge, const QUuid &id) {
    view.show();
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view) || !pageShows(view, bridge, id))
        return nullptr;
    auto *canvas = view.findChild<TldrawCanvasView *>();
    if (!canvas)
        return nullptr;
    canvas->setFocus();
    if (!waitUntil([] { return QApplication::focusWidget() != nullptr; }))
        return nullptr;
    QWidget *keyboard = QApplication::focusWidget();
    return keyboard == canvas || canvas->isAncestorOf(keyboard) ? keyboard : nullptr;
}

/// Opens the board and shows the window active with its page drawn; the board's view, or null
/// when one of these does not come about.
TldrawCanvasView *showOpenBoard(ContentView &view, TldrawCanvasBridge &bridge, const CanvasBoard &board) {
    view.openBoard(board);
    view.show();
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view) || !pageShows(view, bridge, board.id))
        return nullptr;
    return view.findChild<TldrawCanvasView *>();
}

/// Shows the boards home over the open board and opens the board again from its tile by
/// keyboard; the home's grid, or none when the home did not show.
BoardsHomeGrid *reopenFromTheHomeByKeyboard(ContentView &view) {
    view.setBrowsing(false);
    view.setShowingHome(true);
    BoardsHomeGrid *grid = view.findChild<BoardsHomeView *>()->grid();
    if (!waitUntil([&] { return grid->isVisible(); }))
        return nullptr;
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    return grid;
}

} // namespace

class TestContentViewPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void quickSwitchKeepsTheUnreportedEdit();
    void aBoardShownAgainCanStillUndo_data();
    void aBoardShownAgainCanStillUndo();
    void f2RenamesTheShownBoardWhileThePageHasTheKeyboard();
    void closingATabStoresWhatThePageHolds();
    void aBoardOpenedAgainAfterItsLastTabClosedStoresItsEdits_data();
    void aBoardOpenedAgainAfterItsLastTabClosedStoresItsEdits();
    void aReportAfterTheLastTabClosedIsStoredNotRefused();
    void unreadableDocumentIsReportedInTheStatusColumn();
    void aPillLeavesThePagesControlsInSight_data();
    void aPillLeavesThePagesControlsInSight();
    void aPillTakesItsRoomWhereNoPanelIs_data();
    void aPillTakesItsRoomWhereNoPanelIs();
    void anItemFromOutsideGetsABoardOfItsOwn();
    void anItemAddedForResearchIsResearchedOnItsCard();
    void jumpingToThePlayingCardOpensItsBoard();
    void tabKeysSwitchBoardsWhileThePageHasTheKeyboard_data();
    void tabKeysSwitchBoardsWhileThePageHasTheKeyboard();
    void aBoardOpenedFromTheHomeByKeyboardTakesTheKeyboard_data();
    void aBoardOpenedFromTheHomeByKeyboardTakesTheKeyboard();
    void theBoardHandedTheKeyboardTakesKeys_data();
    void theBoardHandedTheKeyboardTakesKeys();
    void tabNeverEntersACoveredBoard_data();
    void tabNeverEntersACoveredBoard();
    void aTabReachedByTheKeyboardComesIntoSight_data();
    void aTabReachedByTheKeyboardComesIntoSight();

private:
    QString m_root;
};

void TestContentViewPage::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void TestContentViewPage::quickSwitchKeepsTheUnreportedEdit() {
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard b = w.addBoard(QStringLiteral("Beta"));
    ContentView &view = w.window();
    view.openBoard(b);
    view.openBoard(a);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, a.id));

    // An edit the page has not reported yet, then away and straight back.
    w.bridge->addMusicItem(song(QStringLiteral("7"), QStringLiteral("Harbour Lights")));
    view.openBoard(b);
    view.openBoard(a);
    QVERIFY(pageShows(view, *w.bridge, a.id));
    QVERIFY(storedContains(w, a.id, QStringLiteral("Harbour Lights")));
    QVERIFY(!storedContains(w, b.id, QStringLiteral("Harbour Lights")));
    bool onPage = false;
    QVERIFY(waitUntil([&] {
        for (const WebCanvasManifestItem &card : manifestOf(*w.bridge))
            onPage = onPage || card.title == QStringLiteral("Harbour Lights");
        return onPage;
    }));
}

// Away to another tab and back, the board's undo steps are there: the toolbar's Undo takes the
// card added before the switch off again, and Redo puts it back.
void TestContentViewPage::aBoardShownAgainCanStillUndo_data() {
    QTest::addColumn<bool>("lastTabClosed"); // else another board was shown in between
    QTest::newRow("after another board") << false;
    QTest::newRow("reopened after its last tab closed") << true;
}

void TestContentViewPage::aBoardShownAgainCanStillUndo() {
    QFETCH(bool, lastTabClosed);
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard b = w.addBoard(QStringLiteral("Beta"));
    ContentView &view = w.window();
    TldrawCanvasView *canvas = showOpenBoard(view, *w.bridge, a);
    QVERIFY(canvas);
    const auto cards = [&] { return manifestOf(*w.bridge).size(); };
    w.bridge->addMusicItem(song(QStringLiteral("7"), QStringLiteral("Harbour Lights")));
    QVERIFY(waitUntil([&] { return cards() == 1; }));
    if (lastTabClosed) {
        view.closeSelectedTab();
        QVERIFY(waitUntil(
            [&] { return view.tabs().closingTabs().isEmpty() && !view.tabs().isSwitchingBoards(); }));
        QVERIFY(view.tabs().openBoardIDs().isEmpty());
        view.reopenClosedTab();
    } else {
        view.openBoard(b);
        QVERIFY(pageShows(view, *w.bridge, b.id));
        view.openBoard(*w.storedBoard(a.id));
    }
    QVERIFY(pageShows(view, *w.bridge, a.id));
    QVERIFY(waitUntil([&] { return cards() == 1; }));
    const QString undo = QStringLiteral("document.querySelector('.toolbar button[title^=\"Undo\"]')");
    const QString redo = QStringLiteral("document.querySelector('.toolbar button[title^=\"Redo\"]')");
    QVERIFY2(
        waitUntil([&] { return evaluated(canvas, undo + QStringLiteral("?.disabled === false")).toBool(); }),
        "Undo is off on the board shown again");
    evaluated(canvas, undo + QStringLiteral(".click()"));
    QVERIFY(waitUntil([&] { return cards() == 0; }));
    evaluated(canvas, redo + QStringLiteral(".click()"));
    QVERIFY(waitUntil([&] { return cards() == 1; }));
}

void TestContentViewPage::tabKeysSwitchBoardsWhileThePageHasTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("next");
    const int ctrl = int(Qt::ControlModifier);
    const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    // The row is Alpha, Beta, Gamma with Beta showing.
    QTest::newRow("Ctrl+Tab goes to the next tab") << int(Qt::Key_Tab) << ctrl << "Gamma";
    QTest::newRow("Ctrl+Shift+Tab goes back") << int(Qt::Key_Backtab) << ctrlShift << "Alpha";
    QTest::newRow("Ctrl+Page Down goes to the next tab") << int(Qt::Key_PageDown) << ctrl << "Gamma";
    QTest::newRow("Ctrl+Page Up goes back") << int(Qt::Key_PageUp) << ctrl << "Alpha";
}

void TestContentViewPage::tabKeysSwitchBoardsWhileThePageHasTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, next);
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard b = w.addBoard(QStringLiteral("Beta"));
    const CanvasBoard c = w.addBoard(QStringLiteral("Gamma"));
    ContentView &view = w.window();
    view.openBoard(a);
    view.openBoard(b);
    view.openBoard(c);
    view.openBoard(b);
    QWidget *keyboard = showWithThePageFocused(view, *w.bridge, b.id);
    QVERIFY(keyboard);
    QTest::keyClick(keyboard, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const QUuid wanted = next == u"Alpha" ? a.id : c.id;
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(wanted));
    QVERIFY(pageShows(view, *w.bridge, wanted));
}

// F2 renames the shown board in its tab while the page has the keyboard; Return keeps the name.
void TestContentViewPage::f2RenamesTheShownBoardWhileThePageHasTheKeyboard() {
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard b = w.addBoard(QStringLiteral("Beta"));
    ContentView &view = w.window();
    view.openBoard(a);
    view.openBoard(b);
    QWidget *keyboard = showWithThePageFocused(view, *w.bridge, b.id);
    QVERIFY(keyboard);
    QTest::keyClick(keyboard, Qt::Key_F2);
    BoardTabButton *tab = view.findChild<TopTabBarView *>()->tabStrip()->tab(idText(b.id));
    QVERIFY(tab && tab->isRenaming());
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == tab->renameField(); }));
    QTest::keyClicks(tab->renameField(), QStringLiteral("Late set"));
    QTest::keyClick(tab->renameField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return view.saving().boardWithID(b.id)->name == QStringLiteral("Late set"); }));
}

void TestContentViewPage::aPillLeavesThePagesControlsInSight_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("open");     // what the page is asked to show
    QTest::addColumn<QString>("selector"); // what of it must stay in sight
    QTest::addColumn<QString>("message");
    const QString shortMessage = QStringLiteral("AI provider returned HTTP 401: No auth credentials found");
    const QString longMessage = QStringLiteral(
        "AI provider returned HTTP 503: The model is still loading on the server and cannot answer yet; "
        "wait a minute and try again, or pick another model in Settings.");
    const QString library =
        QStringLiteral("window.lirnBridge.researchResult({action: 'history', shared: [], history: ["
                       "{action: 'roots', run: {date: '2026-01-02T10:00:00Z'}}]})");
    const QString listening = QStringLiteral("window.lirnBridge.openListening()");
    // The connection's sheet opens beside the research panel and pushes it further in.
    const QString evidenceBeside =
        library + QStringLiteral("; document.querySelector('.react-flow__edge[data-id=\"e\"]')"
                                 ".dispatchEvent(new MouseEvent('click', {bubbles: true}))");
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        QTest::addRow("the toolbar, %d by %d", size.width(), size.height())
            << size << QString() << QStringLiteral(".toolbar") << shortMessage;
        QTest::addRow("the research panel, a long message, %d by %d", size.width(), size.height())
            << size << library << QStringLiteral(".panel.research") << longMessage;
        QTest::addRow("the listening panel, a long message, %d by %d", size.width(), size.height())
            << size << listening << QStringLiteral(".panel.listening") << longMessage;
        QTest::addRow("the connection and research panels, a long message, %d by %d", size.width(),
                      size.height())
            << size << evidenceBeside << QStringLiteral(".panel.research, .panel.evidence") << longMessage;
    }
}

// A message over the board lies clear of the page's toolbar and of a panel open in a top
// corner: a long one, centred at the top of a narrow window, covered the toolbar's last buttons
// and the head of the research panel.
void TestContentViewPage::aPillLeavesThePagesControlsInSight() {
    QFETCH(QSize, size);
    QFETCH(QString, open);
    QFETCH(QString, selector);
    QFETCH(QString, message);
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard board = w.addBoard(QStringLiteral("Alpha"), linkedPair);
    ContentView &view = w.window();
    view.resize(size);
    view.openBoard(board);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, board.id));
    auto *canvas = view.findChild<TldrawCanvasView *>();
    QVERIFY(canvas);
    QVERIFY(waitUntil([&] {
        return evaluated(canvas,
                         QStringLiteral("!!document.querySelector('.react-flow__edge[data-id=\"e\"]')"))
            .toBool();
    }));
    if (!open.isEmpty())
        evaluated(canvas, open);
    w.music->setLastError(message);
    StatusPill *pill = shownPill(view);
    QVERIFY(pill);
    QVariantList box;
    QVERIFY(waitUntil([&] {
        // Every element the selector names, as the one box round them all.
        box = evaluated(canvas, QStringLiteral("(() => { const all = [...document.querySelectorAll('%1')];"
                                               " if (all.length !== %2) return [];"
                                               " const rs = all.map((t) => t.getBoundingClientRect());"
                                               " const l = Math.min(...rs.map((r) => r.left));"
                                               " const t = Math.min(...rs.map((r) => r.top));"
                                               " return [l, t, Math.max(...rs.map((r) => r.right)) - l,"
                                               " Math.max(...rs.map((r) => r.bottom)) - t]; })()")
                                    .arg(selector)
                                    .arg(selector.count(u',') + 1))
                  .toList();
        return box.size() == 4;
    }));
    const QRect covered(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()),
                        qRound(box.at(2).toDouble()), qRound(box.at(3).toDouble()));
    // The page says where its panels are as they open; the pill moves when that comes in.
    QRect shown;
    const bool clear = waitUntil([&] {
        shown = QRect(pill->mapTo(&view, QPoint(0, 0)) - canvas->mapTo(&view, QPoint(0, 0)), pill->size());
        return !shown.intersects(covered);
    });
    QVERIFY2(clear, qPrintable(QStringLiteral("the pill at %1,%2 %3x%4 covers %5 at %6,%7 %8x%9")
                                   .arg(shown.x())
                                   .arg(shown.y())
                                   .arg(shown.width())
                                   .arg(shown.height())
                                   .arg(selector)
                                   .arg(covered.x())
                                   .arg(covered.y())
                                   .arg(covered.width())
                                   .arg(covered.height())));
}

void TestContentViewPage::aPillTakesItsRoomWhereNoPanelIs_data() {
    QTest::addColumn<QString>("open");  // a panel the page shows
    QTest::addColumn<QString>("close"); // and how it is closed, before the message
    QTest::newRow("no panel opened") << QString() << QString();
    QTest::newRow("the research panel closed again")
        << QStringLiteral("window.lirnBridge.researchResult({action: 'history', shared: [], history: []})")
        << QStringLiteral("window.lirnBridge.dismissResearch()");
    QTest::newRow("the listening panel closed again")
        << QStringLiteral("window.lirnBridge.openListening()")
        << QStringLiteral("document.querySelector('.panel.listening button[title=\"Close\"]').click()");
}

// With no side panel open, a long message over a narrow window takes the room its pill has
// anywhere else, not only the band the panels would leave.
void TestContentViewPage::aPillTakesItsRoomWhereNoPanelIs() {
    QFETCH(QString, open);
    QFETCH(QString, close);
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard board = w.addBoard(QStringLiteral("Alpha"));
    ContentView &view = w.window();
    view.resize(1024, 700);
    view.openBoard(board);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, board.id));
    auto *canvas = view.findChild<TldrawCanvasView *>();
    QVERIFY(canvas);
    const auto panelShown = [&] {
        return evaluated(canvas, QStringLiteral("!!document.querySelector('aside.panel')")).toBool();
    };
    if (!open.isEmpty()) {
        evaluated(canvas, open);
        QVERIFY(waitUntil(panelShown));
        evaluated(canvas, close);
        QVERIFY(waitUntil([&] { return !panelShown(); }));
    }
    w.music->setLastError(QStringLiteral(
        "AI provider returned HTTP 503: The model is still loading on the server and cannot answer yet; "
        "wait a minute and try again, or pick another model in Settings."));
    StatusPill *pill = shownPill(view);
    QVERIFY(pill);
    // The band between two panels at 1024 is 304 wide.
    QVERIFY2(waitUntil([&] { return pill->width() > 1024 - 2 * 360; }),
             qPrintable(QString::number(pill->width())));
    const int middle = pill->mapTo(&view, pill->rect().center()).x();
    QVERIFY2(std::abs(middle - view.width() / 2) < 4, qPrintable(QString::number(middle)));
}

void TestContentViewPage::closingATabStoresWhatThePageHolds() {
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard b = w.addBoard(QStringLiteral("Beta"));
    ContentView &view = w.window();
    view.openBoard(b);
    view.openBoard(a);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, a.id));
    w.bridge->addMusicItem(song(QStringLiteral("8"), QStringLiteral("Last Minute")));
    view.closeSelectedTab();
    QVERIFY(
        waitUntil([&] { return view.tabs().closingTabs().isEmpty() && !view.tabs().isSwitchingBoards(); }));
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{b.id});
    QVERIFY(storedContains(w, a.id, QStringLiteral("Last Minute")));
    QVERIFY(pageShows(view, *w.bridge, b.id));
}

void TestContentViewPage::aBoardOpenedAgainAfterItsLastTabClosedStoresItsEdits_data() {
    QTest::addColumn<bool>("reopened"); // Reopen Closed Board, or the board opened from the home
    QTest::newRow("reopened") << true;
    QTest::newRow("opened from the home") << false;
}

// The only tab closed, the same board comes back (the page still shows it behind the home):
// what is done on it afterwards is stored, as on any board.
void TestContentViewPage::aBoardOpenedAgainAfterItsLastTabClosedStoresItsEdits() {
    QFETCH(bool, reopened);
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"), linkedPair);
    ContentView &view = w.window();
    view.openBoard(a);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, a.id));
    view.closeSelectedTab();
    QVERIFY(
        waitUntil([&] { return view.tabs().closingTabs().isEmpty() && !view.tabs().isSwitchingBoards(); }));
    QVERIFY(view.tabs().openBoardIDs().isEmpty());
    if (reopened)
        view.reopenClosedTab();
    else
        view.openBoard(*w.storedBoard(a.id));
    QVERIFY(pageShows(view, *w.bridge, a.id));
    w.bridge->addMusicItem(song(QStringLiteral("9"), QStringLiteral("Second Chance")));
    QVERIFY(waitUntil([&] { return storedContains(w, a.id, QStringLiteral("Second Chance")); }, 15000));
    QVERIFY(storedContains(w, a.id, QStringLiteral("Sampled")));
}

// The page reports the board of the last tab once more after the tab closed (its view, as the
// home comes over it): the report is stored, and no failure is said for it.
void TestContentViewPage::aReportAfterTheLastTabClosedIsStoredNotRefused() {
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"), linkedPair);
    ContentView &view = w.window();
    view.openBoard(a);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, a.id));
    QSignalSpy refused(w.bridge.get(), &TldrawCanvasBridge::snapshotRefused);
    view.closeSelectedTab();
    QVERIFY(
        waitUntil([&] { return view.tabs().closingTabs().isEmpty() && !view.tabs().isSwitchingBoards(); }));
    QVERIFY(view.tabs().openBoardIDs().isEmpty());
    auto *canvas = view.findChild<TldrawCanvasView *>();
    QVERIFY(canvas);
    const auto storedZoom = [&] {
        const std::optional<CanvasBoard> board = w.storedBoard(a.id);
        const QJsonObject document =
            QJsonDocument::fromJson(board->tldrawSnapshotJSON.value_or(QString()).toUtf8()).object();
        return document.value(QStringLiteral("viewport")).toObject().value(QStringLiteral("zoom")).toDouble();
    };
    const double before = storedZoom();
    evaluated(canvas, QStringLiteral("window.lirnBridge.zoomIn()"));
    QVERIFY(waitUntil([&] { return storedZoom() > before; }, 15000));
    QCOMPARE(refused.count(), 0);
}

void TestContentViewPage::unreadableDocumentIsReportedInTheStatusColumn() {
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard fine = w.addBoard(QStringLiteral("Fine"));
    const CanvasBoard damaged = w.addBoard(QStringLiteral("Damaged"));
    ContentView &view = w.window();
    view.openBoard(fine);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, fine.id));
    QVERIFY(view.statusTexts().isEmpty());
    // A document holding a lone surrogate cannot be written into a script for the page (the
    // store never hands one back, so the board is given to the bridge directly).
    CanvasBoard unreadable = damaged;
    unreadable.tldrawSnapshotJSON =
        QStringLiteral("{\"version\":\"reactflow-1\",\"x\":\"") + QChar(0xD800) + QStringLiteral("\"}");
    w.bridge->loadBoard(unreadable);
    QVERIFY(waitUntil([&] { return !w.bridge->boardLoadError().isEmpty(); }));
    QVERIFY(view.statusTexts().contains(w.bridge->boardLoadError()));
    // The next board that loads takes the line away.
    view.openBoard(damaged);
    QVERIFY(pageShows(view, *w.bridge, damaged.id));
    QVERIFY(waitUntil([&] { return view.statusTexts().isEmpty(); }));
}

void TestContentViewPage::anItemFromOutsideGetsABoardOfItsOwn() {
    WindowFixture w;
    w.resourceRoot = m_root;
    ContentView &view = w.window();
    view.show();
    MusicItemSummary album = song(QStringLiteral("900"), QStringLiteral("Blue Hour Sessions"));
    album.kind = CanvasNodeKind::album;
    view.createBoardWithItem(album, false);
    const CanvasBoard board = view.saving().boards().last();
    QCOMPARE(board.name, QStringLiteral("Blue Hour Sessions"));
    QCOMPARE(board.subtitle, QStringLiteral("The Lanterns"));
    QCOMPARE(board.iconName, QStringLiteral("square.stack"));
    QVERIFY(view.isBoardShowing());
    // The card reaches the page once it shows the new board, and the page's report stores it.
    QVERIFY(
        waitUntil([&] { return storedContains(w, board.id, QStringLiteral("Blue Hour Sessions")); }, 30000));
    // No draft key: the board keeps the item's title as its name.
    QVERIFY(
        !w.defaults->contains(QStringLiteral("draft.") + board.id.toString(QUuid::WithoutBraces).toUpper()));

    // An artist's board has no subtitle.
    MusicItemSummary artist = song(QStringLiteral("901"), QStringLiteral("Mara Lind"));
    artist.kind = CanvasNodeKind::artist;
    view.createBoardWithItem(artist, false);
    QCOMPARE(view.saving().boards().last().subtitle, QString());
    QCOMPARE(view.saving().boards().last().iconName, QStringLiteral("music.mic"));
}

void TestContentViewPage::anItemAddedForResearchIsResearchedOnItsCard() {
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard board = w.addBoard(QStringLiteral("Target"));
    ContentView &view = w.window();
    view.show();
    QList<ResearchJob> registered;
    connect(w.research.get(), &OmbrelResearchService::activeJobsChanged, this, [&] {
        if (!w.research->activeJobs().isEmpty())
            registered.append(w.research->activeJobs().last());
    });
    view.openBoardWithItem(song(QStringLiteral("902"), QStringLiteral("Night Ferry")),
                           view.saving().boards().first(), true);
    // The card is found on the page by its catalog id, and its research runs on the card's shape.
    QVERIFY(waitUntil([&] { return !registered.isEmpty(); }, 30000));
    QCOMPARE(registered.first().message, QStringLiteral("Researching The Lanterns…"));
    QCOMPARE(registered.first().boardID, std::optional<QUuid>(board.id));
    bool onCard = false;
    for (const WebCanvasManifestItem &card : manifestOf(*w.bridge))
        onCard = onCard || (card.musicKitID == QStringLiteral("902") &&
                            registered.first().nodeIDs == QStringList{card.shapeID});
    QVERIFY(onCard);
}

void TestContentViewPage::jumpingToThePlayingCardOpensItsBoard() {
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard playing = w.addBoard(QStringLiteral("Playing"));
    const CanvasBoard other = w.addBoard(QStringLiteral("Other"));
    ContentView &view = w.window();
    view.openBoard(playing);
    view.openBoard(other);
    view.show();
    QVERIFY(pageShows(view, *w.bridge, other.id));
    w.music->playback()->setSourceBoardID(playing.id);
    w.music->playback()->setCurrentTitle(QStringLiteral("Night Ferry"));
    bool done = false;
    auto jump = [&]() -> QCoro::Task<void> {
        co_await view.jumpToPlayingCard();
        done = true;
    };
    QCoro::Task<void> running = jump();
    QVERIFY(waitUntil([&] { return done; }, 30000));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(playing.id));
    QVERIFY(view.isBoardShowing());
    QVERIFY(pageShows(view, *w.bridge, playing.id));
}

void TestContentViewPage::aBoardOpenedFromTheHomeByKeyboardTakesTheKeyboard_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("firstByTab");
    QTest::newRow("an empty board") << QString() << "Curate from a sentence";
    QTest::newRow("a board with a note")
        << QStringLiteral(R"({"version":"reactflow-1","nodes":[{"id":"n1","type":"note","position":{"x":0,)"
                          R"("y":0},"width":220,"height":132,"data":{"text":"hello"}}],"edges":[]})")
        << "hello";
}

// Return on a tile of the boards home opens the board with the keyboard on the board itself:
// no control of the page is chosen for the user, so a Space opens nothing; Tab goes on from there.
void TestContentViewPage::aBoardOpenedFromTheHomeByKeyboardTakesTheKeyboard() {
    QFETCH(QString, document);
    QFETCH(QString, firstByTab);
    WindowFixture w;
    w.resourceRoot = m_root;
    CanvasBoard board(QStringLiteral("Alpha"), QString(), QStringLiteral("square.grid.2x2"));
    if (!document.isEmpty())
        board.tldrawSnapshotJSON = document;
    w.storage->workspace().insert(board);
    QVERIFY(w.storage->workspace().save().ok());
    ContentView &view = w.window();
    // The board was open before, so its page is drawn when the home is left.
    TldrawCanvasView *canvas = showOpenBoard(view, *w.bridge, board);
    QVERIFY(canvas);
    const QString drawn = document.isEmpty()
                              ? QStringLiteral("!!document.querySelector('.empty button')")
                              : QStringLiteral("!!document.querySelector('.react-flow__node')");
    QVERIFY(waitUntil([&] { return evaluated(canvas, drawn).toBool(); }));
    BoardsHomeGrid *grid = reopenFromTheHomeByKeyboard(view);
    QVERIFY(grid);
    QVERIFY(!view.isShowingHome());
    QVERIFY(waitUntil([&] {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == canvas || canvas->isAncestorOf(focused)) && !grid->isVisible();
    }));
    const QString active = QStringLiteral(
        "(() => { const a = document.activeElement; return !a || a === document.body ? 'the board' :"
        " (a.textContent.trim() || a.tagName); })()");
    QCOMPARE(evaluated(canvas, active).toString(), QStringLiteral("the board"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(waitUntil([&] { return evaluated(canvas, active).toString() == firstByTab; }));
}

void TestContentViewPage::theBoardHandedTheKeyboardTakesKeys_data() {
    QTest::addColumn<bool>("fromTheHome");
    QTest::newRow("the quick search closed over it") << false;
    QTest::newRow("opened from the boards home") << true;
}

// Handed the keyboard as a whole, the board's page takes the next key: N adds a note.
void TestContentViewPage::theBoardHandedTheKeyboardTakesKeys() {
    QFETCH(bool, fromTheHome);
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard board = w.addBoard(QStringLiteral("Alpha"));
    ContentView &view = w.window();
    TldrawCanvasView *canvas = showOpenBoard(view, *w.bridge, board);
    QVERIFY(canvas);
    QVERIFY(waitUntil([&] {
        return evaluated(canvas, QStringLiteral("!!document.querySelector('.empty button')")).toBool();
    }));
    if (fromTheHome) {
        BoardsHomeGrid *grid = reopenFromTheHomeByKeyboard(view);
        QVERIFY(grid);
        QVERIFY(waitUntil([&] { return !grid->isVisible(); }));
    } else {
        view.setShowCommandPalette(true);
        QLineEdit *field = view.findChild<QLineEdit *>(QStringLiteral("paletteField"));
        QVERIFY(field);
        QVERIFY(waitUntil([&] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !field->isVisible(); }));
    }
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused && (focused == canvas || canvas->isAncestorOf(focused)));
    const QString notes =
        QStringLiteral("window.lirnBridge.getManifest().filter((m) => m.kind === 'note').length");
    QCOMPARE(evaluated(canvas, notes).toInt(), 0);
    QTest::keyClick(focused, Qt::Key_N);
    QVERIFY(waitUntil([&] { return evaluated(canvas, notes).toInt() == 1; }));
}

void TestContentViewPage::tabNeverEntersACoveredBoard_data() {
    QTest::addColumn<bool>("browsing");
    QTest::newRow("the boards home") << false;
    QTest::newRow("Browse") << true;
}

// While the boards home or Browse covers the board, Tab walks their controls only: the page
// beneath was one more stop, where the keyboard vanished from sight.
void TestContentViewPage::tabNeverEntersACoveredBoard() {
    QFETCH(bool, browsing);
    WindowFixture w;
    w.resourceRoot = m_root;
    const CanvasBoard board = w.addBoard(QStringLiteral("Alpha"));
    ContentView &view = w.window();
    TldrawCanvasView *canvas = showOpenBoard(view, *w.bridge, board);
    QVERIFY(canvas);
    if (browsing) {
        view.showBrowse();
    } else {
        view.setBrowsing(false);
        view.setShowingHome(true);
    }
    QWidget *start = browsing ? static_cast<QWidget *>(view.findChild<BrowseView *>())
                              : view.findChild<BoardsHomeView *>()->grid();
    QVERIFY(waitUntil([&] { return start->isVisible(); }));
    start->setFocus(Qt::TabFocusReason);
    QStringList onBoard;
    for (int press = 0; press < 30; ++press) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        if (focused && (focused == canvas || canvas->isAncestorOf(focused)))
            onBoard.append(QString::number(press));
    }
    QVERIFY2(onBoard.isEmpty(), qPrintable(onBoard.join(u' ')));
}

void TestContentViewPage::aTabReachedByTheKeyboardComesIntoSight_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("command"); // posted instead of a key when set
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("reached"); // the tab that must be in sight after it; -1: a new board's
    QTest::addColumn<bool>("scrolledToTheEnd");
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Tab from the last tab comes round to the first")
        << int(Qt::Key_Tab) << ctrl << QString() << 15 << 0 << true;
    QTest::newRow("Ctrl+Page Up from the first comes round to the last")
        << int(Qt::Key_PageUp) << ctrl << QString() << 0 << 15 << false;
    QTest::newRow("F2 renames the shown board where it can be read")
        << int(Qt::Key_F2) << 0 << QString() << 0 << 0 << true;
    QTest::newRow("New Board shows its tab at the end of the row")
        << 0 << 0 << CommandCenter::newBoardName << 3 << -1 << false;
    QTest::newRow("Reopen Closed Board shows the tab back in its place")
        << 0 << 0 << CommandCenter::reopenTabName << 3 << 15 << false;
}

// Sixteen tabs at 1024 wide do not fit; a tab the keyboard moves to (or renames), or that a
// command adds to the row, is scrolled into sight, else the shown board's name, or the field
// typed into, is off the strip.
void TestContentViewPage::aTabReachedByTheKeyboardComesIntoSight() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, command);
    QFETCH(int, shown);
    QFETCH(int, reached);
    QFETCH(bool, scrolledToTheEnd);
    WindowFixture w;
    w.resourceRoot = m_root;
    QList<CanvasBoard> boards;
    for (int i = 0; i < 16; ++i)
        boards.append(w.addBoard(QStringLiteral("Board %1").arg(i + 1)));
    ContentView &view = w.window();
    for (const CanvasBoard &board : boards)
        view.openBoard(board);
    const bool reopens = command == CommandCenter::reopenTabName;
    if (reopens) {
        view.tabs().close(boards.at(reached));
        QVERIFY(waitUntil([&] { return view.tabs().closingTabs().isEmpty(); }));
    }
    view.openBoard(boards.at(shown));
    view.resize(1024, 700);
    QWidget *keyboard = showWithThePageFocused(view, *w.bridge, boards.at(shown).id);
    QVERIFY(keyboard);
    TabStrip *strip = view.findChild<TopTabBarView *>()->tabStrip();
    QScrollBar *bar = strip->horizontalScrollBar();
    QVERIFY2(bar->maximum() > 0, "the tabs fit: nothing to show");
    bar->setValue(scrolledToTheEnd ? bar->maximum() : 0);
    const auto inSight = [&](const QUuid &boardID) {
        BoardTabButton *tab = strip->tab(idText(boardID));
        const QRect onStrip(tab->mapTo(strip->viewport(), QPoint(0, 0)), tab->size());
        return strip->viewport()->rect().contains(onStrip);
    };
    if (reached >= 0 && !reopens)
        QVERIFY(!inSight(boards.at(reached).id));
    if (command.isEmpty())
        QTest::keyClick(keyboard, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    else
        CommandCenter::defaultCenter().post(command);
    // What the strip lays out on later turns of the event loop must leave the tab in sight.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    const std::optional<QUuid> selected = view.tabs().selectedBoardID();
    QVERIFY(selected);
    if (reached >= 0)
        QCOMPARE(*selected, boards.at(reached).id);
    else
        QVERIFY(std::none_of(boards.cbegin(), boards.cend(),
                             [&](const CanvasBoard &board) { return board.id == *selected; }));
    QVERIFY(inSight(*selected));
    if (reached < 0) {
        QWidget *newBoard = strip->newBoardButton();
        QVERIFY(strip->viewport()->rect().contains(
            QRect(newBoard->mapTo(strip->viewport(), QPoint(0, 0)), newBoard->size())));
    }
}

LIRN_CANVAS_PAGE_TEST_MAIN(TestContentViewPage)

#include "tst_contentviewpage.moc"
