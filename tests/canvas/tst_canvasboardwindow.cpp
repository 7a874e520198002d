// The board window on real store files with the real page: which board it shows, and that what
// the page reports (also right before closing) lands on the board in the store.

#include "CanvasPageTestMain.h"
#include "WaitUntil.h"
#include "canvas/CanvasBoardWindow.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/TldrawCanvasView.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "music/MusicItemSummary.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/BuiltCanvasPage.h"
#include "support/TempXdg.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace lirn;
using namespace lirn::test;

namespace {

// Real store files and settings in a temporary directory. Members are built in this order and
// destroyed in reverse, so the directory must stay first. Tests create the workspace before the
// window, which uses its store and bridge and so has to go first.
struct Workspace {
    TempXdg xdg;
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    TldrawCanvasBridge bridge{defaults};
    std::unique_ptr<LirnStorage> storage = LirnStorage::open(xdg.dataHome()).value();

    // Only what was really saved shows up here; changes that are still just in the window's own
    // context do not.
    QList<CanvasBoard> storedBoards() {
        // A fresh connection to the same files: what a restart would find.
        std::unique_ptr<LirnStorage> reopened = LirnStorage::open(xdg.dataHome()).value();
        return reopened->workspace().fetch<CanvasBoard>().value();
    }
    // Reads the store anew on each call, so tests can poll it. The result is a copy, and later
    // saves do not change it.
    std::optional<CanvasBoard> storedBoard(const QUuid &id) {
        for (const CanvasBoard &board : storedBoards())
            if (board.id == id)
                return board;
        return std::nullopt;
    }
};

// The title is what tests search for in the stored document to learn that this item arrived there.
MusicItemSummary song(const QString &id, const QString &title) {
    MusicItemSummary item;
    item.id = id;
    item.title = title;
    item.subtitle = QStringLiteral("The Lanterns");
    return item;
}

} // namespace

// The tests follow a document on its way from the page through the bridge to the window and into
// the store. A test usually shows the window, waits until the bridge is ready, causes a report by
// adding an item or passing a message, and then reads the board back through a fresh connection.
class CanvasBoardWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyWorkspaceGetsANewBoard();
    void showsTheMostRecentlyUpdatedBoard();
    void reportedDocumentsAreSaved();
    void closingSavesWhatThePageStillHolds();
    void unreadableDocumentIsKeptAndReported();
    void onlyEditedDocumentsMakeTheBoardNewest();
    void refusedReportsAreShownAndChangeNothing();
    void halfASurrogatePairIsStoredAsAReplacement();
    void failedSaveOnClosingIsToldOnceThenTheWindowCloses();

private:
    QString m_root;
};

// Qt Test runs this first and skips the other tests when it fails, so a page that was not built
// gives one clear message instead of a row of timeouts.
void CanvasBoardWindowTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasBoardWindowTest::emptyWorkspaceGetsANewBoard() {
    Workspace w;
    CanvasBoardWindow window(w.storage->workspace(), &w.bridge, {}, nullptr, m_root);
    QVERIFY(window.board());
    QCOMPARE(window.board()->name, QStringLiteral("Board 1"));
    // The window has not been shown yet, so the new board is saved while the window is being
    // constructed and does not depend on the page.
    const QList<CanvasBoard> stored = w.storedBoards();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().id, window.board()->id);
    window.show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));
    QCOMPARE(w.bridge.currentBoardID(), std::optional<QUuid>(window.board()->id));
}

void CanvasBoardWindowTest::showsTheMostRecentlyUpdatedBoard() {
    Workspace w;
    StoreContext &store = w.storage->workspace();
    CanvasBoard older(QStringLiteral("Older"), QString(), QStringLiteral("music.note"));
    CanvasBoard newer(QStringLiteral("Newer"), QString(), QStringLiteral("music.note"));
    CanvasBoard oldest(QStringLiteral("Created last, untouched since"), QString(),
                       QStringLiteral("music.note"));
    const QDateTime now = Clock::now();
    // The board to be shown is one minute old, the others two and thirty days. It is inserted
    // between them, so neither the first nor the last inserted board would pass by chance.
    older.updatedAt = now.addDays(-2);
    newer.updatedAt = now.addSecs(-60);
    oldest.updatedAt = now.addDays(-30);
    store.insert(older);
    store.insert(newer);
    store.insert(oldest);
    QVERIFY(store.save().ok());

    CanvasBoardWindow window(store, &w.bridge, {}, nullptr, m_root);
    QCOMPARE(window.board()->id, newer.id);
    // A store that already has boards gets no additional "Board 1".
    QCOMPARE(w.storedBoards().size(), 3);
}

