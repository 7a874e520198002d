// The scripts the bridge evaluates in the page, and what its awaited calls make of the answers.

#include "BridgeFixture.h"
#include "canvas/page/PageScriptEncoding.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"
#include "store/SemanticLensPreset.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace lirn;
using namespace lirn::test;

namespace {

using Call = std::function<void(TldrawCanvasBridge &)>;

MusicItemSummary item(const QString &id, CanvasNodeKind kind) {
    MusicItemSummary summary;
    summary.id = id;
    summary.kind = kind;
    summary.title = QStringLiteral("T");
    summary.subtitle = QStringLiteral("A");
    return summary;
}

const QHash<QString, Call> &calls() {
    static const QHash<QString, Call> table{
        {"focusShape", [](TldrawCanvasBridge &b) { b.focusShape(QStringLiteral("a\"b\\c")); }},
        {"addNote",
         [](TldrawCanvasBridge &b) { b.addMusicItem(item(QStringLiteral("m1"), CanvasNodeKind::note)); }},
        {"addAtPoint",
         [](TldrawCanvasBridge &b) {
             MusicItemSummary album = item(QStringLiteral("m2"), CanvasNodeKind::album);
             album.artworkURLString = QString();
             album.releaseYear = 1979;
             album.isFavorite = true;
             b.addMusicItem(album, QPointF(120, 80));
         }},
        {"search",
         [](TldrawCanvasBridge &b) {
             MusicItemSummary song = item(QStringLiteral("m3"), CanvasNodeKind::song);
             song.artworkURLString = QString();
             song.durationSeconds = 201.5;
             song.isLibraryItem = true;
             song.isFavorite = true;
             b.sendSearchResults({song, item(QStringLiteral("m4"), CanvasNodeKind::note)}, true, false);
         }},
        {"cardTracks", [](TldrawCanvasBridge &b) { b.sendCardTracks(QStringLiteral("s1"), {}); }},
        {"missing", [](TldrawCanvasBridge &b) { b.researchWholeBoardOnPage(ResearchAction::missing); }},
        {"liner", [](TldrawCanvasBridge &b) { b.researchWholeBoardOnPage(ResearchAction::liner); }},
        {"favorites",
         [](TldrawCanvasBridge &b) {
             b.sendFavorites(QSet<QString>{QStringLiteral("f1")},
                             {item(QStringLiteral("f1"), CanvasNodeKind::song)});
         }},
        {"toggleMap",
         [](TldrawCanvasBridge &b) {
             SemanticLensPreset lens{"p", "Mood", "dark", "light", "slow", "fast", "l", "r", "b", "t", false};
             b.toggleMap({lens});
         }},
        {"embeddingKey", [](TldrawCanvasBridge &b) { b.embeddingKeyChanged(); }},
        {"generation",
         [](TldrawCanvasBridge &b) {
             b.applyAIGeneration(QJsonObject{{"mode", "attachCluster"}, {"centerShapeId", "s1"}});
         }},
        {"result",
         [](TldrawCanvasBridge &b) {
             b.sendResearchResult(QJsonObject{{"action", "roots"}});
         }},
        {"nonFiniteResult",
         [](TldrawCanvasBridge &b) {
             b.sendResearchResult(QJsonObject{{"x", qInf()}});
         }},
        {"mapResult",
         [](TldrawCanvasBridge &b) {
             b.sendMapResult(QJsonObject{{"id", "m"}});
         }},
        {"previewStatus",
         [](TldrawCanvasBridge &b) {
             b.sendPreviewStatus(*pagescript::stringLiteral(QStringLiteral("s\"1")), QStringLiteral("busy"));
         }},
        {"darkTheme", [](TldrawCanvasBridge &b) { b.setTheme(true); }},
        {"reduceMotion", [](TldrawCanvasBridge &b) { b.setReduceMotion(true); }},
        {"motionAgain", [](TldrawCanvasBridge &b) { b.setReduceMotion(false); }},
        {"hidden",
         [](TldrawCanvasBridge &b) {
             b.setBoardVisible(false);
             b.setBoardVisible(false);
         }},
        {"shown", [](TldrawCanvasBridge &b) { b.setBoardVisible(true); }},
        {"history",
         [](TldrawCanvasBridge &b) {
             b.researchHistoryRows = [] {
                 return TldrawCanvasBridge::ResearchRows{QJsonArray{QJsonObject{{"otherBoard", "B"}}}, {}};
             };
             b.sharedResearchSources = [] { return TldrawCanvasBridge::ResearchRows{QJsonArray{}, {}}; };
             b.showResearchLibrary();
         }},
        {"historyFailed",
         [](TldrawCanvasBridge &b) {
             b.researchHistoryRows = [] {
                 return TldrawCanvasBridge::ResearchRows{{}, QStringLiteral("no boards")};
             };
             b.showResearchLibrary();
         }},
    };
    return table;
}

} // namespace

class BridgeFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    void scripts_data();
    void scripts();
    void researchPreviewComesFirstEvenWhenNotReady();
    void manifest_data();
    void manifest();
    void takePendingSnapshot_data();
    void takePendingSnapshot();
    void canDiscardDraft_data();
    void canDiscardDraft();
    void cardContext_data();
    void cardContext();
    void awaitedCallsWithoutPage();
    void awaitedCallsEndWhenThePageGoes_data();
    void awaitedCallsEndWhenThePageGoes();
    void resultKeepsTypingFocus();
    void resultMixIsKept_data();
    void resultMixIsKept();
};

void BridgeFunctionsTest::scripts_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("needsReady");

    QTest::newRow("focusShape escapes")
        << "focusShape" << QStringList{R"(window.lirnBridge?.focusShape("a\"b\\c"))"} << true;
    QTest::newRow("note added as song with scheme artwork")
        << "addNote"
        << QStringList{R"(window.lirnBridge?.addMusicItem({"artworkUrl":"lirn-art://item/m1","kind":"song","musicKitId":"m1","subtitle":"A","title":"T"}))"}
        << true;
    QTest::newRow("added at a point keeps empty artwork")
        << "addAtPoint"
        << QStringList{R"(window.lirnBridge?.addMusicItem({"artworkUrl":"","kind":"album","musicKitId":"m2","releaseYear":1979,"subtitle":"A","title":"T"}, 120.0, 80.0))"}
        << true;
    QTest::newRow("search results")
        << "search"
        << QStringList{R"(window.lirnBridge?.receiveSearchResults([{"durationSeconds":201.5,"inLibrary":true,"isFavorite":true,"kind":"song","musicKitId":"m3","subtitle":"A","title":"T"},{"kind":"song","musicKitId":"m4","subtitle":"A","title":"T"}], true, false))"}
        << true;
    QTest::newRow("empty track list")
        << "cardTracks"
        << QStringList{R"(window.lirnBridge?.receiveCardTracks({"shapeId":"s1","tracks":[]}))"} << true;
    QTest::newRow("missing links") << "missing" << QStringList{"window.lirnBridge?.researchBoard('missing')"}
                                   << false;
    QTest::newRow("liner notes") << "liner" << QStringList{"window.lirnBridge?.researchBoard('liner')"}
                                 << false;
    QTest::newRow("favourites") << "favorites"
                                << QStringList{R"(window.lirnBridge?.setFavorites(["f1"], [["T","A"]]))"}
                                << false;
    QTest::newRow("map presets in field order")
        << "toggleMap"
        << QStringList{R"(window.lirnBridge?.toggleMap([{"id":"p","name":"Mood","leftLabel":"dark","rightLabel":"light","bottomLabel":"slow","topLabel":"fast","leftPrompt":"l","rightPrompt":"r","bottomPrompt":"b","topPrompt":"t","isPCA":false}]))"}
        << true;
    QTest::newRow("embedding key changed")
        << "embeddingKey" << QStringList{"window.lirnBridge?.embeddingKeyChanged()"} << true;
    QTest::newRow("generated cards")
        << "generation"
        << QStringList{R"(window.lirnBridge?.applyAIGeneration({"centerShapeId":"s1","mode":"attachCluster"}))"}
        << true;
    QTest::newRow("research result")
        << "result" << QStringList{R"(window.lirnBridge?.researchResult({"action":"roots"}))"} << true;
    QTest::newRow("result with a non-finite number") << "nonFiniteResult" << QStringList() << true;
    QTest::newRow("map result") << "mapResult" << QStringList{R"(window.lirnBridge?.mapResult({"id":"m"}))"}
                                << false;
    QTest::newRow("preview status") << "previewStatus"
                                    << QStringList{R"(window.lirnBridge?.previewStatus("s\"1", 'busy'))"}
                                    << false;
    QTest::newRow("dark theme") << "darkTheme" << QStringList{"window.lirnBridge?.setTheme('dark')"} << true;
    QTest::newRow("less motion") << "reduceMotion" << QStringList{"window.lirnBridge?.setReduceMotion(true)"}
                                 << true;
    QTest::newRow("motion again") << "motionAgain" << QStringList{"window.lirnBridge?.setReduceMotion(false)"}
                                  << true;
    QTest::newRow("hidden twice") << "hidden"
                                  << QStringList{"document.body.inert = true", "document.body.inert = true"}
                                  << true;
    QTest::newRow("shown") << "shown" << QStringList{"document.body.inert = false"} << true;
    QTest::newRow("research library")
        << "history"
        << QStringList{R"(window.lirnBridge?.researchResult({"action":"history","history":[{"otherBoard":"B"}],"shared":[]}))"}
        << true;
    QTest::newRow("research library failed")
        << "historyFailed"
        << QStringList{R"(window.lirnBridge?.researchResult({"action":"history","error":"no boards"}))"}
        << true;
}

