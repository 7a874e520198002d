// The main window's content on real store files and real defaults: tabs and their restore at
// the next start, the board lifecycle with failing saves, the delete confirmation, the menu
// commands and the research launches. The canvas page is replaced by a recording runner here
// (tst_contentviewpage drives the real page).

#include "LayoutAudit.h"
#include "OutsideMarkup.h"
#include "WindowFixture.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/ListeningStore.h"
#include "canvas/RecordingJavaScriptRunner.h"
#include "canvas/WaitUntil.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/IDText.h"
#include "core/StateKeys.h"
#include "platform/desktop/ReduceMotion.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestImages.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/CardThumbnail.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/home/BrowseView.h"
#include "ui/nowplaying/ExpandedNowPlayingView.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/nowplaying/SymbolButton.h"
#include "ui/window/BoardTabButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/CommandPaletteView.h"
#include "ui/window/ContentViewWidgets.h"
#include "ui/window/ElidedLabel.h"
#include "ui/window/Motion.h"
#include "ui/window/StatusPill.h"
#include "ui/window/TabStrip.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// The smallest document with no cards. Saving it must leave a draft a draft.
const QString emptyDocument = QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]}");

// One music card of kind song. The title goes into the JSON as it stands, without escaping, so
// pass titles that have no quotes or backslashes.
QString documentWithSong(const QString &title) {
    return QStringLiteral(
               "{\"version\":\"reactflow-1\",\"nodes\":[{\"id\":\"n1\",\"type\":\"music\",\"data\":{"
               "\"title\":\"%1\",\"kind\":\"song\"}}],\"edges\":[]}")
        .arg(title);
}

// A document with content but no music card: enough to end a draft, not enough to name its board.
QString documentWithNote() {
    return QStringLiteral(
        "{\"version\":\"reactflow-1\",\"nodes\":[{\"id\":\"n1\",\"type\":\"note\",\"data\":{"
        "\"text\":\"hello\"}}],\"edges\":[]}");
}

// Closing a tab finishes later, after the board's state has been dealt with. Both conditions are
// needed: no switch may be running and no tab may still be on its way out. Call it after each
// close and before reading the tabs; false means the limit was reached.
bool waitForSwitches(ContentView &view) {
    return waitUntil([&] { return !view.tabs().isSwitchingBoards() && view.tabs().closingTabs().isEmpty(); },
                     10000);
}

/// The two window sizes a layout is checked at, as the column "size".
void addWindowSizes() {
    // The column must be added before any row, and a test using these rows fetches a QSize named
    // "size".
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024 by 700") << QSize(1024, 700);
    QTest::newRow("1280 by 800") << QSize(1280, 800);
}

/// Opens the board in the window at that size and shows the window; whether it came up.
bool showBoardAt(ContentView &view, const CanvasBoard &board, QSize size) {
    // The size is set before the window is shown, so the first layout is already the one under
    // test.
    view.resize(size);
    view.openBoard(board);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

} // namespace

// Each test builds its own WindowFixture, sets its fields and stored values, and only then asks
// for the window, which reads them as it starts. Boards, defaults and services are reached through
// the fixture, so a test can compare what the window shows with what the store holds. Tests that
// need to see the commands sent to the page call attachRecorder.
class TestContentView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void tabsOpenCloseReopenMoveAndComeBackAtTheNextStart();
    void reopenedTabComesBackWhereItStood_data();
    void reopenedTabComesBackWhereItStood();
    void newBoardButtonsMenuOffersOnlyWhatItCanDo_data();
    void newBoardButtonsMenuOffersOnlyWhatItCanDo();
    void firstStartOpensTheLastOrOldestBoard();
    void newBoardsAreDraftsUntilTheirFirstMusicCard();
    void draftNamesCompareInOneNormalForm_data();
    void draftNamesCompareInOneNormalForm();
    void untouchedDraftIsDiscardedOnClose();
    void renameIsSavedOrTheStoreKeepsTheOldName();
    void failedSavesStayShownUntilSaved();
    void aNewBoardThatCouldNotBeSavedIsShownAndKept_data();
    void aNewBoardThatCouldNotBeSavedIsShownAndKept();
    void deletionAsksFirst();
    void commandsActOnlyWhereTheyShould();
    void researchRequestsReachTheResearchService();
    void favouritesPayloadIsWhatThePageExpects();
    void theCanvasFollowsTheAppearance();
    void theBoardTakesTheKeyboardBackFromTheQuickSearch();
    void nowPlayingSitsWhereTheWindowPutsIt();
    void launcherShowsTheCanvasArtwork();
    void theDrawersPagesStandInOnePlace_data();
    void theDrawersPagesStandInOnePlace();
    void viewChangesMoveUnlessMotionIsReduced_data();
    void viewChangesMoveUnlessMotionIsReduced();
    void theBoardPageFollowsTheAppsReduceMotion();
    void outsideTextsShowAsTheyAre_data();
    void outsideTextsShowAsTheyAre();
    void statusPillsAreCapsules_data();
    void statusPillsAreCapsules();
    void aShortenedFailureKeepsItsReason_data();
    void aShortenedFailureKeepsItsReason();
    void aLongMessageTakesTwoLinesAndItsTooltipTheRest_data();
    void aLongMessageTakesTwoLinesAndItsTooltipTheRest();

private:
    // Given as the resource root in place of a folder with the real page. It is shared by all
    // tests of the class and is removed together with it.
    QTemporaryDir m_noPage;
    // Gives back a pointer that the class owns; it stays good until init runs before the next test
    // or data row.
    RecordingJavaScriptRunner *attachRecorder(WindowFixture &w);
    // The recorder is built on the widget below, so the two are made and dropped as a pair.
    std::unique_ptr<RecordingJavaScriptRunner> m_recorder;
    std::unique_ptr<QWidget> m_recorderView;
};

// Qt Test calls this before each test function and before each data row. The recorder goes before
// the widget it was given, so it never holds a pointer to a widget that is gone.
void TestContentView::init() {
    m_recorder.reset();
    m_recorderView.reset();
}

// Puts the recorder in the place of the page and marks the bridge ready, since no real page will
// report that. Commands sent to the page can then be read back as the JavaScript text that would
// have run.
RecordingJavaScriptRunner *TestContentView::attachRecorder(WindowFixture &w) {
    m_recorderView = std::make_unique<QWidget>();
    m_recorder = std::make_unique<RecordingJavaScriptRunner>(m_recorderView.get());
    w.bridge->attachRunner(m_recorder.get());
    w.bridge->setIsReady(true);
    return m_recorder.get();
}

// The number is an index into the three boards in their order of creation, one row for each place
// in the strip.
void TestContentView::reopenedTabComesBackWhereItStood_data() {
    QTest::addColumn<int>("closed");
    QTest::newRow("the first tab comes back first") << 0;
    QTest::newRow("a middle tab comes back between its neighbours") << 1;
    QTest::newRow("the last tab comes back last") << 2;
}

// Closes one of three tabs and reopens it: with 1 the row goes from Alpha, Beta, Gamma to Alpha,
// Gamma and back.
void TestContentView::reopenedTabComesBackWhereItStood() {
    QFETCH(int, closed);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const QList<CanvasBoard> boards{w.addBoard(QStringLiteral("Alpha")), w.addBoard(QStringLiteral("Beta")),
                                    w.addBoard(QStringLiteral("Gamma"))};
    ContentView &view = w.window();
    for (const CanvasBoard &board : boards)
        view.openBoard(board);
    // The full row serves twice: as the state before the close and as the state wanted after the
    // reopening.
    const QList<QUuid> row{boards.at(0).id, boards.at(1).id, boards.at(2).id};
    QCOMPARE(view.tabs().openBoardIDs(), row);
    view.tabs().close(boards.at(closed));
    QVERIFY(waitForSwitches(view));
    // Makes sure that the tab really left. Without this check a close that did nothing would pass
    // the comparison below.
    QCOMPARE(view.tabs().openBoardIDs().size(), 2);
    view.reopenClosedTab();
    QCOMPARE(view.tabs().openBoardIDs(), row);
    // Reopening also selects the board, whichever tab had been selected in between.
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(boards.at(closed).id));
}

