// What the main window hands on: its menu commands and the new-board menu, research launches,
// the favourites, appearance and reduce-motion setting sent to the page, a played card, the
// launcher's artwork and the keyboard's way back to the board. The canvas page is replaced by a
// recording runner here (tst_contentviewpage drives the real page).

#include "WindowFixture.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/RecordingJavaScriptRunner.h"
#include "canvas/WaitUntil.h"
#include "canvas/host/TldrawCanvasView.h"
#include "platform/desktop/ReduceMotion.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestImages.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/CardThumbnail.h"
#include "ui/nowplaying/ExpandedNowPlayingView.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/CommandPaletteView.h"
#include "ui/window/TabStrip.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

// Drives a ContentView built by WindowFixture from outside, through the shared command center, the
// bridge's callbacks and the view's own methods, and checks what comes out: scripts sent to the
// page, jobs and errors in the services, and the state of tabs, drawer and palette. A test gives
// the fixture its resource root, and any artwork handler or starting appearance, before it first
// asks for the window. Effects that finish later, such as tab switches, fades and saving, are
// waited for before the next step. The favourites test needs no window, as its payload comes from
// a static function.
class ContentViewCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void newBoardButtonsMenuOffersOnlyWhatItCanDo_data();
    void newBoardButtonsMenuOffersOnlyWhatItCanDo();
    void commandsActOnlyWhereTheyShould();
    void researchRequestsReachTheResearchService();
    void favouritesPayloadIsWhatThePageExpects();
    void theCanvasFollowsTheAppearance();
    void theBoardTakesTheKeyboardBackFromTheQuickSearch();
    void nowPlayingSitsWhereTheWindowPutsIt();
    void launcherShowsTheCanvasArtwork();
    void theBoardPageFollowsTheAppsReduceMotion();

private:
    // A fresh, empty directory that the window tests set as the fixture's resource root, so there
    // are no page files to load from it.
    QTemporaryDir m_noPage;
    RecordingJavaScriptRunner *attachRecorder(WindowFixture &w);
    // Both are members because the bridge is handed the recorder as a plain pointer: a recorder
    // local to attachRecorder() would be gone as soon as that returned. As members they also
    // outlast the test's own WindowFixture.
    std::unique_ptr<RecordingJavaScriptRunner> m_recorder;
    std::unique_ptr<QWidget> m_recorderView;
};

// Qt Test runs this before each test function and each data row, so no recorder is carried over
// from one to the next. The recorder goes first because it was made with a pointer to the widget.
void ContentViewCommandsTest::init() {
    m_recorder.reset();
    m_recorderView.reset();
}

// The returned pointer stays owned by the test object and is valid until the next init(). Call it
// after w.window() and once per test.
RecordingJavaScriptRunner *ContentViewCommandsTest::attachRecorder(WindowFixture &w) {
    m_recorderView = std::make_unique<QWidget>();
    m_recorder = std::make_unique<RecordingJavaScriptRunner>(m_recorderView.get());
    w.bridge->attachRunner(m_recorder.get());
    // No page is there to report itself loaded, so the bridge is marked ready by hand.
    w.bridge->setIsReady(true);
    return m_recorder.get();
}

void ContentViewCommandsTest::newBoardButtonsMenuOffersOnlyWhatItCanDo_data() {
    // deleteClosed has a meaning only together with close: the deletion step removes the board
    // that was closed, so no row sets it alone.
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("deleteClosed");
    QTest::addColumn<bool>("canReopen");
    QTest::newRow("with no board closed there is nothing to reopen") << false << false << false;
    QTest::newRow("a closed board can come back") << true << false << true;
    QTest::newRow("a closed board deleted since cannot come back") << true << true << false;
}

