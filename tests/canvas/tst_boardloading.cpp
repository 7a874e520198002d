// Loading boards into the page: the stored document, the seed layout, the pending load and
// the refusal of a document that cannot be handed over.

#include "BridgeFixture.h"
#include "canvas/CanvasTask.h"
#include "canvas/page/SeedLayout.h"
#include "canvas/preview/CanvasPreviewPlayer.h"
#include "store/CanvasBoard.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace lirn;
using namespace lirn::test;

namespace {

// Checks what reaches the canvas page when a board is loaded, by comparing the exact scripts a
// recording runner was given. A board with a stored document is sent as that text; one without may
// be sent with a seed layout built from its native cards, zones and edges, which the SeedLayout
// tests check on their own. The bridge sends a load at once when the page is ready and otherwise
// parks it until the ready message, keeping the latest. The remaining tests cover a load's side
// effects, documents that cannot be encoded, and closing a board.
const QString kIdText = QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA");

// No document (nullopt) and an empty document are different cases to the bridge, so the parameter
// keeps them apart. The id is set by hand so that the expected scripts can be written out.
CanvasBoard board(const QString &idText = kIdText, std::optional<QString> document = std::nullopt) {
    CanvasBoard b(QStringLiteral("Board 1"), QString(), QStringLiteral("square.grid.2x2"));
    b.id = QUuid::fromString(idText);
    b.tldrawSnapshotJSON = std::move(document);
    return b;
}

// The kind is raw text, so a test can also pass one that names no kind. Each card gets a fresh id
// for edges to refer to; the fixed subtitle and notes reappear in the expected JSON.
CanvasNode node(const QString &kind, double x, double y, const QString &title = QStringLiteral("T")) {
    CanvasNode n;
    n.id = QUuid::createUuid();
    n.kindRaw = kind;
    n.title = title;
    n.subtitle = QStringLiteral("A");
    n.notes = QStringLiteral("n");
    n.x = x;
    n.y = y;
    return n;
}

// x and y are the centre, not a corner: a zone 200 wide at x 100 covers 0 to 200.
CanvasZone zone(const QString &title, double x, double y, double w, double h) {
    return CanvasZone(title, QStringLiteral("sub"), QStringLiteral("#FFFFFF"), x, y, w, h);
}

// The script expected after a load for a board with no listening data. Its keys are in
// alphabetical order because QJsonObject writes them sorted.
QString listeningState(const QString &id = kIdText) {
    return QStringLiteral(
               R"(window.lirnBridge?.listeningState({"board":"%1","history":{},"later":[],"views":[]}))")
        .arg(id);
}

// The last of the three scripts a load sends: an empty activity list.
const QString kNoActivity = QStringLiteral("window.lirnBridge?.setActivity([])");

// Reports through a counter in the test, since the player itself is handed over to the bridge and
// the test keeps no pointer to it.
class CountingPreview : public CanvasPreviewPlayer {
public:
    int *stops;
    explicit CountingPreview(int *s) : stops(s) {}
    void startPreview(const WebCanvasCard &) override {}
    void stopPreview() override { ++*stops; }
};

} // namespace

class BoardLoadingTest : public QObject {
    Q_OBJECT
private slots:
    void seedItemPosition_data();
    void seedItemPosition();
    void seedZoneOfCard_data();
    void seedZoneOfCard();
    void seedLayoutFromNativeRecords();
    void seedLayoutRefusesNonFiniteNumbers();
    void loadScripts_data();
    void loadScripts();
    void loadBeforeReadyRunsTheLastOneOnReady();
    void loadCancelsMapAndStopsPreview();
    void unencodableDocumentIsRefused();
    void unencodableDocumentBeforeReadyLoadsNothing();
    void forgetBoard();
};

// Seed coordinates end at 1 and -1: x 280 gives 0.5, while 1120, four times as far, gives 1 and
// not 2. Negative values keep their sign.
void BoardLoadingTest::seedItemPosition_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("seedX");
    QTest::addColumn<double>("seedY");
    QTest::newRow("far right") << 1120.0 << 0.0 << 1.0 << 0.0;
    QTest::newRow("far up") << 0.0 << -400.0 << 0.0 << -1.0;
    QTest::newRow("halfway") << 280.0 << 160.0 << 0.5 << 0.5;
}