void BridgeFunctionsTest::scripts() {
    QFETCH(QString, call);
    QFETCH(QStringList, expected);
    QFETCH(bool, needsReady);

    for (bool ready : {true, false}) {
        BridgeFixture f(ready);
        calls().value(call)(*f.bridge);
        const QStringList want = ready || !needsReady ? expected : QStringList();
        QCOMPARE(f.runner->scripts, want);
    }
    // A runner that goes away is let go of: the call reaches nothing and leaves nothing behind
    // for the runner attached next.
    BridgeFixture f;
    auto orphan = std::make_unique<RecordingJavaScriptRunner>();
    f.bridge->attachRunner(orphan.get());
    orphan.reset();
    QVERIFY(!f.bridge->javaScriptRunner());
    calls().value(call)(*f.bridge);
    f.bridge->attachRunner(f.runner.get());
    QCoreApplication::processEvents();
    QCOMPARE(f.runner->scripts, QStringList());
}

void BridgeFunctionsTest::researchPreviewComesFirstEvenWhenNotReady() {
    BridgeFixture f(false);
    int previews = 0;
    f.bridge->onResearchPreview = [&previews] { ++previews; };
    f.bridge->sendResearchResult(QJsonObject{{"action", "roots"}});
    f.bridge->showResearchLibrary();
    QCOMPARE(previews, 2);
    QVERIFY(f.runner->scripts.isEmpty());
}

namespace {

JavaScriptResult text(const QString &t) {
    return {false, t};
}
JavaScriptResult failure() {
    return {true, {}};
}
JavaScriptResult nothing() {
    return {false, {}};
}
JavaScriptResult null() {
    return {false, QVariant::fromValue(nullptr)};
}

const QString kItem = QStringLiteral(
    R"({"shapeId":"s1","musicKitId":"","kind":"song","title":"T","subtitle":"A","x":1,"y":2,"w":3,"h":4})");

} // namespace

Q_DECLARE_METATYPE(JavaScriptResult)

void BridgeFunctionsTest::manifest_data() {
    QTest::addColumn<JavaScriptResult>("answer");
    QTest::addColumn<int>("count");
    QTest::newRow("two items") << text(QStringLiteral("[%1,%1]").arg(kItem)) << 2;
    QTest::newRow("one bad item fails all")
        << text(QStringLiteral(R"([%1,{"shapeId":"s2"}])").arg(kItem)) << 0;
    QTest::newRow("not JSON") << text(QStringLiteral("[oops")) << 0;
    QTest::newRow("not text") << JavaScriptResult{false, QVariantList{}} << 0;
    QTest::newRow("nothing") << nothing() << 0;
    QTest::newRow("script threw") << failure() << 0;
}

void BridgeFunctionsTest::manifest() {
    QFETCH(JavaScriptResult, answer);
    QFETCH(int, count);
    BridgeFixture f;
    f.runner->answer = [answer](const QString &) { return answer; };
    const QList<WebCanvasManifestItem> items = QCoro::waitFor(f.bridge->manifest());
    QCOMPARE(items.size(), count);
    QCOMPARE(f.runner->scripts, QStringList{"JSON.stringify(window.lirnBridge?.getManifest() ?? [])"});
}

