// Listening state, research activity and card hydration, on a real defaults file.

#include "BridgeFixture.h"
#include "FakeMusicSource.h"
#include "canvas/ListeningStore.h"
#include "store/CanvasBoard.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace lirn;
using namespace lirn::test;

namespace {

// The bridge names boards in upper case, so this text is compared as it stands with the "board"
// value of a script, and a payload that carries it in lower case is refused.
const QString kIdText = QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA");
const QUuid kID = QUuid::fromString(kIdText);
const QString kOtherText = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QUuid kOther = QUuid::fromString(kOtherText);

// Gives the board a fixed id, so a test can write the same id into payloads and storage keys
// before the board is ever loaded.
CanvasBoard board(const QUuid &id) {
    CanvasBoard b(QStringLiteral("B"), QString(), QStringLiteral("square.grid.2x2"));
    b.id = id;
    return b;
}

// The music id is derived from the shape id ("s1" gives "m-s1"), so a test that finds "m-x" knows
// which entry came back.
QMap<QString, QString> entry(const QString &shape) {
    return {{"shapeId", shape},
            {"musicKitId", "m-" + shape},
            {"title", "t"},
            {"subtitle", "a"},
            {"kind", "song"}};
}

/// The argument of the last listeningState script, parsed.
QJsonObject lastListeningState(const RecordingJavaScriptRunner &runner) {
    // What follows the prefix is the JSON argument and the call's closing parenthesis, which
    // chopped(1) cuts off before parsing.
    const QString prefix = QStringLiteral("window.lirnBridge?.listeningState(");
    // Searched from the newest script back, because a board load and each recorded step send a
    // state of their own. Without a match the result is an empty object, so a caller that expects
    // an empty part must also check one that is filled.
    for (auto it = runner.scripts.crbegin(); it != runner.scripts.crend(); ++it) {
        if (it->startsWith(prefix))
            return objectFromText(it->mid(prefix.size()).chopped(1));
    }
    return {};
}

// One card as the page lists it, where an empty id marks a card that hydration still has to look
// up. The texts go into the JSON unescaped, so they must not hold quotes or backslashes.
QString manifestItem(const QString &shape, const QString &id, const QString &kind, const QString &title) {
    return QStringLiteral(
               R"({"shapeId":"%1","musicKitId":"%2","kind":"%3","title":"%4","subtitle":"A","x":0,"y":0,"w":1,"h":1})")
        .arg(shape, id, kind, title);
}

// A catalog answer. Artwork and year can each be left out, because hydration sends different
// fields depending on which of them are there.
MusicItemSummary found(const QString &id, std::optional<QString> artwork, std::optional<qint64> year) {
    MusicItemSummary item;
    item.id = id;
    item.title = id;
    item.artworkURLString = std::move(artwork);
    item.releaseYear = year;
    return item;
}

} // namespace

// Each test drives the bridge through its own fixture and then looks at two places: the scripts
// the recording runner collected, which is what the page would be told, and a ListeningStore on
// the same defaults, which is what was kept. Script lists are cleared after a load, since loading
// sends scripts too.
class CanvasActivityTest : public QObject {
    Q_OBJECT
private slots:
    void recordListening();
    void listeningStepForAnotherBoardIsOnlyStored();
    void oldHeardValueThatIsNotAListIsReplaced();
    void unreadableStoredEntriesDoNotBlockTheState();
    void saveListening_data();
    void saveListening();
    void listeningSurvivesReopeningTheDefaults();
    void canvasJobs();
    void hydrationSendsWhatWasFound();
    void hydrationNeedsReadyAndAuthorized();
    void hydrationAfterBoardSwitchSendsNothing();
};

