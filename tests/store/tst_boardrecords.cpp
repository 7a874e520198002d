/*
 * Tests the plain records of a board: how a new board is named, when one counts as untouched, what
 * new boards and cards start with, how card kinds and artwork links are read from text, and where
 * a zone lies. Cases that vary by input come in pairs, a _data method that fills typed columns and
 * a method that fetches them by the same column names. The other tests build their records
 * directly. The one state set outside the records is the clock, which a single test fixes and then
 * resets.
 */
#include "store/CanvasBoard.h"
#include "store/CanvasNode.h"
#include "store/CanvasZone.h"

#include "core/Clock.h"

#include <QJsonDocument>
#include <QtTest>

using namespace lirn;

class BoardRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void nextBoardName_data();
    void nextBoardName();
    void isUntouched_data();
    void isUntouched();
    void newBoardAndCard();
    void nodeKindRawValues_data();
    void nodeKindRawValues();
    void nodeKindJson();
    void artworkURL_data();
    void artworkURL();
    void zoneFrame();
};

static QList<CanvasBoard> boardsNamed(const QStringList &names) {
    QList<CanvasBoard> boards;
    for (const QString &name : names)
        boards.append(CanvasBoard(name, QString(), QStringLiteral("square.grid.2x2")));
    return boards;
}

// Expected names follow one rule: one more than the larger of the number of boards and the highest
// number read from a name. Board 7 alone gives max(1, 7) + 1 = 8, while Untitled and Mix hold no
// number and give 2 + 1 = 3.
void BoardRecordsTest::nextBoardName_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no boards") << QStringList() << "Board 1";
    QTest::newRow("count and numbers") << QStringList{"Board 1", "Board 2"} << "Board 3";
    QTest::newRow("highest number wins") << QStringList{"Board 7"} << "Board 8";
    QTest::newRow("other names count only") << QStringList{"Untitled", "Mix"} << "Board 3";
    QTest::newRow("same number twice") << QStringList{"Board 2", "Board 2"} << "Board 3";
    QTest::newRow("negative number") << QStringList{"Board -4"} << "Board 2";
    // Eight boards and no number taken give 8 + 1 = 9; had the name with the leading space counted
    // as 9, the answer would be Board 10.
    QTest::newRow("names that do not count") << QStringList{"Board 03", "Board +5", "Board 5 ", "board 5",
                                                            "Board",    "Board ",   "Board x",  " Board 9"}
                                             << "Board 9";
    // The number is the largest signed 64-bit integer, so adding one would overflow; it is left
    // out and the count gives 1 + 1 = 2.
    QTest::newRow("largest integer ignored") << QStringList{"Board 9223372036854775807"} << "Board 2";
    QTest::newRow("too large to parse") << QStringList{"Board 99999999999999999999"} << "Board 2";
    QTest::newRow("one below the largest")
        << QStringList{"Board 9223372036854775806"} << "Board 9223372036854775807";
}

void BoardRecordsTest::nextBoardName() {
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    // The lirn:: is needed because within the class the test method of the same name hides the
    // function.
    QCOMPARE(lirn::nextBoardName(boardsNamed(names)), expected);
}