void ContentViewCommandsTest::newBoardButtonsMenuOffersOnlyWhatItCanDo() {
    QFETCH(bool, close);
    QFETCH(bool, deleteClosed);
    QFETCH(bool, canReopen);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard kept = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard closed = w.addBoard(QStringLiteral("Beta"));
    ContentView &view = w.window();
    // Beta is opened last and is the one closed, so Alpha's tab remains and the window never runs
    // out of tabs here.
    view.openBoard(kept);
    view.openBoard(closed);
    if (close) {
        view.tabs().close(closed);
        // Closing a tab completes later, through a board switch. The deletion below must not start
        // while that is still under way.
        QVERIFY(waitForSwitches(view));
    }
    if (deleteClosed) {
        // The board is removed from the storage directly, not through the window, so the window
        // has to notice by itself. The wait ends when its saving side no longer finds the id; a
        // menu made earlier could still offer the board.
        w.storage->workspace().remove<CanvasBoard>(closed.id);
        QVERIFY(w.storage->workspace().save().ok());
        QVERIFY(waitUntil([&] { return !view.saving().boardWithID(closed.id); }));
    }
    TabStrip *strip = view.findChild<TabStrip *>();
    QVERIFY(strip);
    // Made without a parent, so the unique_ptr is the menu's sole owner. It is built after the
    // steps above because its items are judged by the state those steps left.
    std::unique_ptr<QMenu> menu(strip->makeNewTabMenu(nullptr));
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.size(), 2);
    // The same words and keys as the window's own items for the same work.
    QCOMPARE(items.at(0)->text(), QStringLiteral("New Board\tCtrl+T"));
    // In a QMenu the text after the tab character is shown in the shortcut column, so one
    // comparison covers both the words and the keys.
    QCOMPARE(items.at(1)->text(), QStringLiteral("Reopen Closed Board\tCtrl+Shift+T"));
    QVERIFY(items.at(0)->isEnabled());
    QCOMPARE(items.at(1)->isEnabled(), canReopen);
    if (canReopen) {
        // Triggering the item, not just finding it enabled, shows that it is wired up: Beta must
        // be the selected tab again.
        items.at(1)->trigger();
        QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(closed.id));
    }
}

void ContentViewCommandsTest::commandsActOnlyWhereTheyShould() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    RecordingJavaScriptRunner *page = attachRecorder(w);
    CommandCenter &center = CommandCenter::defaultCenter();

    // Browse shows: page commands do nothing, Find and Quick Search ask Browse for its field.
    page->take();
    // take() returns the scripts recorded so far and empties the record. The call before this loop
    // drops whatever attaching the recorder caused, so the check after it sees just what these
    // commands sent.
    for (const QString &name : {CommandCenter::addNoteName, CommandCenter::zoomFitName,
                                CommandCenter::zoomInName, CommandCenter::openListeningName,
                                CommandCenter::toggleRightDrawerName, CommandCenter::closeTabName})
        center.post(name);
    QVERIFY(page->take().isEmpty());
    // The board has a tab although the test never opened it, so closeTabName had something to
    // close and must have left it alone while Browse shows.
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{board.id});
    // browseSearch() is not an open or closed state: a request for the field flips it. Starting
    // from false, the first command makes it true and the second false again, which is why both
    // checks compare with the starting value.
    const bool search = view.browseSearch();
    center.post(CommandCenter::boardSearchName);
    QCOMPARE(view.browseSearch(), !search);
    center.post(CommandCenter::commandPaletteName);
    QCOMPARE(view.browseSearch(), search);
    QVERIFY(!view.showCommandPalette());

    // Settings open everywhere, also over the home.
    center.post(CommandCenter::openSettingsName);
    QVERIFY(view.showRightDrawer());
    QCOMPARE(view.rightDrawerTab(), RightPanelTab::settings);

    // All Boards from Browse shows the boards home; again, with a tab open, the board.
    center.post(CommandCenter::showHomeName);
    QVERIFY(view.isBoardsHomeVisible());
    center.post(CommandCenter::toggleSidebarName);
    QVERIFY(view.isBoardShowing());

    // On the board: page commands reach the page, the drawer toggles between its panels.
    page->take();
    center.post(CommandCenter::addNoteName);
    center.post(CommandCenter::addZoneName);
    center.post(CommandCenter::zoomOutName);
    // The whole list is compared, so order and count matter too: three commands, three scripts,
    // with addZoneName arriving as addFrame(). The "?." lets a script pass quietly on a page that
    // has no lirnBridge.
    QCOMPARE(page->take(), (QStringList{QStringLiteral("window.lirnBridge?.addNote()"),
                                        QStringLiteral("window.lirnBridge?.addFrame()"),
                                        QStringLiteral("window.lirnBridge?.zoomOut()")}));
    view.openRightDrawer(RightPanelTab::settings);
    // With the settings panel open, the toggle changes to the research panel instead of closing
    // the drawer. Only from the research panel does the next toggle close it.
    center.post(CommandCenter::toggleRightDrawerName);
    QVERIFY(view.showRightDrawer());
    QCOMPARE(view.rightDrawerTab(), RightPanelTab::ai);
    // Looked up with contains() because other scripts may be recorded around it.
    QVERIFY(page->take().contains(QStringLiteral("window.lirnBridge?.dismissResearch?.()")));
    center.post(CommandCenter::toggleRightDrawerName);
    QVERIFY(!view.showRightDrawer());
    center.post(CommandCenter::commandPaletteName);
    QVERIFY(view.showCommandPalette());
    // The palette is keyboard first: Escape closes it, and the window's flag follows.
    auto *palette = view.findChild<CommandPaletteView *>();
    QVERIFY(palette);
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !view.showCommandPalette(); }));
    center.post(CommandCenter::commandPaletteName);
    QVERIFY(view.showCommandPalette());
    // Posted with the palette open on purpose: the command has to close it as well as reach the
    // page, and its script must be the last one sent.
    center.post(CommandCenter::openListeningName);
    QVERIFY(!view.showCommandPalette());
    QCOMPARE(page->take().last(), QStringLiteral("window.lirnBridge?.openListening()"));

    // Ctrl+W closes the tab; Shift+Ctrl+T brings it back; Ctrl+T makes a new board.
    center.post(CommandCenter::closeTabName);
    QVERIFY(waitForSwitches(view));
    QVERIFY(view.tabs().openBoardIDs().isEmpty());
    center.post(CommandCenter::reopenTabName);
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{board.id});
    // Going to Browse first makes the next check count: a new board has to bring the board view
    // back. The two tabs are the reopened board and the new one.
    center.post(CommandCenter::browseName);
    center.post(CommandCenter::newBoardName);
    QVERIFY(view.isBoardShowing());
    QCOMPARE(view.tabs().openBoardIDs().size(), 2);
}

