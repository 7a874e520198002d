// The window's list of boards follows the saves it did not make itself, reading back only the
// boards a save wrote, and a document it keeps unsaved does not undo what others saved meanwhile.

#include "ai/ResearchHistory.h"
#include "store/StoreContext.h"
#include "ui/window/BoardSaving.h"

#include "support/TempXdg.h"

#include <QtSql>
#include <QtTest>

using namespace lirn;

// Qt Test runs a slot named like a test with _data first, then the test once for each row it adds;
// QFETCH reads a column by the name given there, so the names and types must agree on both sides.
class BoardSavingTest : public QObject {
    Q_OBJECT
private slots:
    void followsOtherSavesReadingOnlyWhatTheyWrote_data();
    void followsOtherSavesReadingOnlyWhatTheyWrote();
    void keptDocumentLeavesResearchSavedMeanwhile_data();
    void keptDocumentLeavesResearchSavedMeanwhile();
};

namespace {

// A fixed start in UTC, so the boards' ages, and with them the order of the list, do not depend on
// when or where the test runs.
const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// The minute sets the board's place in the list, which runs by creation date: minute 15 lies
// between boards made at 10 and 20. The document carries the name, so two boards never share one.
CanvasBoard storedBoard(const QString &name, int minute) {
    CanvasBoard board(name, QString(), QStringLiteral("music.note"));
    board.createdAt = kStart.addSecs(60 * minute);
    board.updatedAt = board.createdAt;
    board.tldrawSnapshotJSON =
        QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[],"name":"%1"})").arg(name);
    return board;
}

// What the list shows of a board: enough to tell a stale or misplaced board.
QStringList shown(const QList<CanvasBoard> &boards) {
    QStringList lines;
    for (const CanvasBoard &board : boards)
        lines.append(board.id.toString() + u' ' + board.name + u' ' +
                     board.tldrawSnapshotJSON.value_or(QString()));
    return lines;
}

// One value for each way the store can change behind the list's back; the switch in the test turns
// it into store calls.
enum class Change { document, twoDocuments, addedBetween, deleted, allDeleted };

} // namespace

void BoardSavingTest::followsOtherSavesReadingOnlyWhatTheyWrote_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("boardsRead");
    QTest::newRow("a document written elsewhere reads that board") << Change::document << 1;
    QTest::newRow("two boards in one save read those two") << Change::twoDocuments << 2;
    QTest::newRow("a board added elsewhere takes its place by age") << Change::addedBetween << 1;
    QTest::newRow("a board deleted elsewhere leaves the list") << Change::deleted << 0;
    QTest::newRow("every board deleted empties the list") << Change::allDeleted << 0;
}

// The changes go straight to the store, past BoardSaving. No event loop runs between the save and
// the checks, so the list must have followed by the time save() returns.
void BoardSavingTest::followsOtherSavesReadingOnlyWhatTheyWrote() {
    QFETCH(Change, change);
    QFETCH(int, boardsRead);
    test::TempXdg xdg;
    StoreResult<std::unique_ptr<StoreContext>> opened =
        StoreContext::open(xdg.dataHome() + QStringLiteral("/w.store"), StoreSchema::workspace());
    QVERIFY(opened);
    StoreContext &store = **opened;
    QList<CanvasBoard> boards;
    // The boards are made at minutes 0, 10, 20, 30 and 40, so this local list is already oldest
    // first and can be compared with the window's list line by line.
    for (int i = 0; i < 5; ++i) {
        boards.append(storedBoard(QStringLiteral("Board %1").arg(i + 1), 10 * i));
        store.insert(boards.last());
    }
    QVERIFY(store.save());

    BoardSaving saving(&store, nullptr, nullptr);
    QCOMPARE(shown(saving.boards()), shown(boards));
    // Filling the list at the start may count as reading too, so the test compares the difference
    // from here on.
    const qsizetype readBefore = saving.boardsRead();
    QSignalSpy changed(&saving, &BoardSaving::changed);

    // The board comes by value, so the local list keeps the old text. The creation date stays as
    // it was, which means a rewritten board must keep its place.
    const auto rewritten = [](CanvasBoard board) {
        board.name += QStringLiteral(" (renamed)");
        board.tldrawSnapshotJSON = QStringLiteral(R"({"version":"reactflow-1","nodes":[{}],"edges":[]})");
        board.updatedAt = board.updatedAt.addSecs(5);
        return board;
    };
    switch (change) {
    case Change::document:
        store.update(rewritten(boards[2]));
        break;
    case Change::twoDocuments:
        store.update(rewritten(boards[0]));
        store.update(rewritten(boards[4]));
        break;
    case Change::addedBetween:
        // Minute 15 falls between Board 2 (10) and Board 3 (20): the list must put the new board
        // third, and a list that appended it would fail.
        store.insert(storedBoard(QStringLiteral("Between"), 15));
        break;
    case Change::deleted:
        store.remove(boards[3]);
        break;
    case Change::allDeleted:
        store.removeAll<CanvasBoard>();
        break;
    }
    QVERIFY(store.save());

    // The list is the one a read of every board gives, oldest first.
    FetchDescriptor oldestFirst;
    oldestFirst.sortBy = {SortOrder{QStringLiteral("createdAt"), true}};
    const StoreResult<QList<CanvasBoard>> stored = store.fetch<CanvasBoard>(oldestFirst);
    QVERIFY(stored);
    QCOMPARE(shown(saving.boards()), shown(*stored));
    // For deleted boards the expected difference is 0: the list drops them without reading
    // anything back.
    QCOMPARE(saving.boardsRead() - readBefore, qsizetype(boardsRead));
    // One save gives one signal, also when it wrote two boards.
    QCOMPARE(changed.size(), 1);
}