void CanvasBoardWindowTest::reportedDocumentsAreSaved() {
    Workspace w;
    CanvasBoardWindow window(w.storage->workspace(), &w.bridge, {}, nullptr, m_root);
    const QUuid id = window.board()->id;
    window.show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));

    w.bridge.addMusicItem(song(QStringLiteral("1"), QStringLiteral("Harbour Lights")));
    // The page reports an edit in its own time, so the store is polled until the title appears. A
    // new board has no document yet, hence the check before looking into it.
    QVERIFY(waitUntil([&] {
        const auto board = w.storedBoard(id);
        return board && board->tldrawSnapshotJSON &&
               board->tldrawSnapshotJSON->contains(QStringLiteral("Harbour Lights"));
    }));
    const CanvasBoard saved = *w.storedBoard(id);
    QCOMPARE(saved.cachedItemCount, 1);
    QVERIFY(saved.tldrawSnapshotJSON->contains(QStringLiteral("\"reactflow-1\"")));
    // The window's own record follows the store, so the next appearance loads what was saved.
    QCOMPARE(window.board()->tldrawSnapshotJSON, saved.tldrawSnapshotJSON);

    // A document for a board that is not shown still lands on that board; an unknown board is refused.
    CanvasBoard other(QStringLiteral("Other"), QString(), QStringLiteral("music.note"));
    // Inserted and saved directly, so the window has never shown this board.
    w.storage->workspace().insert(other);
    QVERIFY(w.storage->workspace().save().ok());
    // Called on the window itself, because the bridge refuses a page report for a board that is
    // not shown. Here the window has to find the board in the store by its id.
    QVERIFY(window.storeSnapshot(
        other.id, QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]}"), 0, true));
    QCOMPARE(
        w.storedBoard(other.id)->tldrawSnapshotJSON,
        std::optional<QString>(QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]}")));
    // A random id matches no stored board, and the caller learns of it through the return value.
    QVERIFY(!window.storeSnapshot(QUuid::createUuid(), QStringLiteral("{}"), 0, true));
}

// Closing takes two steps: the first close leaves the window open while the page is asked for its
// document, and once the answer is stored closingFinished is emitted and the window is gone.
void CanvasBoardWindowTest::closingSavesWhatThePageStillHolds() {
    Workspace w;
    // The empty lookup is spelled out with its type, since make_unique cannot deduce an argument
    // from plain braces.
    auto window = std::make_unique<CanvasBoardWindow>(
        w.storage->workspace(), &w.bridge, LirnArtworkSchemeHandler::ArtworkLookup(), nullptr, m_root);
    const QUuid id = window->board()->id;
    window->show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));

    // The spy has to exist before the close, or it could miss the signal.
    QSignalSpy finished(window.get(), &CanvasBoardWindow::closingFinished);
    w.bridge.addMusicItem(song(QStringLiteral("2"), QStringLiteral("Last Minute")));
    // Closed before the page's own report is due: the window asks the page for it.
    window->close();
    // Still visible, because the page's answer can only arrive once the event loop runs again,
    // which happens in the wait below.
    QVERIFY(window->isVisible());
    QVERIFY(finished.wait(10000));
    // The argument tells whether the document was saved; the store is checked as well, so the
    // signal is not simply believed.
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(!window->isVisible());
    const auto board = w.storedBoard(id);
    QVERIFY(board && board->tldrawSnapshotJSON);
    QVERIFY(board->tldrawSnapshotJSON->contains(QStringLiteral("Last Minute")));
}

void CanvasBoardWindowTest::unreadableDocumentIsKeptAndReported() {
    Workspace w;
    CanvasBoardWindow window(w.storage->workspace(), &w.bridge, {}, nullptr, m_root);
    window.show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));
    // An empty status bar at this point means that the message seen later comes from loading the
    // damaged board.
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
    // A document holding a lone surrogate cannot be written into a script for the page.
    CanvasBoard damaged(QStringLiteral("Damaged"), QString(), QStringLiteral("music.note"));
    // 0xD800 is the first half of a surrogate pair and has no second half here. It is put in as a
    // real character, not as a JSON escape, so the text itself is not valid Unicode.
    damaged.tldrawSnapshotJSON =
        QStringLiteral("{\"version\":\"reactflow-1\",\"x\":\"") + QChar(0xD800) + QStringLiteral("\"}");
    w.bridge.loadBoard(damaged);
    // Checked without waiting: the failure is known and shown by the time loadBoard returns.
    QVERIFY(!window.statusBar()->currentMessage().isEmpty());
    QCOMPARE(window.statusBar()->currentMessage(), w.bridge.boardLoadError());
}

namespace {

// Builds the message the page sends. QUuid writes its text in lower case, and the bridge works
// with upper case ids, hence toUpper.
QJsonObject snapshotPayload(const QUuid &board, const QString &document, qint64 count, bool edited) {
    return QJsonObject{{QStringLiteral("boardId"), board.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("snapshotJSON"), document},
                       {QStringLiteral("itemCount"), count},
                       {QStringLiteral("edited"), edited}};
}

const QString kEmptyDocument = QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[]})");

} // namespace

