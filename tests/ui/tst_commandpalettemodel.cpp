/*
 * Checks the quick search's row list, selection and status on a model with no window. Small
 * builders make canvas cards and library items with predictable ids, and each test feeds them in
 * the order the model expects: manifest first, then beginSearch, then preliminary results, and
 * finally finishSearch or setFailed. Board matches come first in the row numbering and library
 * results follow, so an expected index is the board row count plus the place in the result list.
 * Every test builds its own model, so no state passes from one to the next.
 */
#include "ui/window/CommandPaletteModel.h"

#include <QTest>

using namespace lirn;

namespace {

// Both ids come from the number, so card 7 has shape "shape-7" and music id "mk-7". Tests can then
// name a card by its number alone, and onBoard relies on the "mk-" form to make an item that
// matches.
WebCanvasManifestItem card(int n, const QString &title, const QString &subtitle = QString()) {
    WebCanvasManifestItem item;
    item.shapeID = QStringLiteral("shape-%1").arg(n);
    item.musicKitID = QStringLiteral("mk-%1").arg(n);
    item.kind = QStringLiteral("song");
    item.title = title;
    item.subtitle = subtitle;
    return item;
}

// The kind is a song unless given, because only the tests about kinds care. The id is passed
// whole, so two items can share title and subtitle and still differ by id.
MusicItemSummary item(const QString &id, const QString &title, const QString &subtitle = QString(),
                      CanvasNodeKind kind = CanvasNodeKind::song) {
    MusicItemSummary summary;
    summary.id = id;
    summary.kind = kind;
    summary.title = title;
    summary.subtitle = subtitle;
    return summary;
}

// Numbers start at 0 in both title and ids: cards(7, "Card") gives "Card 0" with shape-0 up to
// "Card 6" with shape-6, which leaves 7 and up free for cards added by hand.
QList<WebCanvasManifestItem> cards(int count, const QString &title) {
    QList<WebCanvasManifestItem> list;
    for (int i = 0; i < count; ++i)
        list.append(card(i, QStringLiteral("%1 %2").arg(title).arg(i)));
    return list;
}

// The prefix goes into the id and not the title: items(3, "old") has ids old0 to old2, titled
// "Item 0" to "Item 2".
QList<MusicItemSummary> items(int count, const QString &prefix) {
    QList<MusicItemSummary> list;
    for (int i = 0; i < count; ++i)
        list.append(item(QStringLiteral("%1%2").arg(prefix).arg(i), QStringLiteral("Item %1").arg(i)));
    return list;
}

// Keeps the order of the list, so comparing the result checks the order of the matches as well as
// their set.
QStringList shapeIDs(const QList<WebCanvasManifestItem> &list) {
    QStringList ids;
    for (const WebCanvasManifestItem &c : list)
        ids.append(c.shapeID);
    return ids;
}

} // namespace

class CommandPaletteModelTest : public QObject {
    Q_OBJECT
private slots:
    void boardMatches_data();
    void boardMatches();
    void searchStarts_data();
    void searchStarts();
    void rowsAndArrows();
    void newResultsKeepTheSelection_data();
    void newResultsKeepTheSelection();
    void statusLine();
    void detailLine_data();
    void detailLine();
    void onBoard();
};

// The expected lists refer to the ten cards that boardMatches builds, shape-0 to shape-9. "z" is
// found only in "Jazz", and "quartet" only in the subtitle of shape-7.
void CommandPaletteModelTest::boardMatches_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty: first six")
        << QString() << QStringList{"shape-0", "shape-1", "shape-2", "shape-3", "shape-4", "shape-5"};
    QTest::newRow("blank is empty") << QStringLiteral("  \n") << QStringList{"shape-0", "shape-1", "shape-2",
                                                                             "shape-3", "shape-4", "shape-5"};
    QTest::newRow("title, any case, trimmed")
        << QStringLiteral("  HARBOUR ") << QStringList{"shape-7", "shape-8"};
    QTest::newRow("subtitle") << QStringLiteral("quartet") << QStringList{"shape-7"};
    QTest::newRow("one character filters") << QStringLiteral("z") << QStringList{"shape-9"};
    QTest::newRow("none") << QStringLiteral("xyz") << QStringList{};
}

// Matching reads the manifest given beforehand and the query stored by beginSearch. Its return
// value, the text to search the library for, does not matter here.
void CommandPaletteModelTest::boardMatches() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    CommandPaletteModel model;
    // Seven plain cards are one more than the six shown for an empty query, so a missing limit
    // would let shape-6 appear.
    QList<WebCanvasManifestItem> manifest = cards(7, QStringLiteral("Card"));
    manifest.append(card(7, QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet")));
    manifest.append(card(8, QStringLiteral("harbour"), QStringLiteral("Trio")));
    manifest.append(card(9, QStringLiteral("Jazz")));
    model.setManifest(manifest);
    (void)model.beginSearch(query, true);
    QCOMPARE(shapeIDs(model.boardMatches()), expected);
}

// A search starts only with authorization and at least two characters left after trimming: " a "
// has three characters but counts as one.
void CommandPaletteModelTest::searchStarts_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<QString>("searched"); // empty: no search
    QTest::newRow("two characters") << QStringLiteral("ab") << true << QStringLiteral("ab");
    QTest::newRow("trimmed") << QStringLiteral("  nova \n") << true << QStringLiteral("nova");
    QTest::newRow("one character") << QStringLiteral("a") << true << QString();
    QTest::newRow("one after trimming") << QStringLiteral(" a ") << true << QString();
    QTest::newRow("not authorized") << QStringLiteral("nova") << false << QString();
}