// The history and document columns are QVariant so that a row can tell an absent value from an
// empty one: absent passes, while empty text or empty bytes make the board touched.
void BoardRecordsTest::isUntouched_data() {
    QTest::addColumn<QString>("askedName");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<qint64>("cachedItemCount");
    QTest::addColumn<QVariant>("history");  // QByteArray or invalid
    QTest::addColumn<QVariant>("document"); // QString or invalid
    QTest::addColumn<int>("nativeNodes");
    QTest::addColumn<bool>("expected");

    const QVariant none;
    QTest::newRow("fresh") << "Board 1"
                           << "" << qint64(0) << none << none << 0 << true;
    // Beside absence, this is the one document form expected to pass: the known version text, with
    // nodes and edges both present as empty arrays. The viewport key makes no difference.
    QTest::newRow("empty document, extra keys")
        << "Board 1"
        << "" << qint64(0) << none
        << QVariant(QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[],"viewport":{"x":0}})"))
        << 0 << true;
    QTest::newRow("name differs in case") << "board 1"
                                          << "" << qint64(0) << none << none << 0 << false;
    // Decomposed, é is e followed by a combining accent, so the asked name has five code units
    // against four in the board's, and still must count as equal.
    QTest::newRow("canonically equal name")
        << QString::fromUtf8("Caf\u00e9").normalized(QString::NormalizationForm_D) << "" << qint64(0) << none
        << none << 0 << true;
    QTest::newRow("subtitle a space") << "Board 1"
                                      << " " << qint64(0) << none << none << 0 << false;
    QTest::newRow("cards counted") << "Board 1"
                                   << "" << qint64(2) << none << none << 0 << false;
    QTest::newRow("history of an empty array")
        << "Board 1"
        << "" << qint64(0) << QVariant(QByteArray("[]")) << none << 0 << false;
    QTest::newRow("empty history bytes") << "Board 1"
                                         << "" << qint64(0) << QVariant(QByteArray("")) << none << 0 << false;
    QTest::newRow("one native card") << "Board 1"
                                     << "" << qint64(0) << none << none << 1 << false;
    QTest::newRow("other version") << "Board 1"
                                   << "" << qint64(0) << none
                                   << QVariant(QStringLiteral(
                                          R"({"version":"reactflow-2","nodes":[],"edges":[]})"))
                                   << 0 << false;
    QTest::newRow("version not text")
        << "Board 1"
        << "" << qint64(0) << none << QVariant(QStringLiteral(R"({"version":1,"nodes":[],"edges":[]})")) << 0
        << false;
    QTest::newRow("no edges") << "Board 1"
                              << "" << qint64(0) << none
                              << QVariant(QStringLiteral(R"({"version":"reactflow-1","nodes":[]})")) << 0
                              << false;
    QTest::newRow("nodes an object") << "Board 1"
                                     << "" << qint64(0) << none
                                     << QVariant(QStringLiteral(
                                            R"({"version":"reactflow-1","nodes":{},"edges":[]})"))
                                     << 0 << false;
    QTest::newRow("a card in the document")
        << "Board 1"
        << "" << qint64(0) << none
        << QVariant(QStringLiteral(R"({"version":"reactflow-1","nodes":[{"id":"a"}],"edges":[]})")) << 0
        << false;
    QTest::newRow("empty text") << "Board 1"
                                << "" << qint64(0) << none << QVariant(QString("")) << 0 << false;
    QTest::newRow("a JSON array") << "Board 1"
                                  << "" << qint64(0) << none << QVariant(QStringLiteral("[]")) << 0 << false;
    QTest::newRow("not JSON") << "Board 1"
                              << "" << qint64(0) << none << QVariant(QStringLiteral("{nodes")) << 0 << false;
}

void BoardRecordsTest::isUntouched() {
    QFETCH(QString, askedName);
    QFETCH(QString, subtitle);
    QFETCH(qint64, cachedItemCount);
    QFETCH(QVariant, history);
    QFETCH(QVariant, document);
    QFETCH(int, nativeNodes);
    QFETCH(bool, expected);

    // One row asks for the composed board name "Café" in its decomposed form.
    const bool composed = askedName.startsWith(QLatin1String("Caf"));
    CanvasBoard board(composed ? QStringLiteral("Caf\u00e9") : QStringLiteral("Board 1"), subtitle,
                      QStringLiteral("square.grid.2x2"));
    // Makes sure the two spellings really differ as stored; if they were the same, that row would
    // prove only plain equality.
    QVERIFY(!composed || board.name != askedName);
    board.cachedItemCount = cachedItemCount;
    // An invalid variant leaves the member unset, as the constructor made it; storing an empty
    // value instead would change the outcome.
    if (history.isValid())
        board.researchHistory = history.toByteArray();
    if (document.isValid())
        board.tldrawSnapshotJSON = document.toString();
    QCOMPARE(board.isUntouched(askedName, NativeContentCounts{nativeNodes, 0, 0}), expected);
}