void BoardLoadingTest::seedItemPosition() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, seedX);
    QFETCH(double, seedY);
    // The zone list is empty because the position does not depend on zones.
    const QJsonObject item = SeedLayout::item(node(QStringLiteral("song"), x, y), {});
    QCOMPARE(item.value("x").toDouble(), seedX);
    QCOMPARE(item.value("y").toDouble(), seedY);
}

void BoardLoadingTest::seedZoneOfCard_data() {
    // Zone "A" spans 0..200 by 0..100 (centre 100, 50); "B" overlaps it from 100..300.
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("zoneTitle");
    // A zone includes its left and top edges and excludes its right and bottom ones, so a card on
    // a shared border belongs to one side.
    QTest::newRow("left edge is inside") << 0.0 << 50.0 << "A";
    QTest::newRow("top edge is inside") << 50.0 << 0.0 << "A";
    QTest::newRow("bottom edge is outside") << 50.0 << 100.0 << "";
    // x 150 lies in both 0..200 and 100..300; the order of the list decides.
    QTest::newRow("overlap takes the first zone") << 150.0 << 50.0 << "A";
    // x 200 is the excluded end of A but well inside B.
    QTest::newRow("right edge of A is in B") << 200.0 << 50.0 << "B";
    QTest::newRow("outside both") << 400.0 << 50.0 << "";
}

void BoardLoadingTest::seedZoneOfCard() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, zoneTitle);
    const QJsonObject item = SeedLayout::item(node(QStringLiteral("song"), x, y),
                                              {zone("A", 100, 50, 200, 100), zone("B", 200, 50, 200, 100)});
    // A card outside the zones must lack the key altogether. The text comparison below cannot show
    // that, as a missing value also reads as an empty string.
    QCOMPARE(item.contains("zoneTitle"), !zoneTitle.isEmpty());
    QCOMPARE(item.value("zoneTitle").toString(), zoneTitle);
}

void BoardLoadingTest::seedLayoutFromNativeRecords() {
    CanvasNode song = node(QStringLiteral("song"), 0, 0, QStringLiteral("Song"));
    song.musicKitID = QStringLiteral("m1");
    // Set but empty, which is not the same as unset: this item must carry an empty artworkUrl,
    // while the next card, which sets none, must lack the key.
    song.artworkURLString = QString();
    song.releaseYear = 1977;
    song.durationSeconds = 245.5;
    song.albumTitle = QStringLiteral("Album");
    // Kind names are case-sensitive, so this card falls back to song instead of being dropped.
    CanvasNode odd = node(QStringLiteral("Album"), 10, 10, QStringLiteral("Odd")); // not a kind name
    // Notes do not become items. This one sits before the artist, so the artist's index has to
    // move from 3 to 2.
    CanvasNode note = node(QStringLiteral("note"), 20, 20, QStringLiteral("Note"));
    CanvasNode artist = node(QStringLiteral("artist"), 30, 30, QStringLiteral("Artist"));
    const QUuid elsewhere = QUuid::createUuid();

    BoardNativeRecords records;
    records.nodes = {song, odd, note, artist};
    records.zones = {zone("Roots", 0, 0, 100, 100)};
    // Edges refer to positions in the items list: song 0, odd 1, artist 2. The edge to the note
    // and the edge from an unknown id have an end without an item, so two of the four remain.
    records.edges = {CanvasEdge(song.id, artist.id, QStringLiteral("influenced"), false),
                     CanvasEdge(song.id, note.id, QStringLiteral("to a note"), false),
                     CanvasEdge(elsewhere, song.id, QStringLiteral("from nowhere"), false),
                     CanvasEdge(artist.id, odd.id, QStringLiteral("back"), false)};

    const auto layout = SeedLayout::build(records);
    QVERIFY(layout);
    QCOMPARE(layout->value("mode").toString(), QStringLiteral("populate"));
    QCOMPARE(layout->value("zones").toArray(),
             (QJsonArray{QJsonObject{{"title", "Roots"}, {"subtitle", "sub"}}}));

    const QJsonArray items = layout->value("items").toArray();
    QCOMPARE(items.size(), 3);
    const QJsonObject first = items.at(0).toObject();
    // Compares the whole object, so an extra key fails as surely as a missing one.
    QCOMPARE(first, (QJsonObject{{"musicKitId", "m1"},
                                 {"kind", "song"},
                                 {"title", "Song"},
                                 {"subtitle", "A"},
                                 {"notes", "n"},
                                 {"x", 0.0},
                                 {"y", 0.0},
                                 {"artworkUrl", ""},
                                 {"releaseYear", 1977},
                                 {"durationSeconds", 245.5},
                                 {"albumTitle", "Album"},
                                 {"zoneTitle", "Roots"}}));
    const QJsonObject second = items.at(1).toObject();
    QCOMPARE(second.value("kind").toString(), QStringLiteral("song"));
    QCOMPARE(second.value("musicKitId").toString(), QString());
    QVERIFY(!second.contains("artworkUrl"));
    QCOMPARE(items.at(2).toObject().value("kind").toString(), QStringLiteral("artist"));

    // The edge labelled back runs from the artist to the odd card, hence 2 to 1.
    QCOMPARE(layout->value("edges").toArray(),
             (QJsonArray{QJsonObject{{"fromIndex", 0}, {"toIndex", 2}, {"label", "influenced"}},
                         QJsonObject{{"fromIndex", 2}, {"toIndex", 1}, {"label", "back"}}}));
}