void CanvasBoardWindowTest::onlyEditedDocumentsMakeTheBoardNewest() {
    Workspace w;
    StoreContext &store = w.storage->workspace();
    CanvasBoard opened(QStringLiteral("Opened"), QString(), QStringLiteral("music.note"));
    // A day in the past, so an untouched date and one set to the present are easy to tell apart.
    opened.updatedAt = Clock::now().addDays(-1);
    store.insert(opened);
    QVERIFY(store.save().ok());
    CanvasBoardWindow window(store, &w.bridge, {}, nullptr, m_root);
    QCOMPARE(window.board()->id, opened.id);
    window.show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));

    // A document the page reports without an edit of the user (a fitted view, a seed layout).
    w.bridge.handleMessage(QStringLiteral("snapshotChanged"),
                           QJsonValue(snapshotPayload(opened.id, kEmptyDocument, 0, false)));
    // Read straight after the message, without polling: handling the message includes the save.
    // The document is stored although it was not an edit; only the date stays.
    CanvasBoard stored = *w.storedBoard(opened.id);
    QCOMPARE(stored.tldrawSnapshotJSON, std::optional<QString>(kEmptyDocument));
    QCOMPARE(stored.updatedAt, opened.updatedAt);

    // The same document again with nothing but the flag changed, so the new date can only come
    // from "edited".
    w.bridge.handleMessage(QStringLiteral("snapshotChanged"),
                           QJsonValue(snapshotPayload(opened.id, kEmptyDocument, 0, true)));
    stored = *w.storedBoard(opened.id);
    // The old date lies about 24 hours back and the new one is about now, so a margin of one hour
    // leaves no room for rounding or a slow run.
    QVERIFY(stored.updatedAt > opened.updatedAt.addSecs(3600));
}

void CanvasBoardWindowTest::refusedReportsAreShownAndChangeNothing() {
    Workspace w;
    StoreContext &store = w.storage->workspace();
    CanvasBoard other(QStringLiteral("Not shown"), QString(), QStringLiteral("music.note"));
    other.tldrawSnapshotJSON = kEmptyDocument;
    // Three days old, so the window opens the other board and this one exists in the store without
    // being shown.
    other.updatedAt = Clock::now().addDays(-3);
    CanvasBoard shown(QStringLiteral("Shown"), QString(), QStringLiteral("music.note"));
    store.insert(other);
    store.insert(shown);
    QVERIFY(store.save().ok());
    CanvasBoardWindow window(store, &w.bridge, {}, nullptr, m_root);
    QCOMPARE(window.board()->id, shown.id);
    window.show();
    // Waits for the board as well as for the page, because reports are checked against the board
    // the bridge currently shows.
    QVERIFY(waitUntil([&] { return w.bridge.isReady() && w.bridge.currentBoardID() == shown.id; }, 30000));

    // A well-formed document with one node: the board it is sent for is the only reason to refuse
    // it.
    const QString real = QStringLiteral(R"({"version":"reactflow-1","nodes":[{"id":"a"}],"edges":[]})");
    w.bridge.handleMessage(QStringLiteral("snapshotChanged"),
                           QJsonValue(snapshotPayload(other.id, real, 1, true)));
    QCOMPARE(w.storedBoard(other.id)->tldrawSnapshotJSON, std::optional<QString>(kEmptyDocument));
    QCOMPARE(window.statusBar()->currentMessage(), canvasBridgeErrorText(CanvasBridgeError::snapshotRefused));

    // Both refusals show the same text, so the first message has to be gone before the second
    // check means anything.
    window.statusBar()->clearMessage();
    // This time the board is right and the text is not a document. The board had none before and
    // must still have none afterwards.
    w.bridge.handleMessage(QStringLiteral("snapshotChanged"),
                           QJsonValue(snapshotPayload(shown.id, QStringLiteral("not a board"), 0, true)));
    QCOMPARE(w.storedBoard(shown.id)->tldrawSnapshotJSON, std::optional<QString>());
    QCOMPARE(window.statusBar()->currentMessage(), canvasBridgeErrorText(CanvasBridgeError::snapshotRefused));

    // A stored document nested deeper than the page can write back is not opened at all.
    CanvasBoard deep(QStringLiteral("Deep"), QString(), QStringLiteral("music.note"));
    // 20,000 opening and as many closing brackets: the JSON is balanced and correct, and its depth
    // alone makes it unacceptable.
    deep.tldrawSnapshotJSON =
        QStringLiteral(
            R"({"version":"reactflow-1","nodes":[{"id":"a","type":"note","position":{"x":0,"y":0},"data":{"x":)") +
        QString(20000, QLatin1Char('[')) + QString(20000, QLatin1Char(']')) +
        QStringLiteral(R"(}}],"edges":[]})");
    store.insert(deep);
    QVERIFY(store.save().ok());
    w.bridge.loadBoard(deep);
    QCOMPARE(window.statusBar()->currentMessage(),
             canvasBridgeErrorText(CanvasBridgeError::boardDocumentUnreadable));
    // Refusing to open the board must not cost the user its content, so the stored text is
    // compared in full with what was inserted.
    QCOMPARE(w.storedBoard(deep.id)->tldrawSnapshotJSON, deep.tldrawSnapshotJSON);
}