void BridgeFunctionsTest::takePendingSnapshot_data() {
    QTest::addColumn<JavaScriptResult>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("handed");
    QVariantMap doc{
        {"boardId", "6B29FC40-CA47-1067-B31D-00DD010662DA"},
        {"snapshotJSON", R"({"version":"reactflow-1","nodes":[{"id":"a"},{"id":"b"}],"edges":[]})"},
        {"itemCount", 2},
        {"edited", true}};
    QVariantMap bad = doc;
    bad.remove("edited");
    QTest::newRow("document") << JavaScriptResult{false, doc} << true << 1;
    QTest::newRow("document that does not decode") << JavaScriptResult{false, bad} << false << 0;
    QTest::newRow("null: nothing pending") << null() << true << 0;
    QTest::newRow("undefined: nothing pending") << nothing() << true << 0;
    QTest::newRow("script threw") << failure() << false << 0;
    QTest::newRow("a string") << text("{}") << false << 0;
}

void BridgeFunctionsTest::takePendingSnapshot() {
    QFETCH(JavaScriptResult, answer);
    QFETCH(bool, saved);
    QFETCH(int, handed);
    BridgeFixture f;
    int calls = 0;
    f.bridge->onSnapshotChanged = [&calls](const QUuid &, const QString &, qint64 count, bool edited) {
        ++calls;
        return count == 2 && edited;
    };
    CanvasBoard board(QStringLiteral("Board"), QString(), QStringLiteral("music.note"));
    board.id = QUuid(QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA"));
    f.bridge->loadBoard(board);
    f.runner->scripts.clear();
    f.runner->answer = [answer](const QString &) { return answer; };
    QCOMPARE(QCoro::waitFor(f.bridge->takePendingSnapshot()), saved);
    QCOMPARE(calls, handed);
    QCOMPARE(f.runner->scripts, QStringList{"window.lirnBridge?.takePendingSnapshot() ?? null"});
}

void BridgeFunctionsTest::canDiscardDraft_data() {
    QTest::addColumn<JavaScriptResult>("answer");
    QTest::addColumn<bool>("discard");
    QTest::newRow("true") << JavaScriptResult{false, true} << true;
    QTest::newRow("false") << JavaScriptResult{false, false} << false;
    QTest::newRow("text") << text("true") << false;
    QTest::newRow("null") << null() << false;
    QTest::newRow("nothing") << nothing() << false;
    QTest::newRow("script threw") << failure() << false;
}

void BridgeFunctionsTest::canDiscardDraft() {
    QFETCH(JavaScriptResult, answer);
    QFETCH(bool, discard);
    BridgeFixture f;
    f.runner->answer = [answer](const QString &) { return answer; };
    const QUuid id = QUuid::fromString(QStringLiteral("6b29fc40-ca47-1067-b31d-00dd010662da"));
    QCOMPARE(QCoro::waitFor(f.bridge->canDiscardDraft(id)), discard);
    QCOMPARE(f.runner->scripts,
             QStringList{"window.lirnBridge?.canDiscardDraft('6B29FC40-CA47-1067-B31D-00DD010662DA')"});
}

void BridgeFunctionsTest::cardContext_data() {
    QTest::addColumn<JavaScriptResult>("answer");
    QTest::addColumn<int>("connections");
    const QString connection = QStringLiteral(
        R"({"edgeId":"e","direction":"outgoing","label":"l","curatorNote":"","neighborShapeId":"s2","neighborMusicKitId":"","neighborKind":"song","neighborTitle":"U","neighborSubtitle":"B"})");
    QTest::newRow("context")
        << text(QStringLiteral(R"({"shapeId":"s1","title":"T","subtitle":"A","notes":"","connections":[%1]})")
                    .arg(connection))
        << 1;
    QTest::newRow("null notes")
        << text(R"({"shapeId":"s1","title":"T","subtitle":"A","notes":null,"connections":[]})") << -1;
    QTest::newRow("no connections key")
        << text(R"({"shapeId":"s1","title":"T","subtitle":"A","notes":""})") << -1;
    QTest::newRow("undefined through JSON.stringify") << text("null") << -1;
    QTest::newRow("script threw") << failure() << -1;
}

void BridgeFunctionsTest::cardContext() {
    QFETCH(JavaScriptResult, answer);
    QFETCH(int, connections);
    BridgeFixture f;
    f.runner->answer = [answer](const QString &) { return answer; };
    const auto context =
        QCoro::waitFor(f.bridge->cardContext(QStringLiteral("s1"), std::nullopt, QStringLiteral("T")));
    QCOMPARE(context ? int(context->connections.size()) : -1, connections);
    QCOMPARE(
        f.runner->scripts,
        QStringList{
            R"(JSON.stringify(window.lirnBridge?.getCardContext({"musicKitId":"","shapeId":"s1","title":"T"}) ?? null))"});
}

void BridgeFunctionsTest::awaitedCallsWithoutPage() {
    BridgeFixture f(false);
    QVERIFY(QCoro::waitFor(f.bridge->manifest()).isEmpty());
    QVERIFY(QCoro::waitFor(f.bridge->takePendingSnapshot()));
    QVERIFY(QCoro::waitFor(f.bridge->canDiscardDraft(QUuid::createUuid())));
    QVERIFY(!QCoro::waitFor(f.bridge->cardContext(std::nullopt, std::nullopt, std::nullopt)));
    QVERIFY(f.runner->scripts.isEmpty());
}

namespace {

/// Awaits the bridge's manifest and notes how it ended; the caller keeps the flags.
QCoro::Task<void> awaitManifest(TldrawCanvasBridge *bridge, bool *ended, int *count) {
    bool *const endedFlag = ended;
    int *const itemCount = count;
    QCoro::Task<QList<WebCanvasManifestItem>> loading = bridge->manifest();
    const QList<WebCanvasManifestItem> items = co_await loading;
    *itemCount = int(items.size());
    *endedFlag = true;
}

} // namespace

void BridgeFunctionsTest::awaitedCallsEndWhenThePageGoes_data() {
    QTest::addColumn<bool>("bridgeGoes");
    QTest::newRow("the runner goes") << false;
    QTest::newRow("the bridge goes") << true;
}

void BridgeFunctionsTest::awaitedCallsEndWhenThePageGoes() {
    // The page's answer comes on a later turn of the event loop, which never runs here: the
    // waiting call must still end, as a failure, when either side goes.
    QFETCH(bool, bridgeGoes);
    BridgeFixture f;
    f.runner->answer = [](const QString &) { return text(QStringLiteral("[%1]").arg(kItem)); };
    bool ended = false;
    int count = -1;
    awaitManifest(f.bridge.get(), &ended, &count);
    QVERIFY(!ended);
    if (bridgeGoes)
        f.bridge.reset();
    else
        f.runner.reset();
    QVERIFY(ended);
    QCOMPARE(count, 0);
}

void BridgeFunctionsTest::resultKeepsTypingFocus() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *view = new QWidget(&window);
    view->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(view);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    BridgeFixture f;
    RecordingJavaScriptRunner runner(view);
    f.bridge->attachRunner(&runner);

    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    f.bridge->sendResearchResult(QJsonObject{{"action", "roots"}});
    QVERIFY(field->hasFocus());
    f.bridge->sendResearchResult(QJsonObject{{"action", "history"}});
    QTRY_VERIFY(view->hasFocus());
    QCOMPARE(runner.scripts.size(), 2);
}