// JSON cannot express NaN, so a single such duration makes build return no layout at all rather
// than a damaged one.
void BoardLoadingTest::seedLayoutRefusesNonFiniteNumbers() {
    CanvasNode song = node(QStringLiteral("song"), 0, 0);
    song.durationSeconds = std::nan("");
    QVERIFY(!SeedLayout::build(BoardNativeRecords{{song}, {}, {}}));
}

void BoardLoadingTest::loadScripts_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("nativeKinds");
    QTest::addColumn<bool>("withZone");
    QTest::addColumn<QString>("expected");

    const QString doc = QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[]})");
    // The document travels as a script string with its quotes escaped, not as an object. The third
    // argument stays undefined although the song card could have seeded a layout.
    QTest::newRow("document wins over native cards")
        << doc << "song" << true
        << QStringLiteral(
               R"(window.lirnBridge?.loadBoard("%1", "{\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]}", undefined))")
               .arg(kIdText);
    QTest::newRow("nothing at all")
        << "<none>"
        << "" << false
        << QStringLiteral(R"(window.lirnBridge?.loadBoard("%1", null, undefined))").arg(kIdText);
    // Zones by themselves do not bring about a seed layout.
    QTest::newRow("only zones")
        << "<none>"
        << "" << true
        << QStringLiteral(R"(window.lirnBridge?.loadBoard("%1", null, undefined))").arg(kIdText);
    // A note counts as a native card, so a layout is sent, yet notes make no items; what arrives
    // is the zone with an empty items list.
    QTest::newRow("only notes")
        << "<none>"
        << "note" << true
        << QStringLiteral(
               R"(window.lirnBridge?.loadBoard("%1", null, {"edges":[],"items":[],"mode":"populate","zones":[{"subtitle":"sub","title":"Z"}]}))")
               .arg(kIdText);
    QTest::newRow("an empty document is still a document")
        << ""
        << "song" << false
        << QStringLiteral(R"(window.lirnBridge?.loadBoard("%1", "", undefined))").arg(kIdText);
}

void BoardLoadingTest::loadScripts() {
    QFETCH(QString, document);
    QFETCH(QString, nativeKinds);
    QFETCH(bool, withZone);
    QFETCH(QString, expected);

    BridgeFixture f;
    BoardNativeRecords records;
    if (!nativeKinds.isEmpty())
        records.nodes = {node(nativeKinds, 0, 0)};
    if (withZone)
        records.zones = {zone("Z", 0, 0, 10, 10)};
    // Captures records by reference, so the bridge sees the cards and zones set above when it asks
    // during the load.
    f.bridge->nativeRecords = [&records](const QUuid &) { return records; };

    const std::optional<QString> stored =
        document == QLatin1String("<none>") ? std::nullopt : std::optional(document);
    f.bridge->loadBoard(board(kIdText, stored));
    // Fixes content, order and number of scripts: the load, the listening state, then the
    // activity. The id must be written in upper case without braces, unlike QUuid's own text form.
    QCOMPARE(f.runner->scripts, (QStringList{expected, listeningState(), kNoActivity}));
    QCOMPARE(f.bridge->currentBoardID(), QUuid::fromString(kIdText));
    QCOMPARE(f.bridge->researchBoardID(), QUuid::fromString(kIdText));
}

