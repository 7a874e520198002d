// The main window's tabs and boards on real store files and real defaults: tabs and their
// restore at the next start, new boards and their drafts, renames and failing saves, and the
// delete confirmation. The canvas page is left out here (tst_contentviewpage drives the real page).

#include "WindowFixture.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/ListeningStore.h"
#include "canvas/WaitUntil.h"
#include "core/IDText.h"
#include "core/StateKeys.h"
#include "ui/window/BoardTabButton.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/TabStrip.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

const QString emptyDocument = QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]}");

QString documentWithSong(const QString &title) {
    return QStringLiteral(
               "{\"version\":\"reactflow-1\",\"nodes\":[{\"id\":\"n1\",\"type\":\"music\",\"data\":{"
               "\"title\":\"%1\",\"kind\":\"song\"}}],\"edges\":[]}")
        .arg(title);
}

QString documentWithNote() {
    return QStringLiteral(
        "{\"version\":\"reactflow-1\",\"nodes\":[{\"id\":\"n1\",\"type\":\"note\",\"data\":{"
        "\"text\":\"hello\"}}],\"edges\":[]}");
}

} // namespace

class ContentViewBoardsTest : public QObject {
    Q_OBJECT
private slots:
    void tabsOpenCloseReopenMoveAndComeBackAtTheNextStart();
    void reopenedTabComesBackWhereItStood_data();
    void reopenedTabComesBackWhereItStood();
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

private:
    QTemporaryDir m_noPage;
};

void ContentViewBoardsTest::reopenedTabComesBackWhereItStood_data() {
    QTest::addColumn<int>("closed");
    QTest::newRow("the first tab comes back first") << 0;
    QTest::newRow("a middle tab comes back between its neighbours") << 1;
    QTest::newRow("the last tab comes back last") << 2;
}

void ContentViewBoardsTest::reopenedTabComesBackWhereItStood() {
    QFETCH(int, closed);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const QList<CanvasBoard> boards{w.addBoard(QStringLiteral("Alpha")), w.addBoard(QStringLiteral("Beta")),
                                    w.addBoard(QStringLiteral("Gamma"))};
    ContentView &view = w.window();
    for (const CanvasBoard &board : boards)
        view.openBoard(board);
    const QList<QUuid> row{boards.at(0).id, boards.at(1).id, boards.at(2).id};
    QCOMPARE(view.tabs().openBoardIDs(), row);
    view.tabs().close(boards.at(closed));
    QVERIFY(waitForSwitches(view));
    QCOMPARE(view.tabs().openBoardIDs().size(), 2);
    view.reopenClosedTab();
    QCOMPARE(view.tabs().openBoardIDs(), row);
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(boards.at(closed).id));
}