void CanvasActivityTest::recordListening() {
    BridgeFixture f;
    f.bridge->loadBoard(board(kID));
    // Drops what the load sent, so the count of three below stands for one script per recorded
    // step.
    f.runner->scripts.clear();

    // The third step returns to s1 with nothing left to play: "last" moves back to s1 and
    // "remaining" becomes empty, while "heard" stays s1, s2, because a shape heard twice is listed
    // once at its first place.
    f.bridge->recordListening(kID, QStringLiteral("s1"), {entry("s1"), entry("s2")});
    f.bridge->recordListening(kID, QStringLiteral("s2"), {entry("s2")});
    f.bridge->recordListening(kID, QStringLiteral("s1"), {});

    QCOMPARE(f.runner->scripts.size(), 3);
    const QJsonObject state = lastListeningState(*f.runner);
    QCOMPARE(state.value("board").toString(), kIdText);
    const QJsonObject history = state.value("history").toObject();
    QCOMPARE(history.value("heard").toArray(), (QJsonArray{"s1", "s2"}));
    QCOMPARE(history.value("last").toString(), QStringLiteral("s1"));
    QCOMPARE(history.value("remaining").toArray(), QJsonArray());
    // A second store on the same defaults finds the list, so the history lives in the defaults and
    // not just in the bridge.
    QCOMPARE(ListeningStore(*f.defaults).heard(kID), (QStringList{"s1", "s2"}));
}

void CanvasActivityTest::listeningStepForAnotherBoardIsOnlyStored() {
    BridgeFixture f;
    f.bridge->loadBoard(board(kID));
    f.runner->scripts.clear();
    f.bridge->recordListening(kOther, QStringLiteral("x"), {entry("x")});
    QVERIFY(f.runner->scripts.isEmpty());

    // Showing the other board sends the step recorded while it was hidden, including the entries
    // that remained to be played.
    f.bridge->loadBoard(board(kOther));
    const QJsonObject history = lastListeningState(*f.runner).value("history").toObject();
    QCOMPARE(history.value("last").toString(), QStringLiteral("x"));
    QCOMPARE(history.value("remaining").toArray().first().toObject().value("musicKitId").toString(),
             QStringLiteral("m-x"));
}

void CanvasActivityTest::oldHeardValueThatIsNotAListIsReplaced() {
    BridgeFixture f;
    // "heard" is a string here where a list belongs. The old s0 is not carried over into the new
    // list, which starts again with s1 alone.
    f.defaults->setValue(ListeningStore::historyKey(kID), QStringLiteral(R"({"heard":"s0","last":"s0"})"));
    f.bridge->recordListening(kID, QStringLiteral("s1"), {});
    QCOMPARE(ListeningStore(*f.defaults).heard(kID), QStringList{"s1"});
}

void CanvasActivityTest::unreadableStoredEntriesDoNotBlockTheState() {
    // One stored value that cannot be read, or a bad entry in a list, must not keep the page
    // from its listening state: the rest still goes out.
    BridgeFixture f;
    // Of the five entries the number, the string and the null are dropped, and the two objects go
    // out in their stored order.
    f.defaults->setValue(ListeningStore::listenLaterKey(),
                         QStringLiteral(R"([{"id":"keep"},3,"x",null,{"id":"too"}])"));
    // Broken JSON for the views and a plain number for the history: each is sent as empty, an
    // empty list for one and an empty object for the other.
    f.defaults->setValue(ListeningStore::viewsKey(kID), QStringLiteral("[{not json"));
    f.defaults->setValue(ListeningStore::historyKey(kID), QVariant(42));
    f.bridge->loadBoard(board(kID));

    const QJsonObject state = lastListeningState(*f.runner);
    // This filled list also proves that a state was sent at all; the two empty values below would
    // look the same without any script.
    QCOMPARE(state.value("later").toArray(),
             (QJsonArray{QJsonObject{{"id", "keep"}}, QJsonObject{{"id", "too"}}}));
    QCOMPARE(state.value("views").toArray(), QJsonArray());
    QCOMPARE(state.value("history").toObject(), QJsonObject());

    // Recording a step still works on top of the unreadable history and puts a readable one in its
    // place.
    f.bridge->recordListening(kID, QStringLiteral("s1"), {});
    QCOMPARE(lastListeningState(*f.runner).value("history").toObject().value("last").toString(),
             QStringLiteral("s1"));
}