void BoardLoadingTest::loadBeforeReadyRunsTheLastOneOnReady() {
    BridgeFixture f(false);
    QStringList &scripts = f.runner->scripts;
    // Writes a marker into the same list as the scripts, which makes the callback's place among
    // them visible.
    f.bridge->onReady = [&scripts] { scripts << QStringLiteral("<onReady>"); };
    const QString second = QStringLiteral("11111111-2222-3333-4444-555555555555");

    f.bridge->setTheme(true); // dropped: the page is not ready
    f.bridge->loadBoard(board(kIdText), true);
    // Replaces the parked load as a whole: the dark setting of the first is not carried over, so
    // the missing value counts as light.
    f.bridge->loadBoard(board(second), std::nullopt);
    QVERIFY(scripts.isEmpty());
    QCOMPARE(f.bridge->pendingBoardLoadID(), QUuid::fromString(second));
    QCOMPARE(f.bridge->pendingBoardLoadIsDark(), false);
    // The current board changes at once, even though the page has not been given it yet.
    QCOMPARE(f.bridge->currentBoardID(), QUuid::fromString(second));

    f.bridge->handleMessage(QStringLiteral("ready"), std::nullopt);
    // The order matters here: the page is made inert first, the theme comes before the board, and
    // onReady runs when the parked load has been sent.
    QCOMPARE(
        scripts,
        (QStringList{QStringLiteral("document.body.inert = true"),
                     QStringLiteral("window.lirnBridge?.setTheme('light')"),
                     QStringLiteral(R"(window.lirnBridge?.loadBoard("%1", null, undefined))").arg(second),
                     listeningState(second), kNoActivity, QStringLiteral("<onReady>")}));
    QVERIFY(!f.bridge->pendingBoardLoadID());

    // A second "ready" repeats the steps, with nothing pending any more.
    scripts.clear();
    f.bridge->handleMessage(QStringLiteral("ready"), std::nullopt);
    QCOMPARE(scripts,
             (QStringList{QStringLiteral("document.body.inert = true"), QStringLiteral("<onReady>")}));
}

void BoardLoadingTest::loadCancelsMapAndStopsPreview() {
    BridgeFixture f(false);
    int stops = 0;
    f.bridge->setPreviewPlayer(std::make_unique<CountingPreview>(&stops));
    f.bridge->onMapRequest = [](const MapRequest &) -> QCoro::Task<void> { co_return; };
    f.bridge->handleMessage(QStringLiteral("mapVisible"), QJsonValue(true));
    // Starts a map request whose task the next load has to cancel.
    f.bridge->handleMessage(QStringLiteral("mapRequest"),
                            objectFromText(R"({"id":"m","kind":"sonic","axes":[],"ids":[]})"));

    // Hiding the map and cancelling its task happen right away, even though the load itself is
    // only parked.
    f.bridge->loadBoard(board());
    QVERIFY(!f.bridge->mapVisible());
    QVERIFY(f.bridge->mapTask()->isCancelled());
    QCOMPARE(stops, 0); // a parked load stops no preview

    f.bridge->setIsReady(true);
    // With the page ready, the load is carried out and stops the preview, taking the count from 0
    // to 1.
    f.bridge->loadBoard(board());
    QCOMPARE(stops, 1);

    // The cancelled request never got its turn; once the bridge goes nothing holds it any more
    // (a coroutine left waiting would keep it to the end of the process).
    QPointer<CanvasTask> task = f.bridge->mapTask();
    QVERIFY(task);
    f.bridge.reset();
    QVERIFY(!task);
}