// One long story over three starts of the window on the same store and defaults. Each part goes on
// from the tabs the part before it left, so a step added in the middle changes the expected rows
// after it.
void TestContentView::tabsOpenCloseReopenMoveAndComeBackAtTheNextStart() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // The order of creation matters: Alpha is the oldest, which makes it the board the first start
    // opens.
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard b = w.addBoard(QStringLiteral("Beta"));
    const CanvasBoard c = w.addBoard(QStringLiteral("Gamma"));
    ContentView &view = w.window();
    // The first start opens the oldest board behind Browse.
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{a.id});
    QVERIFY(view.isBrowseVisible());
    // The bridge is told separately what is on screen, so both of its flags are checked beside the
    // window's own state.
    QVERIFY(w.bridge->browseVisible());
    QVERIFY(!w.bridge->boardVisible());

    view.openBoard(b);
    view.openBoard(c);
    view.openBoard(b); // already open: selected, no second tab
    QCOMPARE(view.tabs().openBoardIDs(), (QList<QUuid>{a.id, b.id, c.id}));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(b.id));
    QVERIFY(view.isBoardShowing());
    QVERIFY(w.bridge->boardVisible());
    QVERIFY(!view.browsing());

    // The strip draws the tabs in order.
    TopTabBarView *bar = view.findChild<TopTabBarView *>();
    QVERIFY(bar);
    // The bar keeps its own list of tabs, which has to follow the window's list.
    QCOMPARE(bar->tabs().size(), 3);
    QCOMPARE(bar->tabs().at(2).title, QStringLiteral("Gamma"));

    // Closing the selected middle tab selects the one to its right.
    view.tabs().close(b);
    view.tabs().close(b); // a second request while the first runs is ignored
    QVERIFY(waitForSwitches(view));
    QCOMPARE(view.tabs().openBoardIDs(), (QList<QUuid>{a.id, c.id}));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(c.id));
    // Beta is listed once although its closing was asked for twice.
    QCOMPARE(view.tabs().recentlyClosed(), QList<QUuid>{b.id});

    // The second argument is the new index: Alpha, Gamma becomes Gamma, Alpha.
    view.tabs().move(c.id, 0);
    QCOMPARE(view.tabs().openBoardIDs(), (QList<QUuid>{c.id, a.id}));
    // The stored list is the ids joined with commas, in the order of the strip, and it is written
    // as soon as the tab has moved.
    QCOMPARE(w.defaults->string(windowkeys::openBoardIDs), idText(c.id) + QLatin1Char(',') + idText(a.id));

    view.reopenClosedTab();
    // Beta stood at index 1 when it was closed but comes back at index 2. It follows Alpha, its
    // old left neighbour, which the move has put last; going by the old index would have given
    // Gamma, Beta, Alpha.
    QCOMPARE(view.tabs().openBoardIDs(), (QList<QUuid>{c.id, a.id, b.id}));
    QVERIFY(view.tabs().recentlyClosed().isEmpty());
    view.reopenClosedTab(); // nothing left: nothing happens
    QCOMPARE(view.tabs().openBoardIDs().size(), 3);

    // The next start brings back the tabs in their order and the last board, behind Browse.
    view.openBoard(a);
    // A new window on the same store and defaults. From here on only the new reference is used.
    ContentView &again = w.reopen();
    QCOMPARE(again.tabs().openBoardIDs(), (QList<QUuid>{c.id, a.id, b.id}));
    QCOMPARE(again.tabs().selectedBoardID(), std::optional<QUuid>(a.id));
    // The last board is selected again, but the home covers it: a start never throws the user
    // straight onto a board.
    QVERIFY(again.isShowingHome());
    QVERIFY(again.browsing());

    // A tab of a board deleted meanwhile disappears from the stored list.
    w.storage->workspace().remove<CanvasBoard>(c.id);
    QVERIFY(w.storage->workspace().save().ok());
    ContentView &third = w.reopen();
    QCOMPARE(third.tabs().openBoardIDs(), (QList<QUuid>{a.id, b.id}));
    // The cleaned list is written back as well, so the missing id is not met again at a later
    // start.
    QCOMPARE(w.defaults->string(windowkeys::openBoardIDs), idText(a.id) + QLatin1Char(',') + idText(b.id));

    // Closing the last tabs leaves no selection and shows the home.
    third.openBoard(a);
    // The selected board is read anew for each close, because closing Alpha moves the selection to
    // Beta.
    third.tabs().close(*third.selectedBoard());
    QVERIFY(waitForSwitches(third));
    third.tabs().close(*third.selectedBoard());
    QVERIFY(waitForSwitches(third));
    QVERIFY(third.tabs().openBoardIDs().isEmpty());
    QVERIFY(!third.tabs().selectedBoardID());
    QVERIFY(third.isShowingHome());
    // Both keys are emptied with the last tab; a leftover id would name a board that is no longer
    // open.
    QCOMPARE(w.defaults->string(windowkeys::openBoardIDs), QString());
    QCOMPARE(w.defaults->string(windowkeys::lastBoardID), QString());
}

// The first two columns say what happens to Beta before the menu is opened, and the third whether
// it can be reopened afterwards. Beta is always the board concerned.
void TestContentView::newBoardButtonsMenuOffersOnlyWhatItCanDo_data() {
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("deleteClosed");
    QTest::addColumn<bool>("canReopen");
    QTest::newRow("with no board closed there is nothing to reopen") << false << false << false;
    QTest::newRow("a closed board can come back") << true << false << true;
    QTest::newRow("a closed board deleted since cannot come back") << true << true << false;
}

// The menu is made after the close and the deletion, so its enabled state has to come from what
// can be reopened at that moment.
void TestContentView::newBoardButtonsMenuOffersOnlyWhatItCanDo() {
    QFETCH(bool, close);
    QFETCH(bool, deleteClosed);
    QFETCH(bool, canReopen);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard kept = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard closed = w.addBoard(QStringLiteral("Beta"));
    ContentView &view = w.window();
    view.openBoard(kept);
    view.openBoard(closed);
    if (close) {
        view.tabs().close(closed);
        QVERIFY(waitForSwitches(view));
    }
    if (deleteClosed) {
        // Deleted in the store and not through the window, so the window's list of recently closed
        // boards is not told directly.
        w.storage->workspace().remove<CanvasBoard>(closed.id);
        QVERIFY(w.storage->workspace().save().ok());
        // The window's board list follows the store with a delay. Making the menu before that
        // would still find the board.
        QVERIFY(waitUntil([&] { return !view.saving().boardWithID(closed.id); }));
    }
    TabStrip *strip = view.findChild<TabStrip *>();
    QVERIFY(strip);
    // Made without a parent, so the pointer here is its owner and deletes it at the end of the
    // test.
    std::unique_ptr<QMenu> menu(strip->makeNewTabMenu(nullptr));
    const QList<QAction *> items = menu->actions();
    // Exactly two entries, whatever the state: an entry that cannot act is disabled and not left
    // out.
    QCOMPARE(items.size(), 2);
    // The same words and keys as the window's own items for the same work.
    QCOMPARE(items.at(0)->text(), QStringLiteral("New Board\tCtrl+T"));
    QCOMPARE(items.at(1)->text(), QStringLiteral("Reopen Closed Board\tCtrl+Shift+T"));
    QVERIFY(items.at(0)->isEnabled());
    QCOMPARE(items.at(1)->isEnabled(), canReopen);
    if (canReopen) {
        // Being enabled is not enough: the entry has to bring the right board back and select it.
        items.at(1)->trigger();
        QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(closed.id));
    }
}

// The stored last board wins over the oldest one, and only that board gets a tab.
void TestContentView::firstStartOpensTheLastOrOldestBoard() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.addBoard(QStringLiteral("Oldest"));
    const CanvasBoard last = w.addBoard(QStringLiteral("Last"));
    // Written before the window exists, because the choice is made while it starts.
    w.defaults->setValue(windowkeys::lastBoardID, idText(last.id));
    ContentView &view = w.window();
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{last.id});
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(last.id));
}