// "views" and "later" hold the JSON expected in the store after the message; the marker "<old>"
// stands for the value that was there before, so that list must not have been touched.
void CanvasActivityTest::saveListening_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("boardShown");
    QTest::addColumn<QString>("views");
    QTest::addColumn<QString>("later");

    const QString id = kIdText;
    QTest::newRow("both lists")
        << QStringLiteral(R"({"board":"%1","views":[{"v":1}],"later":[{"l":1}]})").arg(id) << true
        << R"([{"v":1}])"
        << R"([{"l":1}])";
    QTest::newRow("only later leaves views")
        << QStringLiteral(R"({"board":"%1","later":[{"l":2}]})").arg(id) << true << "<old>"
        << R"([{"l":2}])";
    QTest::newRow("entries with null are kept as JSON")
        << QStringLiteral(R"({"board":"%1","views":[{"v":null}]})").arg(id) << true << R"([{"v":null}])"
        << "<old>";
    // The two lists are judged separately: [1,2] is turned down and the old views stay, while the
    // valid later list from the same message is stored.
    QTest::newRow("a list of non-objects is refused, the other list kept")
        << QStringLiteral(R"({"board":"%1","views":[1,2],"later":[{"l":3}]})").arg(id) << true << "<old>"
        << R"([{"l":3}])";
    QTest::newRow("views not a list")
        << QStringLiteral(R"({"board":"%1","views":{"v":1}})").arg(id) << true << "<old>"
        << "<old>";
    // Both lists are empty and valid, so a save that went through would show as cleared lists.
    // Only the letter case of the id keeps the old values here.
    QTest::newRow("board id in lower case")
        << QStringLiteral(R"({"board":"%1","views":[],"later":[]})").arg(id.toLower()) << true << "<old>"
        << "<old>";
    QTest::newRow("no board") << R"({"views":[],"later":[]})" << true << "<old>"
                              << "<old>";
    // The payload is complete and names a real id, but it is refused because the bridge shows no
    // board to match it.
    QTest::newRow("no board shown") << QStringLiteral(R"({"board":"%1","views":[],"later":[]})").arg(id)
                                    << false << "<old>"
                                    << "<old>";
    QTest::newRow("not a dictionary") << QStringLiteral(R"(["%1"])").arg(id) << true << "<old>"
                                      << "<old>";
}

void CanvasActivityTest::saveListening() {
    QFETCH(QString, payload);
    QFETCH(bool, boardShown);
    QFETCH(QString, views);
    QFETCH(QString, later);

    BridgeFixture f;
    const QString old = QStringLiteral(R"([{"old":true}])");
    // Both lists are filled beforehand, since a refused message can only be told from a stored
    // empty list if there was something to lose.
    f.defaults->setValue(ListeningStore::viewsKey(kID), old);
    f.defaults->setValue(ListeningStore::listenLaterKey(), old);
    if (boardShown)
        f.bridge->loadBoard(board(kID));
    // Cleared after the load, so the last check sees just the save: the page already has the lists
    // it sent and gets no script back.
    f.runner->scripts.clear();

    f.bridge->handleMessage(QStringLiteral("saveListening"), payloadFromText(payload));
    const ListeningStore store(*f.defaults);
    // Turns the marker into the old list and parses other text as it is. The comparison is between
    // parsed arrays, so spacing in the stored text does not matter.
    auto expect = [&old](const QString &text) {
        return QJsonDocument::fromJson((text == QLatin1String("<old>") ? old : text).toUtf8()).array();
    };
    QCOMPARE(store.views(kID), expect(views));
    QCOMPARE(store.listenLater(), expect(later));
    QVERIFY(f.runner->scripts.isEmpty());
}