void ContentViewCommandsTest::researchRequestsReachTheResearchService() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    QList<ResearchJob> registered;
    // Jobs are copied as they appear because they are gone from the service by the end of the
    // test. The signal can also come when the list has just become empty, where last() would be
    // invalid, hence the check.
    connect(w.research.get(), &OmbrelResearchService::activeJobsChanged, this, [&] {
        if (!w.research->activeJobs().isEmpty())
            registered.append(w.research->activeJobs().last());
    });
    WebCanvasCard song{QStringLiteral("s1"), QString(), QStringLiteral("song"), QStringLiteral("Tides"),
                       QStringLiteral("The Lanterns")};
    WebCanvasCard artist{QStringLiteral("a1"), QString(), QStringLiteral("artist"), QStringLiteral("Nina"),
                         QStringLiteral("ignored")};
    // Of two cards, influences takes the first alone, so the job lists just s1. A song is
    // researched by its artist, here The Lanterns, while an artist card is researched by its
    // title, Nina, and its last field is left out.
    view.requestAIAction(ResearchAction::influences, {song, artist}, std::nullopt, std::nullopt);
    QCOMPARE(registered.size(), 1);
    QCOMPARE(registered.last().message, QStringLiteral("Researching The Lanterns…"));
    QCOMPARE(registered.last().nodeIDs, QStringList{QStringLiteral("s1")});
    view.requestAIAction(ResearchAction::influences, {artist}, std::nullopt, std::nullopt);
    QCOMPARE(registered.last().message, QStringLiteral("Researching Nina…"));
    // A bridge needs both cards and names them by title, and the job keeps the id of the edge it
    // was asked for.
    view.requestAIAction(ResearchAction::bridge, {song, artist}, QStringLiteral("e1"), std::nullopt);
    QCOMPARE(registered.last().message, QStringLiteral("Researching bridge Tides → Nina…"));
    QCOMPARE(registered.last().edgeID, std::optional<QString>(QStringLiteral("e1")));
    // The requests from here to the comparison each lack something: a second card for the bridge,
    // any card at all, a subject that is more than spaces, or a prompt that is more than spaces.
    // None may register a job, so the count must stand still.
    const qsizetype before = registered.size();
    view.requestAIAction(ResearchAction::bridge, {song}, std::nullopt, std::nullopt);
    // Words that are no action stop at the bridge; an action without the cards it needs stops here.
    view.requestAIAction(ResearchAction::attachCluster, {}, std::nullopt, std::nullopt);
    WebCanvasCard blank{QStringLiteral("b1"), QString(), QStringLiteral("song"), QStringLiteral("  "),
                        QString()};
    view.requestAIAction(ResearchAction::influences, {blank}, std::nullopt, std::nullopt);
    view.curateFromSearch(QStringLiteral("   "));
    QCOMPARE(registered.size(), before);
    view.curateFromSearch(QStringLiteral("a prompt of fifty characters, give or take a few!"));
    // The prompt has 49 characters and the message quotes the first 38. The space at the cut is
    // kept, and the "…" follows the closing quotation mark.
    QCOMPARE(registered.last().message, QStringLiteral("Curating “a prompt of fifty characters, give or ”…"));
    // Each job exists once, in the service; with no board on screen its flow ends without a word.
    QVERIFY(w.research->activeJobs().isEmpty());
    QCOMPARE(w.research->lastError(), std::optional<QString>());
    w.research->setLastError(QStringLiteral("The research failed."));
    QVERIFY(view.statusTexts().contains(QStringLiteral("The research failed.")));
    view.dismissErrorPill();
    // Dismissing the pill clears the error in the service itself, so the same text does not linger
    // there.
    QVERIFY(!w.research->lastError());

    // An empty scene prompt opens the research drawer instead.
    view.promptAIPopulate(QString());
    QVERIFY(view.showRightDrawer());
    QCOMPARE(view.rightDrawerTab(), RightPanelTab::ai);
    view.researchPreview();
    QVERIFY(!view.showRightDrawer());
}