// The model first gets old results, a failure and a selection at row 2. Without them the checks
// after beginSearch would also pass on a model that resets nothing.
void CommandPaletteModelTest::searchStarts() {
    QFETCH(QString, query);
    QFETCH(bool, authorized);
    QFETCH(QString, searched);
    CommandPaletteModel model;
    model.setPreliminaryResults(items(3, QStringLiteral("old")));
    model.setFailed();
    model.select(2);
    const std::optional<QString> search = model.beginSearch(query, authorized);
    // No search is read as an empty string here, to match the empty cell in the data table.
    QCOMPARE(search.value_or(QString()), searched);
    QCOMPARE(model.searching(), !searched.isEmpty());
    QCOMPARE(model.index(), 0);
    QVERIFY(model.quickResults().isEmpty());
    QVERIFY(!model.failed());
}

// 9 matching cards show 6, 25 items show 10: 16 rows, and the down arrow stops at row 15.
void CommandPaletteModelTest::rowsAndArrows() {
    CommandPaletteModel model;
    QCOMPARE(model.rowCount(), 0);
    // With no rows at all the index must stay at 0 and not become 1 or -1.
    model.moveDown();
    QCOMPARE(model.index(), 0);
    model.setManifest(cards(9, QStringLiteral("Nova")));
    (void)model.beginSearch(QStringLiteral("nova"), true);
    model.finishSearch(items(25, QStringLiteral("i")));
    QCOMPARE(model.boardRowCount(), 6);
    QCOMPARE(model.libraryRowCount(), 10);
    QCOMPARE(model.rowCount(), 16);
    model.moveUp();
    QCOMPARE(model.index(), 0);
    // From row 0, fifteen steps reach the last row; the other five must leave the selection there,
    // without wrapping to the top.
    for (int i = 0; i < 20; ++i)
        model.moveDown();
    QCOMPARE(model.index(), 15);
    QCOMPARE(model.selectedRow()->kind, CommandPaletteModel::Row::Kind::item);
    // Row 15 less the six board rows is place 9 in the library list, hence "i9".
    QCOMPARE(model.selectedRow()->item.id, QStringLiteral("i9"));
    model.select(5);
    QCOMPARE(model.selectedRow()->kind, CommandPaletteModel::Row::Kind::card);
    QCOMPARE(model.selectedRow()->card.shapeID, QStringLiteral("shape-5"));
    // Rows run from 0 to 15, so 16 is the first number past the end and gives no row.
    QVERIFY(!model.row(16));
}

// The expected index is two board rows plus the place of the match in the new list; with no match
// it falls back to 2, the first library row.
void CommandPaletteModelTest::newResultsKeepTheSelection_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<MusicItemSummary>>("next");
    QTest::addColumn<int>("expected");
    const MusicItemSummary a = item(QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("X"));
    const MusicItemSummary b = item(QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("Y"));
    const MusicItemSummary bCatalog =
        item(QStringLiteral("cat-b"), QStringLiteral("Beta"), QStringLiteral("Y"));
    const MusicItemSummary bAlbum =
        item(QStringLiteral("alb-b"), QStringLiteral("Beta"), QStringLiteral("Y"), CanvasNodeKind::album);
    // Ids z0 to z9 fill the ten visible library rows, which puts b at place 10, just outside them.
    QList<MusicItemSummary> late = items(10, QStringLiteral("z"));
    late.append(b);
    // Two board rows (0, 1), then library rows from 2; b is selected at row 3.
    QTest::newRow("same id moves with it") << 3 << QList<MusicItemSummary>{b, a} << 2;
    // No id equals "b", so the match is by kind, title and subtitle. bCatalog stands at place 2,
    // and 2 + 2 gives row 4.
    QTest::newRow("same kind, title, subtitle") << 3 << QList<MusicItemSummary>{a, a, bCatalog} << 4;
    // bAlbum has b's title and subtitle but is an album, so it must not take over the selection.
    QTest::newRow("another kind is another item") << 3 << QList<MusicItemSummary>{a, bAlbum} << 2;
    QTest::newRow("beyond the first ten: first library row") << 3 << late << 2;
    QTest::newRow("empty list: first library row") << 3 << QList<MusicItemSummary>{} << 2;
    // The selection is on a card, so the new order of the library results must not move it.
    QTest::newRow("a board row stays") << 1 << QList<MusicItemSummary>{b, a} << 1;
}