// The comma and the equals sign in the values are there because a settings file may use such
// characters itself; they have to come back unchanged and not split a value.
void CanvasActivityTest::listeningSurvivesReopeningTheDefaults() {
    BridgeFixture f;
    f.bridge->loadBoard(board(kID));
    f.bridge->handleMessage(
        QStringLiteral("saveListening"),
        payloadFromText(QStringLiteral(R"({"board":"%1","views":[{"name":"a, b"}],"later":[{"t":"x=1"}]})")
                            .arg(kIdText)));
    f.bridge->recordListening(kID, QStringLiteral("s,1"), {entry("s,1")});
    // The second Defaults object reads the file, so the values must be written out before it is
    // opened.
    QVERIFY(f.defaults->sync());

    Defaults reopened(f.defaults->filePath());
    const ListeningStore store(reopened);
    QCOMPARE(store.views(kID), (QJsonArray{QJsonObject{{"name", "a, b"}}}));
    QCOMPARE(store.listenLater(), (QJsonArray{QJsonObject{{"t", "x=1"}}}));
    QCOMPARE(store.heard(kID), QStringList{"s,1"});

    // Removing a board takes its history and views along. The listen-later list has a key without
    // a board id, is shared by the boards and therefore stays.
    ListeningStore(*f.defaults).removeBoard(kID);
    QVERIFY(!f.defaults->contains(ListeningStore::historyKey(kID)));
    QVERIFY(!f.defaults->contains(ListeningStore::viewsKey(kID)));
    QVERIFY(f.defaults->contains(ListeningStore::listenLaterKey()));
}

void CanvasActivityTest::canvasJobs() {
    BridgeFixture f(false);
    QSignalSpy changed(f.bridge.get(), &TldrawCanvasBridge::canvasJobsChanged);
    // Two jobs belong to kID, one to kOther and one to no board, so each of the three cases below
    // selects a different set.
    const QList<ResearchJob> jobs{{QUuid::createUuid(), "a", {"s1", "s2"}, std::nullopt, kID},
                                  {QUuid::createUuid(), "b", {"s3"}, QStringLiteral("e1"), kID},
                                  {QUuid::createUuid(), "c", {"x"}, std::nullopt, kOther},
                                  {QUuid::createUuid(), "d", {"y"}, std::nullopt, std::nullopt}};
    f.bridge->setCanvasJobs(jobs);
    // The same list a second time is no change, so the signal count stays at one.
    f.bridge->setCanvasJobs(jobs);
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.runner->scripts.isEmpty()); // stored, not sent, before the page is ready

    // The next load on a ready page sends this board's jobs.
    f.bridge->setIsReady(true);
    f.bridge->loadBoard(board(kID));
    // The jobs go out in list order, and "edge" appears just for the job that has one. Keys are in
    // alphabetical order because QJsonObject sorts them.
    QCOMPARE(f.runner->scripts.last(),
             QStringLiteral(
                 R"(window.lirnBridge?.setActivity([{"nodes":["s1","s2"]},{"edge":"e1","nodes":["s3"]}]))"));

    // With no board shown, exactly the jobs without a board are marked.
    f.bridge->forgetBoard(kID);
    f.bridge->setCanvasJobs(jobs);
    QCOMPARE(f.runner->scripts.last(),
             QStringLiteral(R"(window.lirnBridge?.setActivity([{"nodes":["y"]}]))"));

    // No job belongs to this new board, yet an empty list is sent: the page needs it to take away
    // the mark left on "y".
    f.bridge->loadBoard(board(QUuid::createUuid()));
    QCOMPARE(f.runner->scripts.last(), QStringLiteral("window.lirnBridge?.setActivity([])"));
}