// A draft is a board with a key in the defaults that holds its placeholder name. The key's
// presence is what the checks follow: it stays through empty saves and goes with the first
// content, and while it is there the board may still be named automatically.
void TestContentView::newBoardsAreDraftsUntilTheirFirstMusicCard() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    // Posted through the command center, the way a menu item does it, so the window's subscription
    // is tested along with the creation.
    CommandCenter::defaultCenter().post(CommandCenter::newBoardName);
    QCOMPARE(view.saving().boards().size(), 1);
    const CanvasBoard board = view.saving().boards().first();
    QCOMPARE(board.name, QStringLiteral("Board 1"));
    QVERIFY(view.isBoardShowing());
    const QString key = statekeys::draft(board.id);
    QCOMPARE(w.defaults->string(key), QStringLiteral("Board 1"));
    // A draft is in the store from the start; only the key in the defaults sets it apart from
    // other boards.
    QVERIFY(w.storedBoard(board.id));

    // An empty document keeps the draft; an unedited report leaves the date alone.
    const QDateTime created = w.storedBoard(board.id)->updatedAt;
    // The last two arguments are the number of cards and whether the user edited the board. With
    // false the document is stored but the date stays, so merely opening a board does not make it
    // look recently changed.
    QVERIFY(view.saving().saveBoardSnapshot(board.id, emptyDocument, 0, false));
    QVERIFY(w.defaults->contains(key));
    QCOMPARE(w.storedBoard(board.id)->updatedAt, created);
    QCOMPARE(w.storedBoard(board.id)->tldrawSnapshotJSON, std::optional<QString>(emptyDocument));

    // The first music card names it, once.
    QVERIFY(
        view.saving().saveBoardSnapshot(board.id, documentWithSong(QStringLiteral("Night Ferry")), 1, true));
    QCOMPARE(w.storedBoard(board.id)->name, QStringLiteral("Night Ferry"));
    QVERIFY(!w.defaults->contains(key));
    QVERIFY(
        view.saving().saveBoardSnapshot(board.id, documentWithSong(QStringLiteral("Later Song")), 1, true));
    // The key went with the first card, so the name is now fixed and a later song does not replace
    // it.
    QCOMPARE(w.storedBoard(board.id)->name, QStringLiteral("Night Ferry"));

    // A note alone ends the draft but keeps the placeholder name.
    view.createBoard();
    const CanvasBoard second = view.saving().boards().last();
    // The number goes on to 2 although the first board is now called "Night Ferry" and the name
    // "Board 1" is free again.
    QCOMPARE(second.name, QStringLiteral("Board 2"));
    QVERIFY(view.saving().saveBoardSnapshot(second.id, documentWithNote(), 1, true));
    QCOMPARE(w.storedBoard(second.id)->name, QStringLiteral("Board 2"));
    QVERIFY(!w.defaults->contains(statekeys::draft(second.id)));

    // A board the list does not know is refused without a message.
    QVERIFY(!view.saving().saveBoardSnapshot(QUuid::createUuid(), emptyDocument, 0, true));
    // An unknown board must not be put on the list of boards waiting to be saved either, or each
    // retry would try it again.
    QVERIFY(view.saving().unsavedBoardIDs().isEmpty());

    // A research prompt names a draft.
    view.createBoard();
    const CanvasBoard third = view.saving().boards().last();
    // The spaces around the prompt and the run of spaces inside it are there on purpose: the name
    // has them removed or reduced to one, and gets a capital first letter.
    view.curateFromSearch(QStringLiteral("  late night   jazz from tokyo "));
    QCOMPARE(w.storedBoard(third.id)->name, QStringLiteral("Late night jazz from tokyo"));
    QVERIFY(!w.defaults->contains(statekeys::draft(third.id)));

    // A board another part of the application staged is written by the next snapshot save,
    // and the list learns of it.
    const CanvasBoard staged(QStringLiteral("Staged elsewhere"), QString(),
                             QStringLiteral("square.grid.2x2"));
    // Inserted but not saved, so at this point the board exists only in the workspace's memory.
    w.storage->workspace().insert(staged);
    QVERIFY(
        view.saving().saveBoardSnapshot(board.id, documentWithSong(QStringLiteral("Later Song")), 1, true));
    // Saving one board writes the whole workspace, and so the staged board as well.
    QVERIFY(w.storedBoard(staged.id));
    QVERIFY(std::any_of(view.saving().boards().cbegin(), view.saving().boards().cend(),
                        [&](const CanvasBoard &listed) { return listed.id == staged.id; }));
}

// There are two ways for a draft to get its name, and each has to compare the current name with
// the stored placeholder.
void TestContentView::draftNamesCompareInOneNormalForm_data() {
    QTest::addColumn<bool>("byPrompt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a research prompt names the draft") << true << QStringLiteral("Late night jazz");
    QTest::newRow("the first music card names the draft") << false << QStringLiteral("Night Ferry");
}

// "Café" can be written with one character, U+00E9, or as "e" followed by the accent U+0301. The
// two look alike but differ as strings, so a plain comparison would take the draft for one the
// user has renamed and leave its name alone.
void TestContentView::draftNamesCompareInOneNormalForm() {
    QFETCH(bool, byPrompt);
    QFETCH(QString, expected);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    view.createBoard();
    const CanvasBoard draft = view.saving().boards().last();
    // The board carries its placeholder precomposed, the stored draft name decomposed.
    QVERIFY(view.saving().renameBoard(draft.id, QStringLiteral("Caf\u00E9")));
    // Set after the rename, so that the key is sure to be there in the decomposed form when the
    // draft is named.
    w.defaults->setValue(statekeys::draft(draft.id), QStringLiteral("Cafe\u0301"));
    if (byPrompt)
        view.curateFromSearch(QStringLiteral("late night jazz"));
    else
        QVERIFY(view.saving().saveBoardSnapshot(draft.id, documentWithSong(QStringLiteral("Night Ferry")), 1,
                                                true));
    QCOMPARE(w.storedBoard(draft.id)->name, expected);
    QVERIFY(!w.defaults->contains(statekeys::draft(draft.id)));
}

// An untouched draft leaves nothing behind: closing its tab deletes the board from the store, and
// it is not offered for reopening, since there would be no board to come back.
void TestContentView::untouchedDraftIsDiscardedOnClose() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    view.createBoard();
    const CanvasBoard draft = view.saving().boards().last();
    view.tabs().close(draft);
    QVERIFY(waitForSwitches(view));
    QVERIFY(!w.storedBoard(draft.id));
    QVERIFY(view.tabs().recentlyClosed().isEmpty());

    // A renamed draft is no longer untouched: it closes normally and loses its draft key.
    view.createBoard();
    const CanvasBoard renamed = view.saving().boards().last();
    QVERIFY(view.saving().renameBoard(renamed.id, QStringLiteral("Keep me")));
    // The board is taken from the window again, because the copy made before the rename still has
    // the placeholder name.
    view.tabs().close(*view.selectedBoard());
    QVERIFY(waitForSwitches(view));
    QVERIFY(w.storedBoard(renamed.id));
    // Without the key the board is an ordinary one from now on, and a later close or first card
    // cannot discard or rename it.
    QVERIFY(!w.defaults->contains(statekeys::draft(renamed.id)));
    QCOMPARE(view.tabs().recentlyClosed(), QList<QUuid>{renamed.id});
}