// Selects a row among the preliminary results, then lets the final list replace them.
void CommandPaletteModelTest::newResultsKeepTheSelection() {
    QFETCH(int, selected);
    QFETCH(QList<MusicItemSummary>, next);
    QFETCH(int, expected);
    CommandPaletteModel model;
    // Both titles contain the query "beta", which makes exactly two board rows and puts the
    // library's first row at 2.
    model.setManifest({card(0, QStringLiteral("Beta one")), card(1, QStringLiteral("Beta two"))});
    (void)model.beginSearch(QStringLiteral("beta"), true);
    model.setPreliminaryResults({item(QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("X")),
                                 item(QStringLiteral("b"), QStringLiteral("Beta"), QStringLiteral("Y"))});
    model.select(selected);
    model.finishSearch(next);
    QCOMPARE(model.index(), expected);
    // The whole list is kept even when fewer rows are shown: the late case has eleven items for
    // ten rows.
    QCOMPARE(model.quickResults().size(), next.size());
    QVERIFY(!model.searching());
}

// One model goes through several searches in turn, so each status must also replace the one left
// by the search before it.
void CommandPaletteModelTest::statusLine() {
    CommandPaletteModel model;
    (void)model.beginSearch(QStringLiteral("q"), true);
    QCOMPARE(model.status(), CommandPaletteModel::Status::none); // one character never says "no matches"
    (void)model.beginSearch(QStringLiteral("qz"), true);
    QCOMPARE(model.status(), CommandPaletteModel::Status::none); // still searching
    model.finishSearch({});
    QCOMPARE(model.status(), CommandPaletteModel::Status::noMatches);
    (void)model.beginSearch(QStringLiteral("qz"), false);
    // Without authorization no search runs, so there is nothing to wait for and the status is
    // there at once, with no finishSearch.
    QCOMPARE(model.status(), CommandPaletteModel::Status::noMatches);
    QVERIFY(!model.showsLibrarySection(false));
    (void)model.beginSearch(QStringLiteral("qz"), true);
    model.setPreliminaryResults(items(2, QStringLiteral("l")));
    model.setFailed();
    QCOMPARE(model.status(), CommandPaletteModel::Status::searchFailed);
    QVERIFY(model.showsLibrarySection(true)); // local matches stay beside the failure
    QVERIFY(!model.showsLibrarySection(false));
}

// The kind travels as an int and detailLine casts it back. The subtitle is left out when it is
// empty, equals the title or only repeats the kind's word, so "Artist · Artist" never comes out.
void CommandPaletteModelTest::detailLine_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("expected");
    QTest::newRow("song") << int(CanvasNodeKind::song) << "Quiet Hours"
                          << "Nova Quartet" << QStringLiteral("Track · Nova Quartet");
    QTest::newRow("artist without subtitle") << int(CanvasNodeKind::artist) << "Nova"
                                             << ""
                                             << "Artist";
    QTest::newRow("subtitle equal to title") << int(CanvasNodeKind::album) << "Same"
                                             << "Same"
                                             << "Album";
    QTest::newRow("playlist") << int(CanvasNodeKind::playlist) << "Mix"
                              << "Curator" << QStringLiteral("Playlist · Curator");
    QTest::newRow("artist whose subtitle is the kind's word") << int(CanvasNodeKind::artist) << "Nova"
                                                              << "Artist"
                                                              << "Artist";
    QTest::newRow("playlist without a curator") << int(CanvasNodeKind::playlist) << "Mix"
                                                << "Playlist"
                                                << "Playlist";
    // A note has no word for its kind, so the line is empty.
    QTest::newRow("note") << int(CanvasNodeKind::note) << "Note"
                          << ""
                          << "";
}

void CommandPaletteModelTest::detailLine() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, expected);
    QCOMPARE(
        CommandPaletteModel::detailLine(item(QStringLiteral("x"), title, subtitle, CanvasNodeKind(kind))),
        expected);
}

// The music id decides and the title plays no part: "Other" with id mk-1 is on the board, while
// "One" with id mk-2 is not.
void CommandPaletteModelTest::onBoard() {
    CommandPaletteModel model;
    model.setManifest({card(1, QStringLiteral("One"))});
    QVERIFY(model.isOnBoard(item(QStringLiteral("mk-1"), QStringLiteral("Other"))));
    QVERIFY(!model.isOnBoard(item(QStringLiteral("mk-2"), QStringLiteral("One"))));
    WebCanvasManifestItem note = card(2, QStringLiteral("Note"));
    // Card and item now both have an empty id. Two empty ids are equal as strings, yet they must
    // not count as the same music.
    note.musicKitID.clear();
    model.setManifest({note});
    QVERIFY(!model.isOnBoard(item(QString(), QStringLiteral("Note"))));
}

// No application object is created, so the model has to work without an event loop.
QTEST_APPLESS_MAIN(CommandPaletteModelTest)
#include "tst_commandpalettemodel.moc"