void ContentViewCommandsTest::favouritesPayloadIsWhatThePageExpects() {
    // The payload of the favourites, with the artwork and optional keys as the page expects.
    MusicItemSummary withArt;
    withArt.id = QStringLiteral("1");
    withArt.title = QStringLiteral("One");
    withArt.artworkURLString = QString();
    withArt.releaseYear = 1999;
    MusicItemSummary without;
    without.id = QStringLiteral("2");
    // A kind the page is not sent as such: the payload below turns the note into a "song".
    without.kind = CanvasNodeKind::note;
    without.title = QStringLiteral("Two");
    const QJsonObject payload = ContentView::favoritesGeneration({withArt, without});
    QCOMPARE(payload.value(QStringLiteral("mode")).toString(), QStringLiteral("curateBoard"));
    const QJsonArray items = payload.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).toObject().value(QStringLiteral("artworkUrl")).toString(), QString());
    QCOMPARE(items.at(0).toObject().value(QStringLiteral("releaseYear")).toInt(), 1999);
    QCOMPARE(items.at(1).toObject().value(QStringLiteral("artworkUrl")).toString(),
             QStringLiteral("lirn-art://item/2"));
    QCOMPARE(items.at(1).toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("song"));
    // Absence is tested with contains(), since value() on a missing key would read as 0 or an
    // empty string and hide the difference.
    QVERIFY(!items.at(1).toObject().contains(QStringLiteral("releaseYear")));
    QVERIFY(!items.at(1).toObject().contains(QStringLiteral("albumTitle")));
}

void ContentViewCommandsTest::theCanvasFollowsTheAppearance() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    // Set before the window exists, so the canvas must start out dark. The later change to Light
    // tests the other path, a running window that follows the setting.
    w.defaults->setValue(windowkeys::appearance, QStringLiteral("Dark"));
    ContentView &view = w.window();
    view.openBoard(board);
    QVERIFY(view.canvasView());
    QVERIFY(view.canvasView()->isDarkAppearance());
    w.defaults->setValue(windowkeys::appearance, QStringLiteral("Light"));
    QVERIFY(waitUntil([&] { return !view.canvasView()->isDarkAppearance(); }));
}

// The quick search, closed with the keyboard in it, gives it back to the board it covered, not
// to the top bar's first button.
void ContentViewCommandsTest::theBoardTakesTheKeyboardBackFromTheQuickSearch() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    view.resize(1024, 700);
    view.show();
    view.activateWindow();
    // Keyboard focus needs an active window. Without this wait, hasFocus() below could stay false
    // whatever the palette does.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.openBoard(board);
    QVERIFY(view.canvasView() && view.canvasView()->isVisible());
    view.setShowCommandPalette(true);
    auto *palette = view.findChild<CommandPaletteView *>();
    QVERIFY(palette);
    // Escape must be pressed with the keyboard really in the field, otherwise there would be
    // nothing to hand back.
    QVERIFY(waitUntil([&] { return palette->field()->hasFocus(); }));
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    // The flag can change before the palette has left the screen, so both are awaited before the
    // focus is read.
    QVERIFY(waitUntil([&] { return !view.showCommandPalette() && !palette->isVisible(); }));
    QWidget *focused = QApplication::focusWidget();
    // The canvas view may pass the focus to a widget inside it, so a descendant counts as well.
    // The message copes with no widget having the focus.
    QVERIFY2(focused == view.canvasView() || view.canvasView()->isAncestorOf(focused),
             qPrintable(focused ? focused->metaObject()->className() + (u' ' + focused->objectName())
                                : u"none"_qs));
}