// A rename counts only once it is in the store. If the save fails, the name in memory has to go
// back as well, or the next save of anything would quietly write it.
void TestContentView::renameIsSavedOrTheStoreKeepsTheOldName() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Before"));
    ContentView &view = w.window();
    view.openBoard(board);

    // The tab strip's rename field commits on Return and is saved at once.
    view.show();
    // The strip finds its tabs by the text form of the board's id, not by title, so the lookup
    // holds through the rename.
    BoardTabButton *tab = view.findChild<TopTabBarView *>()->tabStrip()->tab(idText(board.id));
    QVERIFY(tab);
    tab->startRename();
    QVERIFY(tab->renameField());
    // The spaces at both ends must be trimmed before the name is stored.
    tab->renameField()->setText(QStringLiteral("  After  "));
    QTest::keyClick(tab->renameField(), Qt::Key_Return);
    QCOMPARE(w.storedBoard(board.id)->name, QStringLiteral("After"));
    // Nothing is left of this name after trimming, so the rename is refused and the old name
    // stays.
    QVERIFY(!view.saving().renameBoard(board.id, QStringLiteral("   ")));

    // A locked store: the rename fails, says so, and the store keeps the old name even after
    // the next successful save.
    {
        // Holding the store's lock makes each save fail. The lock ends with this block, so
        // everything that has to see the failure must stay inside it.
        WorkspaceLock lock(w.storage->workspace().filePath());
        QVERIFY(lock.isLocked());
        QVERIFY(!view.saving().renameBoard(board.id, QStringLiteral("Lost")));
        QCOMPARE(w.musicError(), BoardSaving::saveFailureText());
    }
    // The window's own copy is back at the stored name after the failure.
    QCOMPARE(view.selectedBoard()->name, QStringLiteral("After"));
    // This save succeeds and writes the board as it is in memory; a "Lost" still kept there would
    // reach the store now.
    QVERIFY(view.saving().saveBoardSnapshot(board.id, emptyDocument, 0, true));
    QCOMPARE(w.storedBoard(board.id)->name, QStringLiteral("After"));
}

// A failed save keeps the document in memory, shows the message and holds the tab open until the
// document has been written. The first half ends with a retry by request, the second with one that
// happens by itself.
void TestContentView::failedSavesStayShownUntilSaved() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    view.openBoard(board);
    const QString document = documentWithSong(QStringLiteral("Kept"));
    {
        WorkspaceLock lock(w.storage->workspace().filePath());
        QVERIFY(lock.isLocked());
        // False tells the caller that the document is not stored yet, not that it is lost.
        QVERIFY(!view.saving().saveBoardSnapshot(board.id, document, 1, true));
        QVERIFY(view.statusTexts().contains(BoardSaving::saveFailureText()));
        // Closing the tab says it again and keeps the tab.
        view.closeSelectedTab();
        // The close has to run to its end before the tab can be said to have stayed; checked
        // earlier, the tab would be there in any case.
        QVERIFY(waitForSwitches(view));
        QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{board.id});
        QVERIFY(view.statusTexts().contains(BoardSaving::saveFailureText()));
        // The document waits in memory for the next try.
        QCOMPARE(view.selectedBoard()->tldrawSnapshotJSON, std::optional<QString>(document));
        // The lock is still held, so a retry fails too and must not clear the message or drop the
        // document.
        QVERIFY(!view.saving().retryUnsavedBoards());
    }
    // Shows that nothing reached the file while it was locked, so the document found after the
    // retry can only come from memory.
    QVERIFY(!w.storedBoard(board.id)->tldrawSnapshotJSON);
    QVERIFY(view.saving().retryUnsavedBoards());
    QCOMPARE(w.storedBoard(board.id)->tldrawSnapshotJSON, std::optional<QString>(document));
    // The message goes with the successful write and needs no dismissal by the user.
    QVERIFY(!view.statusTexts().contains(BoardSaving::saveFailureText()));

    // The next failure (a full disk, say) is not left to the user: without Try Again or another
    // edit, the newest document is written once the store takes writes again and things are
    // quiet, and only then the failure goes.
    const QString later = documentWithSong(QStringLiteral("Written later"));
    {
        WorkspaceLock lock(w.storage->workspace().filePath());
        QVERIFY(lock.isLocked());
        QVERIFY(!view.saving().saveBoardSnapshot(board.id, later, 1, true));
    }
    QVERIFY(view.statusTexts().contains(BoardSaving::saveFailureText()));
    // The long limit leaves room for the window to find its own moment to write. The test does
    // nothing here except let the event loop run.
    QVERIFY(waitUntil([&] { return w.storedBoard(board.id)->tldrawSnapshotJSON == later; }, 30000));
    QVERIFY(view.saving().unsavedBoardIDs().isEmpty());
    QVERIFY(!view.statusTexts().contains(BoardSaving::saveFailureText()));
}

// A plain new board and one made for an item are created by different calls, and both have to
// treat a failed first save alike.
void TestContentView::aNewBoardThatCouldNotBeSavedIsShownAndKept_data() {
    QTest::addColumn<bool>("forItem");
    QTest::newRow("a new draft board") << false;
    QTest::newRow("a new board made for an item") << true;
}

// Here the first save of all fails, so the store does not know the board yet. It must still get a
// tab and wait among the unsaved boards, or the user's new board would vanish without a word.
void TestContentView::aNewBoardThatCouldNotBeSavedIsShownAndKept() {
    QFETCH(bool, forItem);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    MusicItemSummary item;
    item.id = QStringLiteral("album-1");
    item.kind = CanvasNodeKind::album;
    item.title = QStringLiteral("Harbour Lights");
    item.subtitle = QStringLiteral("The Quays");
    QUuid id;
    {
        WorkspaceLock lock(w.storage->workspace().filePath());
        QVERIFY(lock.isLocked());
        if (forItem)
            view.createBoardWithItem(item, false);
        else
            view.createBoard();
        // The board is in the window's list in spite of the failed save, which is also how the
        // test learns its id.
        QCOMPARE(view.saving().boards().size(), 1);
        id = view.saving().boards().first().id;
        // The board is on its tab but not in the store: that is said, and it waits to be saved.
        QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{id});
        QVERIFY(view.statusTexts().contains(BoardSaving::saveFailureText()));
        QCOMPARE(view.saving().unsavedBoardIDs(), QSet<QUuid>{id});
    }
    // Checked after the lock is gone: releasing it does not write anything by itself.
    QVERIFY(!w.storedBoard(id));
    // Try Again (or the quiet retry, or the quit path) writes it.
    QVERIFY(view.saving().retryUnsavedBoards());
    // The retry has to insert the board, not just update it, as no earlier version is in the
    // store.
    QVERIFY(w.storedBoard(id));
    QVERIFY(!view.statusTexts().contains(BoardSaving::saveFailureText()));
}

// Runs the question three times: answered with Cancel, with the Return key and with the delete
// button. Only the last may remove the board, its tab and its listening history.
void TestContentView::deletionAsksFirst() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard keep = w.addBoard(QStringLiteral("Keep"));
    const CanvasBoard doomed = w.addBoard(QStringLiteral("Doomed"));
    // Works on the same defaults as the window, so it sees what the deletion does to the stored
    // history.
    ListeningStore listening(*w.defaults);
    // Without an entry to begin with, the check for an empty history at the end would prove
    // nothing.
    listening.setHistory(doomed.id, QJsonObject{{QStringLiteral("heard"), QJsonArray{QStringLiteral("s1")}}});
    ContentView &view = w.window();
    view.openBoard(keep);
    view.openBoard(doomed);

    // Looks the box up anew at each call, so it gives null once the closed box is gone.
    auto alert = [&] { return view.findChild<QMessageBox *>(QStringLiteral("deleteBoardAlert")); };
    // Clicks the button with exactly this label. It needs an open box, so check or request one
    // before calling it.
    auto press = [&](const QString &text) {
        for (QAbstractButton *button : alert()->buttons())
            if (button->text() == text)
                button->click();
    };
    view.requestDeletion(doomed);
    QVERIFY(alert());
    QVERIFY(alert()->text().contains(QStringLiteral("This will permanently delete “Doomed” and its cards.")));
    press(QStringLiteral("Cancel"));
    QVERIFY(!view.pendingDeletion());
    QVERIFY(w.storedBoard(doomed.id));

    // Return answers with the default button, which must not be the one that cannot be undone.
    QTRY_VERIFY(!alert());
    view.requestDeletion(doomed);
    // Becomes null by itself if the box is deleted while the test still holds it.
    QPointer<QMessageBox> asking = alert();
    QVERIFY(asking);
    // A key press goes to the widget with the focus, and that is settled only when the box is the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(asking));
    // Sent to the focused widget as a real key press would be; the box itself is the fallback when
    // nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : asking.data(),
                    Qt::Key_Return);
    QVERIFY(!view.pendingDeletion());
    QVERIFY(w.storedBoard(doomed.id));

    view.requestDeletion(doomed);
    // The deletion is complete when the click returns: the checks below do not wait.
    press(QStringLiteral("Delete Board"));
    QVERIFY(!view.pendingDeletion());
    QVERIFY(!w.storedBoard(doomed.id));
    // The board's tab goes with it, and the neighbour that is left becomes the selected one.
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{keep.id});
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(keep.id));
    QVERIFY(listening.history(doomed.id).isEmpty());
}