void BoardLoadingTest::unencodableDocumentIsRefused() {
    BridgeFixture f;
    int saves = 0;
    // Counts saves, so that the test can show a refused load stores nothing over the board still
    // on show.
    f.bridge->onSnapshotChanged = [&saves](const QUuid &, const QString &, qint64, bool) {
        ++saves;
        return true;
    };
    f.bridge->setBoardVisible(true);
    f.bridge->loadBoard(board());
    // Drops the scripts of the good load, leaving the list to what the refused one sends.
    f.runner->scripts.clear();

    const QString brokenID = QStringLiteral("99999999-2222-3333-4444-555555555555");
    // A high surrogate without its partner is no valid Unicode text and cannot be written as
    // UTF-8, so this document cannot be handed to the page.
    const QString broken = QStringLiteral(R"({"version":"reactflow-1","nodes":[{"title":")") + QChar(0xD800) +
                           QStringLiteral(R"("}],"edges":[]})");
    QSignalSpy failed(f.bridge.get(), &TldrawCanvasBridge::boardLoadFailed);
    f.bridge->loadBoard(board(brokenID, broken));

    // No load reaches the page: it keeps the board it shows, made inert, and its id.
    QCOMPARE(f.runner->scripts, QStringList{QStringLiteral("document.body.inert = true")});
    QCOMPARE(f.bridge->currentBoardID(), QUuid::fromString(kIdText));
    QCOMPARE(failed.count(), 1);
    // The signal names the board that was refused, while currentBoardID still names the one shown.
    QCOMPARE(failed.at(0).at(0).value<QUuid>(), QUuid::fromString(brokenID));
    QCOMPARE(f.bridge->boardLoadError(), canvasBridgeErrorText(CanvasBridgeError::boardDocumentUnreadable));
    QVERIFY(!f.bridge->boardLoadError().isEmpty());
    QCOMPARE(saves, 0);

    // The next good load clears the error and makes the page live again.
    f.runner->scripts.clear();
    f.bridge->loadBoard(board());
    QVERIFY(f.bridge->boardLoadError().isEmpty());
    // The page is made live before the new board is sent, undoing the inert state left by the
    // refusal.
    QCOMPARE(f.runner->scripts.first(), QStringLiteral("document.body.inert = false"));
    QVERIFY(f.runner->scripts.at(1).startsWith(QStringLiteral("window.lirnBridge?.loadBoard(")));
}

void BoardLoadingTest::unencodableDocumentBeforeReadyLoadsNothing() {
    BridgeFixture f(false);
    f.bridge->loadBoard(board());
    // A lone low surrogate this time. The refusal also discards the good load parked just before,
    // so neither a pending nor a current board is left.
    f.bridge->loadBoard(board(kIdText, QString(QChar(0xDC00))));
    QVERIFY(!f.bridge->pendingBoardLoadID());
    QVERIFY(!f.bridge->currentBoardID());
    f.bridge->handleMessage(QStringLiteral("ready"), std::nullopt);
    // With nothing parked, ready sends neither theme nor board, and the page stays inert.
    QCOMPARE(f.runner->scripts, QStringList{QStringLiteral("document.body.inert = true")});

    // Closing the board that failed takes its error away.
    f.bridge->forgetBoard(QUuid::fromString(kIdText));
    QVERIFY(f.bridge->boardLoadError().isEmpty());
}

void BoardLoadingTest::forgetBoard() {
    BridgeFixture f(false);
    f.bridge->loadBoard(board());
    // An id that is not loaded must leave both the current board and the parked load alone.
    f.bridge->forgetBoard(QUuid::createUuid());
    QCOMPARE(f.bridge->currentBoardID(), QUuid::fromString(kIdText));
    QVERIFY(f.bridge->pendingBoardLoadID());

    // Closing the loaded board clears the current, research and pending ids together. A leftover
    // pending load would bring the closed board back at the ready message below.
    f.bridge->forgetBoard(QUuid::fromString(kIdText));
    QVERIFY(!f.bridge->currentBoardID());
    QVERIFY(!f.bridge->researchBoardID());
    QVERIFY(!f.bridge->pendingBoardLoadID());
    f.bridge->handleMessage(QStringLiteral("ready"), std::nullopt);
    QCOMPARE(f.runner->scripts, QStringList{QStringLiteral("document.body.inert = true")});
}

// The plain Qt Test main is enough, as scripts go to the recorder and no web page is created.
QTEST_MAIN(BoardLoadingTest)
#include "tst_boardloading.moc"