void ContentViewBoardsTest::tabsOpenCloseReopenMoveAndComeBackAtTheNextStart() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard a = w.addBoard(QStringLiteral("Alpha"));
    const CanvasBoard b = w.addBoard(QStringLiteral("Beta"));
    const CanvasBoard c = w.addBoard(QStringLiteral("Gamma"));
    ContentView &view = w.window();
    // The first start opens the oldest board behind Browse.
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{a.id});
    QVERIFY(view.isBrowseVisible());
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
    QCOMPARE(bar->tabs().size(), 3);
    QCOMPARE(bar->tabs().at(2).title, QStringLiteral("Gamma"));

    // Closing the selected middle tab selects the one to its right.
    view.tabs().close(b);
    view.tabs().close(b); // a second request while the first runs is ignored
    QVERIFY(waitForSwitches(view));
    QCOMPARE(view.tabs().openBoardIDs(), (QList<QUuid>{a.id, c.id}));
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(c.id));
    QCOMPARE(view.tabs().recentlyClosed(), QList<QUuid>{b.id});

    view.tabs().move(c.id, 0);
    QCOMPARE(view.tabs().openBoardIDs(), (QList<QUuid>{c.id, a.id}));
    QCOMPARE(w.defaults->string(windowkeys::openBoardIDs), idText(c.id) + QLatin1Char(',') + idText(a.id));

    view.reopenClosedTab();
    QCOMPARE(view.tabs().openBoardIDs(), (QList<QUuid>{c.id, a.id, b.id}));
    QVERIFY(view.tabs().recentlyClosed().isEmpty());
    view.reopenClosedTab(); // nothing left: nothing happens
    QCOMPARE(view.tabs().openBoardIDs().size(), 3);

    // The next start brings back the tabs in their order and the last board, behind Browse.
    view.openBoard(a);
    ContentView &again = w.reopen();
    QCOMPARE(again.tabs().openBoardIDs(), (QList<QUuid>{c.id, a.id, b.id}));
    QCOMPARE(again.tabs().selectedBoardID(), std::optional<QUuid>(a.id));
    QVERIFY(again.isShowingHome());
    QVERIFY(again.browsing());

    // A tab of a board deleted meanwhile disappears from the stored list.
    w.storage->workspace().remove<CanvasBoard>(c.id);
    QVERIFY(w.storage->workspace().save().ok());
    ContentView &third = w.reopen();
    QCOMPARE(third.tabs().openBoardIDs(), (QList<QUuid>{a.id, b.id}));
    QCOMPARE(w.defaults->string(windowkeys::openBoardIDs), idText(a.id) + QLatin1Char(',') + idText(b.id));

    // Closing the last tabs leaves no selection and shows the home.
    third.openBoard(a);
    third.tabs().close(*third.selectedBoard());
    QVERIFY(waitForSwitches(third));
    third.tabs().close(*third.selectedBoard());
    QVERIFY(waitForSwitches(third));
    QVERIFY(third.tabs().openBoardIDs().isEmpty());
    QVERIFY(!third.tabs().selectedBoardID());
    QVERIFY(third.isShowingHome());
    QCOMPARE(w.defaults->string(windowkeys::openBoardIDs), QString());
    QCOMPARE(w.defaults->string(windowkeys::lastBoardID), QString());
}

void ContentViewBoardsTest::firstStartOpensTheLastOrOldestBoard() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    w.addBoard(QStringLiteral("Oldest"));
    const CanvasBoard last = w.addBoard(QStringLiteral("Last"));
    w.defaults->setValue(windowkeys::lastBoardID, idText(last.id));
    ContentView &view = w.window();
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{last.id});
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(last.id));
}

void ContentViewBoardsTest::newBoardsAreDraftsUntilTheirFirstMusicCard() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    CommandCenter::defaultCenter().post(CommandCenter::newBoardName);
    QCOMPARE(view.saving().boards().size(), 1);
    const CanvasBoard board = view.saving().boards().first();
    QCOMPARE(board.name, QStringLiteral("Board 1"));
    QVERIFY(view.isBoardShowing());
    const QString key = statekeys::draft(board.id);
    QCOMPARE(w.defaults->string(key), QStringLiteral("Board 1"));
    QVERIFY(w.storedBoard(board.id));

    // An empty document keeps the draft; an unedited report leaves the date alone.
    const QDateTime created = w.storedBoard(board.id)->updatedAt;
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
    QCOMPARE(w.storedBoard(board.id)->name, QStringLiteral("Night Ferry"));

    // A note alone ends the draft but keeps the placeholder name.
    view.createBoard();
    const CanvasBoard second = view.saving().boards().last();
    QCOMPARE(second.name, QStringLiteral("Board 2"));
    QVERIFY(view.saving().saveBoardSnapshot(second.id, documentWithNote(), 1, true));
    QCOMPARE(w.storedBoard(second.id)->name, QStringLiteral("Board 2"));
    QVERIFY(!w.defaults->contains(statekeys::draft(second.id)));

    // A board the list does not know is refused without a message.
    QVERIFY(!view.saving().saveBoardSnapshot(QUuid::createUuid(), emptyDocument, 0, true));
    QVERIFY(view.saving().unsavedBoardIDs().isEmpty());

    // A research prompt names a draft.
    view.createBoard();
    const CanvasBoard third = view.saving().boards().last();
    view.curateFromSearch(QStringLiteral("  late night   jazz from tokyo "));
    QCOMPARE(w.storedBoard(third.id)->name, QStringLiteral("Late night jazz from tokyo"));
    QVERIFY(!w.defaults->contains(statekeys::draft(third.id)));

    // A board another part of the application staged is written by the next snapshot save,
    // and the list learns of it.
    const CanvasBoard staged(QStringLiteral("Staged elsewhere"), QString(),
                             QStringLiteral("square.grid.2x2"));
    w.storage->workspace().insert(staged);
    QVERIFY(
        view.saving().saveBoardSnapshot(board.id, documentWithSong(QStringLiteral("Later Song")), 1, true));
    QVERIFY(w.storedBoard(staged.id));
    QVERIFY(std::any_of(view.saving().boards().cbegin(), view.saving().boards().cend(),
                        [&](const CanvasBoard &listed) { return listed.id == staged.id; }));
}