// The same command can act, act differently or do nothing, depending on what is on screen. The
// test goes from Browse over the boards home to the board, and its steps depend on the place the
// step before them reached.
void TestContentView::commandsActOnlyWhereTheyShould() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    RecordingJavaScriptRunner *page = attachRecorder(w);
    CommandCenter &center = CommandCenter::defaultCenter();

    // Browse shows: page commands do nothing, Find and Quick Search ask Browse for its field.
    page->take();
    for (const QString &name : {CommandCenter::addNoteName, CommandCenter::zoomFitName,
                                CommandCenter::zoomInName, CommandCenter::openListeningName,
                                CommandCenter::toggleRightDrawerName, CommandCenter::closeTabName})
        center.post(name);
    QVERIFY(page->take().isEmpty());
    // Close Tab was among the commands posted, and the board behind Browse still has its tab.
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{board.id});
    // The flag is flipped by each request for the field, so its value means nothing by itself.
    // What counts is that it changed; two requests bring it back to where it was.
    const bool search = view.browseSearch();
    center.post(CommandCenter::boardSearchName);
    QCOMPARE(view.browseSearch(), !search);
    center.post(CommandCenter::commandPaletteName);
    QCOMPARE(view.browseSearch(), search);
    // Browse has a search field of its own, so the palette must not open on top of it.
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
    // Three commands in a row, to check both the script for each and that they arrive in the order
    // they were posted.
    center.post(CommandCenter::addNoteName);
    center.post(CommandCenter::addZoneName);
    center.post(CommandCenter::zoomOutName);
    QCOMPARE(page->take(), (QStringList{QStringLiteral("window.lirnBridge?.addNote()"),
                                        QStringLiteral("window.lirnBridge?.addFrame()"),
                                        QStringLiteral("window.lirnBridge?.zoomOut()")}));
    view.openRightDrawer(RightPanelTab::settings);
    // With settings showing, the command first switches to the research panel; only the next one
    // closes the drawer.
    center.post(CommandCenter::toggleRightDrawerName);
    QVERIFY(view.showRightDrawer());
    QCOMPARE(view.rightDrawerTab(), RightPanelTab::ai);
    // Looked for with contains, since opening the panel may send the page other scripts too.
    QVERIFY(page->take().contains(QStringLiteral("window.lirnBridge?.dismissResearch?.()")));
    center.post(CommandCenter::toggleRightDrawerName);
    QVERIFY(!view.showRightDrawer());
    center.post(CommandCenter::commandPaletteName);
    QVERIFY(view.showCommandPalette());
    // The palette is keyboard first: Escape closes it, and the window's flag follows.
    auto *palette = view.findChild<CommandPaletteView *>();
    QVERIFY(palette);
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    // The window's flag may change a little after the key press, so this waits for it.
    QVERIFY(waitUntil([&] { return !view.showCommandPalette(); }));
    center.post(CommandCenter::commandPaletteName);
    QVERIFY(view.showCommandPalette());
    // The command opens something on the page, which the palette would cover, so the palette has
    // to close first.
    center.post(CommandCenter::openListeningName);
    QVERIFY(!view.showCommandPalette());
    QCOMPARE(page->take().last(), QStringLiteral("window.lirnBridge?.openListening()"));

    // Ctrl+W closes the tab; Shift+Ctrl+T brings it back; Ctrl+T makes a new board.
    center.post(CommandCenter::closeTabName);
    QVERIFY(waitForSwitches(view));
    QVERIFY(view.tabs().openBoardIDs().isEmpty());
    center.post(CommandCenter::reopenTabName);
    // The board was the only tab, so the reopening works from an empty strip as well.
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{board.id});
    // Goes back to Browse first, to show that a new board also uncovers the canvas and does not
    // open behind Browse.
    center.post(CommandCenter::browseName);
    center.post(CommandCenter::newBoardName);
    QVERIFY(view.isBoardShowing());
    QCOMPARE(view.tabs().openBoardIDs().size(), 2);
}

// Checks how cards and prompts become research jobs: which name goes into the message, which cards
// the job belongs to, and which requests are dropped without a job.
void TestContentView::researchRequestsReachTheResearchService() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    QList<ResearchJob> registered;
    // A job leaves the active list soon after it was added, so the test collects the newest one at
    // the moment of the change; afterwards the list would be empty.
    connect(w.research.get(), &OmbrelResearchService::activeJobsChanged, this, [&] {
        if (!w.research->activeJobs().isEmpty())
            registered.append(w.research->activeJobs().last());
    });
    WebCanvasCard song{QStringLiteral("s1"), QString(), QStringLiteral("song"), QStringLiteral("Tides"),
                       QStringLiteral("The Lanterns")};
    WebCanvasCard artist{QStringLiteral("a1"), QString(), QStringLiteral("artist"), QStringLiteral("Nina"),
                         QStringLiteral("ignored")};
    // Only the first card is used. A song is researched by its artist, which is the subtitle,
    // hence "The Lanterns" and not "Tides".
    view.requestAIAction(ResearchAction::influences, {song, artist}, std::nullopt, std::nullopt);
    QCOMPARE(registered.size(), 1);
    QCOMPARE(registered.last().message, QStringLiteral("Researching The Lanterns…"));
    // The job names the song's card alone, although the artist was passed as well.
    QCOMPARE(registered.last().nodeIDs, QStringList{QStringLiteral("s1")});
    // For an artist card the name is the title, and its subtitle must not appear in the message.
    view.requestAIAction(ResearchAction::influences, {artist}, std::nullopt, std::nullopt);
    QCOMPARE(registered.last().message, QStringLiteral("Researching Nina…"));
    // A bridge uses both cards by their titles, in the order given, and keeps the id of the edge
    // it belongs to.
    view.requestAIAction(ResearchAction::bridge, {song, artist}, QStringLiteral("e1"), std::nullopt);
    QCOMPARE(registered.last().message, QStringLiteral("Researching bridge Tides → Nina…"));
    QCOMPARE(registered.last().edgeID, std::optional<QString>(QStringLiteral("e1")));
    // The requests that follow must leave this number unchanged, which is easier to trust than
    // looking for the absence of a message.
    const qsizetype before = registered.size();
    // A bridge has two ends, so one card is not enough.
    view.requestAIAction(ResearchAction::bridge, {song}, std::nullopt, std::nullopt);
    // Words that are no action stop at the bridge; an action without the cards it needs stops here.
    view.requestAIAction(ResearchAction::attachCluster, {}, std::nullopt, std::nullopt);
    // The title is only spaces and the subtitle is empty, so there is no name to research.
    WebCanvasCard blank{QStringLiteral("b1"), QString(), QStringLiteral("song"), QStringLiteral("  "),
                        QString()};
    view.requestAIAction(ResearchAction::influences, {blank}, std::nullopt, std::nullopt);
    view.curateFromSearch(QStringLiteral("   "));
    QCOMPARE(registered.size(), before);
    // The prompt has 49 characters and the message shows the first 38. The cut falls right after
    // the space behind "or", and that space is kept before the closing quote.
    view.curateFromSearch(QStringLiteral("a prompt of fifty characters, give or take a few!"));
    QCOMPARE(registered.last().message, QStringLiteral("Curating “a prompt of fifty characters, give or ”…"));
    // Each job exists once, in the service; with no board on screen its flow ends without a word.
    QVERIFY(w.research->activeJobs().isEmpty());
    QCOMPARE(w.research->lastError(), std::optional<QString>());
    // An error of the service shows as a status text, and dismissing it clears the error in the
    // service too, so it cannot come back with the next update.
    w.research->setLastError(QStringLiteral("The research failed."));
    QVERIFY(view.statusTexts().contains(QStringLiteral("The research failed.")));
    view.dismissErrorPill();
    QVERIFY(!w.research->lastError());

    // An empty scene prompt opens the research drawer instead.
    view.promptAIPopulate(QString());
    QVERIFY(view.showRightDrawer());
    QCOMPARE(view.rightDrawerTab(), RightPanelTab::ai);
    // Showing a preview needs the room on the board, so it closes the drawer.
    view.researchPreview();
    QVERIFY(!view.showRightDrawer());
}