void ContentViewCommandsTest::nowPlayingSitsWhereTheWindowPutsIt() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.addBoard(QStringLiteral("Alpha"));
    ContentView &view = w.window();
    view.resize(1200, 800);
    view.show();
    auto *dock = view.findChild<NowPlayingDockView *>();
    auto *player = view.findChild<ExpandedNowPlayingView *>();
    QVERIFY(dock && player);
    QVERIFY(dock->isVisible());
    QCOMPARE(dock->height(), 72);
    QVERIFY(!player->isVisible());

    // The expanded player covers the whole window and closes with Escape.
    w.music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    QTest::mouseClick(dock->expandButton(), Qt::LeftButton);
    QVERIFY(view.showExpandedPlayer());
    QVERIFY(player->isVisible());
    // geometry() is measured in the parent's coordinates, so equality with view.rect() means the
    // player starts at the window's corner and lies over the dock and the tab bar too.
    QCOMPARE(player->geometry(), view.rect());
    QTest::keyClick(player, Qt::Key_Escape);
    // The flag falls at once, but the widget may stay visible while it goes, so that is waited for
    // separately.
    QVERIFY(!view.showExpandedPlayer());
    QVERIFY(waitUntil([&] { return !player->isVisible(); }));

    // A card played on the page reaches the music service, which asks for Apple Music first.
    WebCanvasCard card;
    card.shapeID = QStringLiteral("n1");
    card.kind = QStringLiteral("song");
    card.title = QStringLiteral("Harbour Lights");
    // Calls the bridge's callback directly, standing in for the page's message.
    w.bridge->onPlayItem(card);
    QVERIFY(waitUntil([&] { return !w.musicError().isEmpty(); }, 10000));
    QCOMPARE(w.musicError(), QStringLiteral("Authorize Apple Music in Settings (Ctrl+,) to play tracks."));
    // The card's shape id is recorded as the source even though playback was held back by the
    // missing authorization.
    QCOMPARE(w.music->playback()->sourceShapeID(), std::optional<QString>(QStringLiteral("n1")));
}

void ContentViewCommandsTest::launcherShowsTheCanvasArtwork() {
    // The image host the canvas's artwork comes from.
    const QByteArray png = test::pngBytes(QSize(64, 64), QColor(200, 80, 40));
    test::LoopbackHttpServer host;
    QVERIFY(host.isListening());
    host.respond("GET", QStringLiteral("/portrait.png"), test::CannedResponse::bytes(png, "image/png"));
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.artwork = [&host](const QString &id) -> std::optional<QUrl> {
        if (id == QLatin1String("a1"))
            return host.url(QStringLiteral("/portrait.png"));
        return std::nullopt;
    };
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    view.openBoard(board);
    QVERIFY(view.isBoardShowing());
    WebCanvasCard artist;
    artist.shapeID = QStringLiteral("n1");
    artist.kind = QStringLiteral("artist");
    artist.title = QStringLiteral("Portishead");
    artist.artworkURL = QStringLiteral("lirn-art://item/a1");
    // The selection is set before the drawer opens, so the launcher has a card to show a thumbnail
    // for.
    w.bridge->setSelectedCards({artist});
    view.openRightDrawer(RightPanelTab::ai);
    auto *launcher = view.findChild<AIStudioPanel *>();
    QVERIFY(launcher);
    // The window hands the launcher the canvas's own artwork handler.
    auto *thumbnail = launcher->findChild<CardThumbnail *>();
    QVERIFY(thumbnail);
    QSignalSpy shown(thumbnail, &CardThumbnail::imageShown);
    // The image may have arrived before the spy was connected, and a spy misses earlier signals.
    // So hasImage() is asked first, and the wait of up to ten seconds runs only if it says no.
    QVERIFY(thumbnail->hasImage() || shown.wait(10000));
    QVERIFY(!host.requestsTo(QStringLiteral("/portrait.png")).isEmpty());
    // As tall as its head and its list, which fits the window.
    QCOMPARE(launcher->height(), launcher->sizeHint().height());
}

// The page is told of the window's reduce-motion setting from the start and on every change.
void ContentViewCommandsTest::theBoardPageFollowsTheAppsReduceMotion() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // Deliberately the opposite of the window's setting. Were the bridge left as it was, finding
    // it false below would not show that the window had sent anything.
    w.bridge->setReduceMotion(true);
    ContentView &view = w.window();
    QVERIFY(!view.reduceMotion()->enabled());
    QVERIFY(!w.bridge->reducesMotion());
    view.reduceMotion()->setEnabled(true);
    // Read without waiting: the bridge must have the new value by the time setEnabled() returns.
    QVERIFY(w.bridge->reducesMotion());
    view.reduceMotion()->setEnabled(false);
    QVERIFY(!w.bridge->reducesMotion());
}

LIRN_CANVAS_PAGE_TEST_MAIN(ContentViewCommandsTest)

#include "tst_contentviewcommands.moc"