void BoardSavingTest::keptDocumentLeavesResearchSavedMeanwhile_data() {
    QTest::addColumn<bool>("retriedOnItsOwn");
    QTest::newRow("the quiet retry saves the kept document") << true;
    QTest::newRow("the next reported document is saved") << false;
}

void BoardSavingTest::keptDocumentLeavesResearchSavedMeanwhile() {
    QFETCH(bool, retriedOnItsOwn);
    test::TempXdg xdg;
    const QString path = xdg.dataHome() + QStringLiteral("/w.store");
    StoreResult<std::unique_ptr<StoreContext>> opened = StoreContext::open(path, StoreSchema::workspace());
    QVERIFY(opened);
    StoreContext &store = **opened;
    const CanvasBoard board = storedBoard(QStringLiteral("Influences"), 0);
    store.insert(board);
    QVERIFY(store.save());
    // Made before the research is stored, so the list's own copy of the board has no history in
    // it. Writing that whole copy back later would wipe the research.
    BoardSaving saving(&store, nullptr, nullptr);

    const QString moved = QStringLiteral(R"({"version":"reactflow-1","nodes":[{"id":"a"}],"edges":[]})");
    {
        // Another program holds the write lock: the moved card's document stays unsaved.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        QSqlQuery query(holder);
        // IMMEDIATE takes SQLite's write lock at once, while others may still read. The update
        // makes the transaction a writing one, and the rollback below keeps 'held' out of the
        // file.
        QVERIFY(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(query.exec(QStringLiteral("UPDATE CanvasBoard SET subtitle = 'held'")));
        QVERIFY(!saving.saveBoardSnapshot(board.id, moved, 1, true));
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
        // A query keeps its connection in use. It is emptied here, and the handle goes at the end
        // of the block, because removeDatabase() must find neither of them left.
        query = QSqlQuery();
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));

    // A research run finishes on the board and is told as stored.
    const QJsonObject result{{QStringLiteral("action"), QStringLiteral("influences")}};
    // Written through the store itself, not through BoardSaving, while that still holds the moved
    // document unsaved.
    QVERIFY(ResearchHistory::store(store, board.id, result));

    if (retriedOnItsOwn)
        QVERIFY(saving.retryUnsavedBoards());
    else
        QVERIFY(saving.saveBoardSnapshot(board.id, moved, 1, true));

    const std::optional<CanvasBoard> stored = store.fetchOne<CanvasBoard>(board.id).value();
    QVERIFY(stored);
    // Both writes must have survived in the same row: the document that was kept and the history
    // stored in between. The last check asks the same of the copy in the window's list.
    QCOMPARE(stored->tldrawSnapshotJSON, std::optional<QString>(moved));
    const auto history = ResearchHistory::entries(store, board.id);
    QVERIFY(history);
    QCOMPARE(history.value(), QJsonArray{result});
    QCOMPARE(saving.boardWithID(board.id)->researchHistory, stored->researchHistory);
}

QTEST_MAIN(BoardSavingTest)
#include "tst_boardsaving.moc"