void TestContentView::favouritesPayloadIsWhatThePageExpects() {
    // The payload of the favourites, with the artwork and optional keys as the page expects.
    MusicItemSummary withArt;
    withArt.id = QStringLiteral("1");
    withArt.title = QStringLiteral("One");
    // Set, but to an empty string: that is a known answer, "no artwork", and differs from a value
    // that was never set.
    withArt.artworkURLString = QString();
    withArt.releaseYear = 1999;
    MusicItemSummary without;
    without.id = QStringLiteral("2");
    // Not a kind of music, so the payload must fall back to "song".
    without.kind = CanvasNodeKind::note;
    without.title = QStringLiteral("Two");
    const QJsonObject payload = ContentView::favoritesGeneration({withArt, without});
    QCOMPARE(payload.value(QStringLiteral("mode")).toString(), QStringLiteral("curateBoard"));
    const QJsonArray items = payload.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).toObject().value(QStringLiteral("artworkUrl")).toString(), QString());
    QCOMPARE(items.at(0).toObject().value(QStringLiteral("releaseYear")).toInt(), 1999);
    // With no artwork value set, the address is made from the item's id, here "2".
    QCOMPARE(items.at(1).toObject().value(QStringLiteral("artworkUrl")).toString(),
             QStringLiteral("lirn-art://item/2"));
    QCOMPARE(items.at(1).toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("song"));
    // A value that is not set leaves its key out altogether; a 0 or an empty text in its place
    // would read as real data.
    QVERIFY(!items.at(1).toObject().contains(QStringLiteral("releaseYear")));
    QVERIFY(!items.at(1).toObject().contains(QStringLiteral("albumTitle")));
}

void TestContentView::theCanvasFollowsTheAppearance() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    // Set before the window is made, so the canvas has to start dark and not merely turn dark
    // later.
    w.defaults->setValue(windowkeys::appearance, QStringLiteral("Dark"));
    ContentView &view = w.window();
    view.openBoard(board);
    QVERIFY(view.canvasView());
    QVERIFY(view.canvasView()->isDarkAppearance());
    w.defaults->setValue(windowkeys::appearance, QStringLiteral("Light"));
    // A change in the defaults reaches the canvas through the event loop, so the new appearance is
    // waited for.
    QVERIFY(waitUntil([&] { return !view.canvasView()->isDarkAppearance(); }));
}

// The quick search, closed with the keyboard in it, gives it back to the board it covered, not
// to the top bar's first button.
void TestContentView::theBoardTakesTheKeyboardBackFromTheQuickSearch() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    // The window has to be shown and active first, since without that no widget gets the keyboard
    // focus.
    view.resize(1024, 700);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.openBoard(board);
    QVERIFY(view.canvasView() && view.canvasView()->isVisible());
    view.setShowCommandPalette(true);
    auto *palette = view.findChild<CommandPaletteView *>();
    QVERIFY(palette);
    // Makes sure that the palette really has the focus. Otherwise there would be nothing to give
    // back and the test would pass for the wrong reason.
    QVERIFY(waitUntil([&] { return palette->field()->hasFocus(); }));
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    // Waits for the flag and for the widget: the palette can still be visible for a moment after
    // the window counts it as closed.
    QVERIFY(waitUntil([&] { return !view.showCommandPalette() && !palette->isVisible(); }));
    QWidget *focused = QApplication::focusWidget();
    // The focus may sit on a widget inside the canvas view, so a descendant counts as well. With
    // no focus at all the check fails and the message says "none".
    QVERIFY2(focused == view.canvasView() || view.canvasView()->isAncestorOf(focused),
             qPrintable(focused ? focused->metaObject()->className() + (u' ' + focused->objectName())
                                : u"none"_qs));
}

// Covers the dock at the bottom, the expanded player over the window, and a play request that
// comes from the page.
void TestContentView::nowPlayingSitsWhereTheWindowPutsIt() {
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
    // The dock's height is fixed; the rest of the window's layout builds on it.
    QCOMPARE(dock->height(), 72);
    QVERIFY(!player->isVisible());

    // The expanded player covers the whole window and closes with Escape.
    w.music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    QTest::mouseClick(dock->expandButton(), Qt::LeftButton);
    QVERIFY(view.showExpandedPlayer());
    QVERIFY(player->isVisible());
    // The player is a child of the window, so equal rectangles mean that it covers everything, the
    // dock included.
    QCOMPARE(player->geometry(), view.rect());
    QTest::keyClick(player, Qt::Key_Escape);
    QVERIFY(!view.showExpandedPlayer());
    // The flag is already false, while the widget hides only when its transition is over.
    QVERIFY(waitUntil([&] { return !player->isVisible(); }));

    // A card played on the page reaches the music service, which asks for Apple Music first.
    WebCanvasCard card;
    card.shapeID = QStringLiteral("n1");
    card.kind = QStringLiteral("song");
    card.title = QStringLiteral("Harbour Lights");
    // Called directly, as the bridge does when the page reports a card being played.
    w.bridge->onPlayItem(card);
    // The answer comes later, from the music service, and shows up as its error text.
    QVERIFY(waitUntil([&] { return !w.musicError().isEmpty(); }, 10000));
    QCOMPARE(w.musicError(), QStringLiteral("Authorize Apple Music in Settings (Ctrl+,) to play tracks."));
    // The card is remembered as the source even though nothing could be played.
    QCOMPARE(w.music->playback()->sourceShapeID(), std::optional<QString>(QStringLiteral("n1")));
}

// Follows an artwork address all the way: the card's lirn-art address gives the id, the fixture's
// lookup turns the id into a web address, and the local server delivers the picture to the
// launcher's thumbnail.
void TestContentView::launcherShowsTheCanvasArtwork() {
    // The image host the canvas's artwork comes from.
    const QByteArray png = test::pngBytes(QSize(64, 64), QColor(200, 80, 40));
    // Declared before the fixture, so it is destroyed after it. The artwork lookup keeps a
    // reference to it and may be called as long as the window lives.
    test::LoopbackHttpServer host;
    QVERIFY(host.isListening());
    host.respond("GET", QStringLiteral("/portrait.png"), test::CannedResponse::bytes(png, "image/png"));
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // Knows the one id "a1"; for others it says that there is no artwork. It must be set before
    // the window is made.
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
    // Stands for a selection on the page. It is made before the drawer opens, so the launcher
    // finds the card when it is built.
    w.bridge->setSelectedCards({artist});
    view.openRightDrawer(RightPanelTab::ai);
    auto *launcher = view.findChild<AIStudioPanel *>();
    QVERIFY(launcher);
    // The window hands the launcher the canvas's own artwork handler.
    auto *thumbnail = launcher->findChild<CardThumbnail *>();
    QVERIFY(thumbnail);
    // The spy exists before the state is checked, so a picture that is already there and one that
    // arrives during the wait both count.
    QSignalSpy shown(thumbnail, &CardThumbnail::imageShown);
    QVERIFY(thumbnail->hasImage() || shown.wait(10000));
    // Shows that the picture was fetched from the server and is not a placeholder drawn in its
    // place.
    QVERIFY(!host.requestsTo(QStringLiteral("/portrait.png")).isEmpty());
    // As tall as its head and its list, which fits the window.
    QCOMPARE(launcher->height(), launcher->sizeHint().height());
}

void TestContentView::theDrawersPagesStandInOnePlace_data() {
    addWindowSizes();
}