void BoardRecordsTest::newBoardAndCard() {
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    // Fixed before the board is made, so that its two timestamps and the card's can be compared
    // for equality with a known instant.
    Clock::setFixed(instant);
    const CanvasBoard board(QStringLiteral("Blue"), QStringLiteral("Sub"), QStringLiteral("music.note"));
    QVERIFY(!board.id.isNull());
    QCOMPARE(board.createdAt, instant);
    QCOMPARE(board.updatedAt, instant);
    QCOMPARE(board.viewportX, 0.0);
    QCOMPARE(board.viewportY, 0.0);
    QCOMPARE(board.zoomScale, 1.0);
    QVERIFY(!board.tldrawSnapshotJSON && !board.researchHistory);

    CanvasNodeInit init;
    init.kind = CanvasNodeKind::note;
    init.title = QStringLiteral("n");
    init.genreNames = {QStringLiteral("Rock"), QStringLiteral("Pop")};
    const CanvasNode note(init);
    QCOMPARE(note.width, 224.0);
    QCOMPARE(note.height, 144.0);
    QCOMPARE(note.genreNamesCSV, QStringLiteral("Rock,Pop"));
    QCOMPARE(note.createdAt, instant);
    QVERIFY(!note.boardID);
    QCOMPARE(note.kind(), CanvasNodeKind::note);
    // Same init, new kind: the size follows the kind, 224 by 144 for a note and 248 by 74 for a
    // song.
    init.kind = CanvasNodeKind::song;
    QCOMPARE(CanvasNode(init).width, 248.0);
    QCOMPARE(CanvasNode(init).height, 74.0);
    QVERIFY(CanvasNode(init).id != CanvasNode(init).id);
    // setFixed() is static, so without this the fixed instant would stay in force for the tests
    // that run after.
    Clock::reset();
}

void BoardRecordsTest::nodeKindRawValues_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("kind"); // -1: none
    QTest::newRow("song") << "song" << int(CanvasNodeKind::song);
    QTest::newRow("album") << "album" << int(CanvasNodeKind::album);
    QTest::newRow("playlist") << "playlist" << int(CanvasNodeKind::playlist);
    QTest::newRow("artist") << "artist" << int(CanvasNodeKind::artist);
    QTest::newRow("note") << "note" << int(CanvasNodeKind::note);
    QTest::newRow("capital") << "Album" << -1;
    QTest::newRow("leading space") << " song" << -1;
    QTest::newRow("empty") << "" << -1;
}

// Parsing is strict and reading a card is lenient: for Album the first gives none, shown as -1,
// while the card still reports song.
void BoardRecordsTest::nodeKindRawValues() {
    QFETCH(QString, raw);
    QFETCH(int, kind);
    const std::optional<CanvasNodeKind> parsed = canvasNodeKindFromRaw(raw);
    QCOMPARE(parsed ? int(*parsed) : -1, kind);
    CanvasNode card;
    card.kindRaw = raw;
    // A card of an unknown kind reads as a song.
    QCOMPARE(card.kind(), kind < 0 ? CanvasNodeKind::song : CanvasNodeKind(kind));
}

// Turns each listed kind to JSON and back, and collects the texts on the way so that the list's
// order and completeness are pinned as well.
void BoardRecordsTest::nodeKindJson() {
    QStringList raws;
    for (CanvasNodeKind kind : allCanvasNodeKinds()) {
        raws.append(toJson(kind).toString());
        QCOMPARE(canvasNodeKindFromJson(toJson(kind)), kind);
    }
    QCOMPARE(raws, (QStringList{"song", "album", "playlist", "artist", "note"}));
    QVERIFY(!canvasNodeKindFromJson(QJsonValue(QStringLiteral("Song"))));
    QVERIFY(!canvasNodeKindFromJson(QJsonValue(1)));
}

void BoardRecordsTest::artworkURL_data() {
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QString>("expected"); // empty: none
    QTest::newRow("absent") << QVariant() << "";
    QTest::newRow("empty") << QVariant(QString("")) << "";
    // FullyEncoded writes { as %7B and } as %7D, so the size placeholders show up encoded in the
    // expected text.
    QTest::newRow("valid") << QVariant(QStringLiteral("https://img.example.com/a/{w}x{h}.jpg"))
                           << "https://img.example.com/a/%7Bw%7Dx%7Bh%7D.jpg";
    QTest::newRow("invalid host") << QVariant(QStringLiteral("http://exa mple.com/a")) << "";
    QTest::newRow("plain words") << QVariant(QStringLiteral("not a link")) << "";
}

void BoardRecordsTest::artworkURL() {
    QFETCH(QVariant, text);
    QFETCH(QString, expected);
    CanvasNode card;
    if (text.isValid())
        card.artworkURLString = text.toString();
    const std::optional<QUrl> url = card.artworkURL();
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), expected);
}

void BoardRecordsTest::zoneFrame() {
    const CanvasZone zone(QStringLiteral("Z"), QString(), QStringLiteral("#112233"), 100, 50, 200, 80);
    // The position given is the zone's centre, while the frame starts at its top left: 100 - 200 /
    // 2 = 0 and 50 - 80 / 2 = 10.
    QCOMPARE(zone.frame(), QRectF(0, 10, 200, 80));
}

QTEST_GUILESS_MAIN(BoardRecordsTest)
#include "tst_boardrecords.moc"