void BridgeFunctionsTest::resultMixIsKept_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("initial");
    QTest::newRow("nothing stored") << "<none>" << int(CurateEntityMix::mixed);
    QTest::newRow("a raw value") << "Songs" << int(CurateEntityMix::songs);
    QTest::newRow("another case") << "songs" << int(CurateEntityMix::mixed);
}

void BridgeFunctionsTest::resultMixIsKept() {
    QFETCH(QString, stored);
    QFETCH(int, initial);
    TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    if (stored != QLatin1String("<none>"))
        defaults.setValue(QStringLiteral("lirn.resultMix"), stored);
    TldrawCanvasBridge bridge(defaults);
    QCOMPARE(int(bridge.resultMix()), initial);
    QCOMPARE(defaults.contains(QStringLiteral("lirn.resultMix")), stored != QLatin1String("<none>"));
    QCOMPARE(defaults.value(QStringLiteral("lirn.resultMix")).toString(),
             stored == QLatin1String("<none>") ? QString() : stored);

    // Writing the current value notifies nobody but is stored all the same.
    QSignalSpy changed(&bridge, &TldrawCanvasBridge::resultMixChanged);
    bridge.setResultMix(bridge.resultMix());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(defaults.string(QStringLiteral("lirn.resultMix")), curateEntityMixRawValue(bridge.resultMix()));
    bridge.setResultMix(CurateEntityMix::albums);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(defaults.string(QStringLiteral("lirn.resultMix")), QStringLiteral("Albums"));
}

QTEST_MAIN(BridgeFunctionsTest)
#include "tst_bridgefunctions.moc"