// Switching the drawer between its settings and research pages leaves it where it stands: the
// two pages share their top and their trailing edge in the window.
void TestContentView::theDrawersPagesStandInOnePlace() {
    QFETCH(QSize, size);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // Has to be set before the window is asked for, so that the settings page is built with its AI
    // part.
    w.withAISettings = true;
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, size));
    // Two pages can have different parents, so their positions compare only after both are mapped
    // to the window.
    const auto placed = [&view](QWidget *page) {
        return QRect(page->mapTo(&view, QPoint(0, 0)), page->size());
    };
    view.openRightDrawer(RightPanelTab::settings);
    auto *settings = view.findChild<SettingsPanel *>();
    QVERIFY(settings);
    // Kept as a rectangle, not read later from the widget, since the page may move or go when the
    // drawer switches.
    const QRect settingsAt = placed(settings);
    view.openRightDrawer(RightPanelTab::ai);
    auto *launcher = view.findChild<AIStudioPanel *>();
    QVERIFY(launcher);
    const QRect launcherAt = placed(launcher);
    // Height and left edge are left out on purpose: the pages may differ in size, but the top
    // right corner must stay.
    QCOMPARE(launcherAt.top(), settingsAt.top());
    QCOMPARE(launcherAt.right(), settingsAt.right());
}

// The page is told of the window's reduce-motion setting from the start and on every change.
void TestContentView::theBoardPageFollowsTheAppsReduceMotion() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // The opposite of the window's setting, put there before the window exists. Only a window that
    // reports its own value at the start can turn it back to false.
    w.bridge->setReduceMotion(true);
    ContentView &view = w.window();
    QVERIFY(!view.reduceMotion()->enabled());
    QVERIFY(!w.bridge->reducesMotion());
    view.reduceMotion()->setEnabled(true);
    QVERIFY(w.bridge->reducesMotion());
    view.reduceMotion()->setEnabled(false);
    QVERIFY(!w.bridge->reducesMotion());
}

// Each change below runs under both settings, so a view that ignores the setting fails one of the
// two rows.
void TestContentView::viewChangesMoveUnlessMotionIsReduced_data() {
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion allowed: each change animates to its end") << false;
    QTest::newRow("motion reduced: each change is final at once") << true;
}

// Goes through each kind of view change the window has: covering and uncovering the board, the
// player, the drawer and the status pills. The helper must be called right after a change, before
// the event loop runs, or an animation may already have moved on.
void TestContentView::viewChangesMoveUnlessMotionIsReduced() {
    QFETCH(bool, reduced);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Overrides whatever the desktop says, so the result does not depend on the machine.
    view.reduceMotion()->setEnabled(reduced);
    // Moving right after the change only while motion is allowed; in the end as asked, drawn
    // without the transition's effect.
    auto settles = [&](QWidget *widget, bool shown) {
        // The two values must differ. Equal means either motion allowed with nothing moving, or
        // motion reduced with something still moving.
        if (Transition::isRunning(widget) == reduced)
            return false;
        // The wait comes first, because visibility and effect are only final after the transition.
        // An effect left behind would keep changing how the widget is drawn.
        return waitUntil([&] { return !Transition::isRunning(widget); }) && widget->isVisible() == shown &&
               !widget->graphicsEffect();
    };
    auto *tabBar = view.findChild<TopTabBarView *>();
    auto *browse = view.findChild<BrowseView *>(QStringLiteral("browse"));
    auto *home = view.findChild<BoardsHomeView *>();
    auto *dock = view.findChild<NowPlayingDockView *>();
    auto *player = view.findChild<ExpandedNowPlayingView *>();
    QVERIFY(tabBar && browse && home && dock && player);

    // Opening a board uncovers it; the tab bar's home button covers it again.
    view.openBoard(board);
    QVERIFY(settles(browse, false));
    // Emits the bar's signal itself, so the test does not depend on where the button is.
    emit tabBar->homeRequested();
    QVERIFY(settles(home, true));
    view.openBoard(board);
    QVERIFY(settles(home, false));

    // The dock opens the expanded player; Escape closes it.
    w.music->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    QTest::mouseClick(dock->expandButton(), Qt::LeftButton);
    QVERIFY(settles(player, true));
    QTest::keyClick(player, Qt::Key_Escape);
    QVERIFY(settles(player, false));

    // The research drawer from the tab bar; a closed panel goes once it has faded.
    emit tabBar->researchDrawerToggled();
    // The panel is deleted after it has closed, so it is held by a pointer that turns null with
    // it; a plain one would be left dangling.
    QPointer<AIStudioPanel> launcher = view.findChild<AIStudioPanel *>();
    QVERIFY(launcher && settles(launcher, true));
    emit tabBar->researchDrawerToggled();
    QVERIFY(!view.showRightDrawer());
    // The panel must still exist here in both rows; its deletion is only waited for on the next
    // line.
    QVERIFY(Transition::isRunning(launcher) != reduced);
    QVERIFY(waitUntil([&] { return launcher.isNull(); }));

    // A status pill comes and goes.
    w.music->setLastError(QStringLiteral("No next track in queue."));
    StatusPill *pill = nullptr;
    // The window can hold several pills, so the one with this text is picked.
    for (StatusPill *candidate : view.findChildren<StatusPill *>())
        if (candidate->text() == QStringLiteral("No next track in queue."))
            pill = candidate;
    QVERIFY(pill && settles(pill, true));
    view.dismissErrorPill();
    // The text is gone from the window's list at once, while the pill itself may still be fading
    // out.
    QVERIFY(view.statusTexts().isEmpty());
    QVERIFY(settles(pill, false));
}

void TestContentView::outsideTextsShowAsTheyAre_data() {
    // The rows are texts with markup in them. The folder lets them refer to something on disk.
    test::addMarkupRows(m_noPage);
}

// Qt widgets treat a text that looks like HTML as rich text unless told otherwise. Names and
// errors come from outside, so the tab, its tooltip, the pill and the delete question must each
// show the characters as they are.
void TestContentView::outsideTextsShowAsTheyAre() {
    QFETCH(QString, text);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    // A board named after a card title, and an error text from a service.
    const CanvasBoard board = w.addBoard(text);
    ContentView &view = w.window();
    view.openBoard(board);
    w.music->setLastError(text);

    BoardTabButton *tab = nullptr;
    // Found by the accessible name, which has to be the full name even when the visible title is
    // shortened.
    for (BoardTabButton *candidate : view.findChildren<BoardTabButton *>())
        if (candidate->accessibleName() == text)
            tab = candidate;
    QVERIFY(tab);
    // Compares what a reader of the tooltip would see, because the stored string may be escaped to
    // get there.
    QCOMPARE(test::shownToolTip(tab->toolTip()), text);

    StatusPill *pill = nullptr;
    for (StatusPill *candidate : view.findChildren<StatusPill *>())
        if (candidate->text() == text)
            pill = candidate;
    QVERIFY(pill);
    int stating = 0;
    for (QLabel *label : pill->findChildren<QLabel *>()) {
        // A text too long for its room is shortened there: the label still states it.
        const auto *elided = qobject_cast<ElidedLabel *>(label);
        // An elided label is compared by its full text, since its visible text may have been cut
        // and would then be missed.
        if ((elided ? elided->fullText() : label->text()) != text)
            continue;
        ++stating;
        test::verifyShownLiterally(label);
    }
    // Exactly one: with none, the loop above would have checked nothing and still passed.
    QCOMPARE(stating, 1);

    view.requestDeletion(board);
    auto *alert = view.findChild<QMessageBox *>(QStringLiteral("deleteBoardAlert"));
    QVERIFY(alert);
    int naming = 0;
    for (QLabel *label : alert->findChildren<QLabel *>()) {
        // The board's name is only part of the question, so the label is found by what it
        // contains.
        if (!label->text().contains(text))
            continue;
        ++naming;
        test::verifyShownLiterally(label);
    }
    QCOMPARE(naming, 1);
}

void TestContentView::aShortenedFailureKeepsItsReason_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    const QString longTitle = QStringLiteral(
        "Glasshouse of the Very Long Title That Never Seems to End, Part Two (Extended Orchestral Reprise)");
    // Two sizes with two titles each make four rows. The long title forces shortening, while the
    // short one has room to be shown whole.
    for (const QSize size : {QSize(1024, 700), QSize(1280, 800)}) {
        QTest::addRow("a long title, %d by %d", size.width(), size.height()) << size << longTitle;
        QTest::addRow("a short title, %d by %d", size.width(), size.height())
            << size << QStringLiteral("Café");
    }
}