void ContentViewBoardsTest::draftNamesCompareInOneNormalForm_data() {
    QTest::addColumn<bool>("byPrompt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a research prompt names the draft") << true << QStringLiteral("Late night jazz");
    QTest::newRow("the first music card names the draft") << false << QStringLiteral("Night Ferry");
}

void ContentViewBoardsTest::draftNamesCompareInOneNormalForm() {
    QFETCH(bool, byPrompt);
    QFETCH(QString, expected);
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    ContentView &view = w.window();
    view.createBoard();
    const CanvasBoard draft = view.saving().boards().last();
    // The board carries its placeholder precomposed, the stored draft name decomposed.
    QVERIFY(view.saving().renameBoard(draft.id, QStringLiteral("Caf\u00E9")));
    w.defaults->setValue(statekeys::draft(draft.id), QStringLiteral("Cafe\u0301"));
    if (byPrompt)
        view.curateFromSearch(QStringLiteral("late night jazz"));
    else
        QVERIFY(view.saving().saveBoardSnapshot(draft.id, documentWithSong(QStringLiteral("Night Ferry")), 1,
                                                true));
    QCOMPARE(w.storedBoard(draft.id)->name, expected);
    QVERIFY(!w.defaults->contains(statekeys::draft(draft.id)));
}

void ContentViewBoardsTest::untouchedDraftIsDiscardedOnClose() {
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
    view.tabs().close(*view.selectedBoard());
    QVERIFY(waitForSwitches(view));
    QVERIFY(w.storedBoard(renamed.id));
    QVERIFY(!w.defaults->contains(statekeys::draft(renamed.id)));
    QCOMPARE(view.tabs().recentlyClosed(), QList<QUuid>{renamed.id});
}

void ContentViewBoardsTest::renameIsSavedOrTheStoreKeepsTheOldName() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Before"));
    ContentView &view = w.window();
    view.openBoard(board);

    // The tab strip's rename field commits on Return and is saved at once.
    view.show();
    BoardTabButton *tab = view.findChild<TopTabBarView *>()->tabStrip()->tab(idText(board.id));
    QVERIFY(tab);
    tab->startRename();
    QVERIFY(tab->renameField());
    tab->renameField()->setText(QStringLiteral("  After  "));
    QTest::keyClick(tab->renameField(), Qt::Key_Return);
    QCOMPARE(w.storedBoard(board.id)->name, QStringLiteral("After"));
    QVERIFY(!view.saving().renameBoard(board.id, QStringLiteral("   ")));

    // A locked store: the rename fails, says so, and the store keeps the old name even after
    // the next successful save.
    {
        WorkspaceLock lock(w.storage->workspace().filePath());
        QVERIFY(lock.isLocked());
        QVERIFY(!view.saving().renameBoard(board.id, QStringLiteral("Lost")));
        QCOMPARE(w.musicError(), BoardSaving::saveFailureText());
    }
    QCOMPARE(view.selectedBoard()->name, QStringLiteral("After"));
    QVERIFY(view.saving().saveBoardSnapshot(board.id, emptyDocument, 0, true));
    QCOMPARE(w.storedBoard(board.id)->name, QStringLiteral("After"));
}