void CanvasActivityTest::hydrationSendsWhatWasFound() {
    BridgeFixture f;
    f.bridge->loadBoard(board(kID));
    f.runner->scripts.clear();
    // The runner gives this card list as the answer to whatever script it is asked to run, so
    // hydration takes it for the page's manifest.
    f.runner->answer = [](const QString &) {
        return JavaScriptResult{false, QStringLiteral("[%1,%2,%3,%4]")
                                           .arg(manifestItem("s1", "", "song", "Found"),
                                                manifestItem("s2", "m2", "song", "Has id"),
                                                manifestItem("s3", "", "mixtape", "Odd kind"),
                                                manifestItem("s4", "", "note", "Missing"))};
    };
    FakeMusicSource music;
    // The fake catalog is keyed by the title asked for; "Missing" is left out on purpose.
    music.catalog.insert(QStringLiteral("Found"), found(QStringLiteral("c1"), std::nullopt, 1999));
    music.catalog.insert(QStringLiteral("Odd kind"),
                         found(QStringLiteral("c3"), QStringLiteral("https://img/3.jpg"), std::nullopt));

    QCoro::waitFor(f.bridge->hydrateCards(&music));
    // s2 already has an id and is skipped. The unknown kind "mixtape" is looked up as an album,
    // while "note" is passed on as it is.
    QCOMPARE(music.lookups, (QStringList{"song|Found|A|", "album|Odd kind|A|", "note|Missing|A|"}));
    // Not through QStringLiteral: moc cannot read a raw string with unbalanced brackets in a macro.
    const QString expected = QString::fromUtf8(
        R"(window.lirnBridge?.hydrateCards([{"artworkUrl":"lirn-art://item/c1","musicKitId":"c1","releaseYear":1999,"shapeId":"s1"},)"
        R"({"artworkUrl":"https://img/3.jpg","musicKitId":"c3","shapeId":"s3"}]))");
    // For s1 no artwork was found, so its link is built from the found id c1; s3 keeps the link it
    // got and has no year. s4 was looked up without a result and does not appear.
    QCOMPARE(f.runner->scripts.last(), expected);
}

void CanvasActivityTest::hydrationNeedsReadyAndAuthorized() {
    FakeMusicSource music;
    {
        BridgeFixture f(false);
        QCoro::waitFor(f.bridge->hydrateCards(&music));
        QVERIFY(f.runner->scripts.isEmpty());
    }
    {
        BridgeFixture f;
        // The flag belongs to the music source shared by the blocks, so the next block has to set
        // it back. Without permission not even the manifest is asked for.
        music.authorized = false;
        QCoro::waitFor(f.bridge->hydrateCards(&music));
        QVERIFY(f.runner->scripts.isEmpty());
    }
    {
        // Every card already has an id: nothing is looked up or sent.
        BridgeFixture f;
        music.authorized = true;
        f.runner->answer = [](const QString &) {
            return JavaScriptResult{false, QStringLiteral("[%1]").arg(manifestItem("s1", "m1", "song", "T"))};
        };
        QCoro::waitFor(f.bridge->hydrateCards(&music));
        // The single script is the request for the manifest; no hydrateCards script follows it.
        QCOMPARE(f.runner->scripts.size(), 1);
        QVERIFY(music.lookups.isEmpty());
    }
}

void CanvasActivityTest::hydrationAfterBoardSwitchSendsNothing() {
    // Shape ids name cards of the board the run started on: after a switch they must not
    // reach the other board.
    BridgeFixture f;
    f.bridge->loadBoard(board(kID));
    f.runner->answer = [](const QString &) {
        return JavaScriptResult{false, QStringLiteral("[%1,%2]").arg(manifestItem("s1", "", "song", "A"),
                                                                     manifestItem("s2", "", "song", "B"))};
    };
    FakeMusicSource music;
    // The delay holds the first lookup open long enough for the board to change while the run is
    // waiting on it.
    music.lookupDelay = std::chrono::milliseconds(30);
    music.catalog.insert(QStringLiteral("A"), found(QStringLiteral("c1"), std::nullopt, std::nullopt));
    music.catalog.insert(QStringLiteral("B"), found(QStringLiteral("c2"), std::nullopt, std::nullopt));

    // The task is kept rather than waited for at once, because the switch has to happen in the
    // middle of the run. The run uses the music source by pointer, so it must finish before that
    // goes away.
    auto run = f.bridge->hydrateCards(&music);
    QTRY_COMPARE(music.lookups.size(), 1);
    f.bridge->loadBoard(board(kOther));
    // Cleared after the switch, which sends scripts of its own; anything found later can only come
    // from the old run.
    f.runner->scripts.clear();
    QCoro::waitFor(run);
    QVERIFY(f.runner->scripts.isEmpty());
    QCOMPARE(music.lookups.size(), 1); // the rest of the run is not looked up either
}

QTEST_MAIN(CanvasActivityTest)
#include "tst_canvasactivity.moc"