// A failure too long for its pill's two lines is shortened in what failed, never in why: cut at
// the end, a long title left no room for the reason.
void TestContentView::aShortenedFailureKeepsItsReason() {
    QFETCH(QSize, size);
    QFETCH(QString, title);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, size));
    const QString reason = QStringLiteral("Apple Music is not available right now. Try again later.");
    // The same function that builds the message for a real failure, so the place where title and
    // reason meet is the one the label has to find.
    const QString message = MusicPlayback::playFailureText(title, reason);
    w.music->setLastError(message);
    ElidedLabel *label = nullptr;
    QVERIFY(waitUntil([&] {
        // The pill may appear a little later, and only a visible one with the error mark counts.
        for (StatusPill *pill : view.findChildren<StatusPill *>())
            if (pill->isVisible() && pill->mark() == StatusPill::Mark::error)
                label = pill->findChild<ElidedLabel *>();
        return label != nullptr;
    }));
    // Lets pending layout work run first, because the label's text depends on the width it ends up
    // with.
    QCoreApplication::sendPostedEvents();
    const QString shown = label->text();
    // The label breaks its lines itself, so one newline at most means two lines at most.
    QVERIFY2(shown.count(u'\n') <= 1, qPrintable(shown));
    // The line may break anywhere, so the newline is turned back into a space before comparing.
    // The end must be the complete reason, and the next check makes sure that the beginning is
    // kept too.
    QVERIFY2(QString(shown).replace(u'\n', u' ').endsWith(QStringLiteral(": ") + reason), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("Couldn't play ")), qPrintable(shown));
    // Shortened or whole, the whole text stays at hand.
    const bool whole = QString(shown).replace(u'\n', u' ') == message;
    // A tooltip appears only when something was cut; one that repeats a fully visible text would
    // be noise.
    QCOMPARE(label->toolTip(), whole ? QString() : message);
}

void TestContentView::statusPillsAreCapsules_data() {
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<int>("mark");
    // Two appearances with three marks each give six rows. The mark is passed as an int and cast
    // back in the test.
    for (const char *appearance : {"Light", "Dark"}) {
        const QString chosen = QString::fromLatin1(appearance);
        QTest::addRow("%s, research under way", appearance) << chosen << int(StatusPill::Mark::working);
        QTest::addRow("%s, an error", appearance) << chosen << int(StatusPill::Mark::error);
        QTest::addRow("%s, a status", appearance) << chosen << int(StatusPill::Mark::status);
    }
}

// A pill lies over the board as a capsule of the panel colour with a line inside its edge, its
// rounded ends showing the board, and a short text on one line.
void TestContentView::statusPillsAreCapsules() {
    QFETCH(QString, appearance);
    QFETCH(int, mark);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.defaults->setValue(windowkeys::appearance, appearance);
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, QSize(1024, 700)));
    const QString text = QStringLiteral("No next track in queue.");
    const auto shown = static_cast<StatusPill::Mark>(mark);
    // Each mark has a source of its own: a running job for "working", the music service's error
    // for "error" and its banner for "status". The job carries the board's id, so that it belongs
    // to the board on screen.
    if (shown == StatusPill::Mark::working)
        w.research->setActiveJobs({ResearchJob{QUuid::createUuid(), text, {}, std::nullopt, board.id}});
    else if (shown == StatusPill::Mark::error)
        w.music->setLastError(text);
    else
        w.music->setStatusBanner(text);
    StatusPill *pill = nullptr;
    QVERIFY(waitUntil([&] {
        for (StatusPill *candidate : view.findChildren<StatusPill *>())
            if (candidate->isVisible() && candidate->mark() == shown)
                pill = candidate;
        return pill != nullptr;
    }));
    // Looked at once it has faded in.
    QVERIFY(waitUntil([&] { return !Transition::isRunning(pill); }));
    // Layout changes still waiting would otherwise make the picture differ from the sizes read
    // below.
    QCoreApplication::sendPostedEvents();
    const bool dark = appearance == QLatin1String("Dark");
    const QColor panel = paletteColor(PaletteColor::panelBackground, dark);
    // Drawn apart from the board below it, so the pill's transparent corners keep their low alpha
    // and can be measured.
    const QImage picture = pill->grab().toImage();
    // On a scaled screen the picture has more pixels than the widget has units: with a 200 wide
    // pill and a 400 wide picture the ratio is 2, and x = 100 reads pixel 200.
    const qreal ratio = picture.width() / qreal(pill->width());
    const auto at = [&](int x, int y) { return picture.pixelColor(int(x * ratio), int(y * ratio)); };
    const int width = pill->width(), height = pill->height();
    // Collects the faults and reports them together at the end, so one run shows everything that
    // is wrong with a pill.
    QStringList wrong;
    for (const auto &[where, x, y] :
         {std::tuple{"top-left", 1, 1}, std::tuple{"top-right", width - 2, 1},
          std::tuple{"bottom-left", 1, height - 2}, std::tuple{"bottom-right", width - 2, height - 2}})
        if (at(x, y).alpha() > 40)
            wrong.append(QStringLiteral("the %1 end is square").arg(QLatin1String(where)));
    // Above the text, inside the rounded end: the panel's own colour.
    if (const QColor body = at(width - height / 2, 4);
        test::LayoutAudit::contrast(body, panel) > 1.05 || body.alpha() < 250)
        wrong.append(QStringLiteral("the body is %1, not %2").arg(body.name(), panel.name()));
    // Measured in the middle of the lowest row. A contrast this close to 1 means the edge has the
    // panel's colour, so no line can be seen.
    if (test::LayoutAudit::contrast(at(width / 2, height - 1), panel) < 1.05)
        wrong.append(QStringLiteral("no line along the bottom"));
    // A short text on one line.
    for (QLabel *label : pill->findChildren<QLabel *>())
        if (label->text() == text && label->height() > label->fontMetrics().lineSpacing() * 3 / 2)
            wrong.append(QStringLiteral("the text takes more than one line"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestContentView::aLongMessageTakesTwoLinesAndItsTooltipTheRest_data() {
    addWindowSizes();
}

// A message longer than its pill's room is shown in two lines at most, the second ending in
// "…"; pointing at it shows the whole text.
void TestContentView::aLongMessageTakesTwoLinesAndItsTooltipTheRest() {
    QFETCH(QSize, size);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    QVERIFY(showBoardAt(view, board, size));
    // Long enough to need more than two lines at both window sizes, and without a newline of its
    // own, so the breaks counted later come from the label.
    const QString text = QStringLiteral(
        "Rate limited: try again in 7 s. The service answered: too many requests from this key in the last "
        "minute; requests are counted per key and per model, and the count starts again each minute, so wait "
        "a little before you ask again or use another model.");
    w.music->setLastError(text);
    StatusPill *pill = nullptr;
    // Matches on the pill's full text, which stays whole when the label inside is cut, and waits
    // until the pill has faded in and has its final size.
    QVERIFY(waitUntil([&] {
        for (StatusPill *candidate : view.findChildren<StatusPill *>())
            if (candidate->isVisible() && candidate->text() == text && !Transition::isRunning(candidate))
                pill = candidate;
        return pill != nullptr;
    }));
    QCoreApplication::sendPostedEvents();
    QLabel *stating = nullptr;
    // The label's text is already shortened, so it is found by its beginning.
    for (QLabel *label : pill->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Rate limited")))
            stating = label;
    QVERIFY(stating);
    // No newline is one line and one newline is two, hence the added 1.
    const int lines = int(stating->text().count(u'\n')) + 1;
    // The height is checked as well, because a label that wraps by itself would take a third line
    // without a newline in its text.
    QVERIFY2(lines <= 2 && stating->height() < stating->fontMetrics().lineSpacing() * 3,
             qPrintable(QStringLiteral("%1 lines, %2 high").arg(lines).arg(stating->height())));
    // The last character must be the single ellipsis character and not three dots.
    QVERIFY(stating->text().endsWith(QChar(0x2026)));
    // The tooltip has to give the message in full, including the part that was cut off.
    QCOMPARE(test::shownToolTip(stating->toolTip()), text);
}

LIRN_CANVAS_PAGE_TEST_MAIN(TestContentView)

#include "tst_contentview.moc"