void ContentViewBoardsTest::failedSavesStayShownUntilSaved() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard board = w.addBoard(QStringLiteral("Board"));
    ContentView &view = w.window();
    view.openBoard(board);
    const QString document = documentWithSong(QStringLiteral("Kept"));
    {
        WorkspaceLock lock(w.storage->workspace().filePath());
        QVERIFY(lock.isLocked());
        QVERIFY(!view.saving().saveBoardSnapshot(board.id, document, 1, true));
        QVERIFY(view.statusTexts().contains(BoardSaving::saveFailureText()));
        // Closing the tab says it again and keeps the tab.
        view.closeSelectedTab();
        QVERIFY(waitForSwitches(view));
        QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{board.id});
        QVERIFY(view.statusTexts().contains(BoardSaving::saveFailureText()));
        // The document waits in memory for the next try.
        QCOMPARE(view.selectedBoard()->tldrawSnapshotJSON, std::optional<QString>(document));
        QVERIFY(!view.saving().retryUnsavedBoards());
    }
    QVERIFY(!w.storedBoard(board.id)->tldrawSnapshotJSON);
    QVERIFY(view.saving().retryUnsavedBoards());
    QCOMPARE(w.storedBoard(board.id)->tldrawSnapshotJSON, std::optional<QString>(document));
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
    QVERIFY(waitUntil([&] { return w.storedBoard(board.id)->tldrawSnapshotJSON == later; }, 30000));
    QVERIFY(view.saving().unsavedBoardIDs().isEmpty());
    QVERIFY(!view.statusTexts().contains(BoardSaving::saveFailureText()));
}

void ContentViewBoardsTest::aNewBoardThatCouldNotBeSavedIsShownAndKept_data() {
    QTest::addColumn<bool>("forItem");
    QTest::newRow("a new draft board") << false;
    QTest::newRow("a new board made for an item") << true;
}

void ContentViewBoardsTest::aNewBoardThatCouldNotBeSavedIsShownAndKept() {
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
        QCOMPARE(view.saving().boards().size(), 1);
        id = view.saving().boards().first().id;
        // The board is on its tab but not in the store: that is said, and it waits to be saved.
        QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{id});
        QVERIFY(view.statusTexts().contains(BoardSaving::saveFailureText()));
        QCOMPARE(view.saving().unsavedBoardIDs(), QSet<QUuid>{id});
    }
    QVERIFY(!w.storedBoard(id));
    // Try Again (or the quiet retry, or the quit path) writes it.
    QVERIFY(view.saving().retryUnsavedBoards());
    QVERIFY(w.storedBoard(id));
    QVERIFY(!view.statusTexts().contains(BoardSaving::saveFailureText()));
}

void ContentViewBoardsTest::deletionAsksFirst() {
    WindowFixture w;
    w.resourceRoot = m_noPage.path();
    const CanvasBoard keep = w.addBoard(QStringLiteral("Keep"));
    const CanvasBoard doomed = w.addBoard(QStringLiteral("Doomed"));
    ListeningStore listening(*w.defaults);
    listening.setHistory(doomed.id, QJsonObject{{QStringLiteral("heard"), QJsonArray{QStringLiteral("s1")}}});
    ContentView &view = w.window();
    view.openBoard(keep);
    view.openBoard(doomed);

    auto alert = [&] { return view.findChild<QMessageBox *>(QStringLiteral("deleteBoardAlert")); };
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
    QPointer<QMessageBox> asking = alert();
    QVERIFY(asking);
    QVERIFY(QTest::qWaitForWindowActive(asking));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : asking.data(),
                    Qt::Key_Return);
    QVERIFY(!view.pendingDeletion());
    QVERIFY(w.storedBoard(doomed.id));

    view.requestDeletion(doomed);
    press(QStringLiteral("Delete Board"));
    QVERIFY(!view.pendingDeletion());
    QVERIFY(!w.storedBoard(doomed.id));
    QCOMPARE(view.tabs().openBoardIDs(), QList<QUuid>{keep.id});
    QCOMPARE(view.tabs().selectedBoardID(), std::optional<QUuid>(keep.id));
    QVERIFY(listening.history(doomed.id).isEmpty());
}

LIRN_CANVAS_PAGE_TEST_MAIN(ContentViewBoardsTest)

#include "tst_contentviewboards.moc"