// A half pair written as an escape is plain text in the store, so unlike a real lone surrogate it
// does not keep the board from opening. When the page hands the document back, the half comes out
// as the replacement character.
void CanvasBoardWindowTest::halfASurrogatePairIsStoredAsAReplacement() {
    Workspace w;
    StoreContext &store = w.storage->workspace();
    CanvasBoard board(QStringLiteral("Pasted"), QString(), QStringLiteral("music.note"));
    // Stored text may hold an escaped half pair (it came from a paste); the page reads it.
    board.tldrawSnapshotJSON = QStringLiteral(
        R"({"version":"reactflow-1","nodes":[{"id":"n","type":"note","position":{"x":0,"y":0},"data":{"text":"a\ud800b"}}],"edges":[]})");
    store.insert(board);
    QVERIFY(store.save().ok());
    auto window = std::make_unique<CanvasBoardWindow>(
        store, &w.bridge, LirnArtworkSchemeHandler::ArtworkLookup(), nullptr, m_root);
    window->show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));
    // One item in the manifest means the page has accepted the document and its note, so the edit
    // below is made on top of it.
    QVERIFY(waitUntil([&] { return QCoro::waitFor(w.bridge.manifest()).size() == 1; }));

    // Adding an item makes the page write the whole document again, including the note with the
    // half pair.
    w.bridge.addMusicItem(song(QStringLiteral("3"), QStringLiteral("After the paste")));
    QVERIFY(waitUntil([&] {
        const auto stored = w.storedBoard(board.id);
        return stored && stored->tldrawSnapshotJSON->contains(QStringLiteral("After the paste"));
    }));
    const QJsonObject document =
        QJsonDocument::fromJson(w.storedBoard(board.id)->tldrawSnapshotJSON->toUtf8()).object();
    QString text;
    // The note is found by its id, since the added song is now among the nodes too and their order
    // is not relied on.
    for (const QJsonValue &node : document.value(QLatin1String("nodes")).toArray())
        if (node[QLatin1String("id")].toString() == QLatin1String("n"))
            text = node[QLatin1String("data")][QLatin1String("text")].toString();
    // The letters on both sides survive; only the half pair between them is replaced, by U+FFFD.
    QCOMPARE(text, QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b"));

    // The save on closing has to succeed for this document too, not just the page's ordinary
    // report.
    QSignalSpy finished(window.get(), &CanvasBoardWindow::closingFinished);
    window->close();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(!window->isVisible());
}

// A failed save first keeps the window open and tells the user, so that work is not lost
// unnoticed. It must not lock the user in either, so the second close succeeds even though the
// page still fails.
void CanvasBoardWindowTest::failedSaveOnClosingIsToldOnceThenTheWindowCloses() {
    Workspace w;
    auto window = std::make_unique<CanvasBoardWindow>(
        w.storage->workspace(), &w.bridge, LirnArtworkSchemeHandler::ArtworkLookup(), nullptr, m_root);
    window->show();
    QVERIFY(waitUntil([&] { return w.bridge.isReady(); }, 30000));
    // The page fails while handing over its document: nothing can be saved.
    w.bridge.runScript(
        QStringLiteral("window.lirnBridge.takePendingSnapshot = () => { throw new Error('broken'); }"));

    QSignalSpy finished(window.get(), &CanvasBoardWindow::closingFinished);
    window->close();
    QVERIFY(finished.wait(10000));
    // False means nothing was saved. The window stays open, and its status bar gives the reason.
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY(window->isVisible());
    QCOMPARE(window->statusBar()->currentMessage(), CanvasBoardWindow::saveFailureText());

    // Told once, the user may close: the next close goes through although saving fails again.
    window->close();
    // Waits for a second signal. The spy keeps the first one too, so last() is needed to read the
    // newest result.
    QVERIFY(finished.wait(10000));
    // The save failed again, and this time the window closes all the same.
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY(!window->isVisible());
}

LIRN_CANVAS_PAGE_TEST_MAIN(CanvasBoardWindowTest)

#include "tst_canvasboardwindow.moc"
