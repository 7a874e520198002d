// The page's messages reaching the bridge's slots, and what is dropped on the way.

#include "BridgeFixture.h"
#include "FakeMusicSource.h"
#include "canvas/CanvasTask.h"
#include "canvas/preview/CanvasPairedRecordings.h"
#include "store/CanvasBoard.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace lirn;
using namespace lirn::test;

namespace {

const QString kCard =
    QStringLiteral(R"({"shapeId":"s1","musicKitId":"m1","kind":"song","title":"T","subtitle":"A"})");
const QString kCard2 =
    QStringLiteral(R"({"shapeId":"s2","musicKitId":"m2","kind":"album","title":"U","subtitle":"B"})");
const QString kBoardText = QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA");
/// The smallest board document, as a JSON string literal.
const QString kDocument = QStringLiteral(R"({\"version\":\"reactflow-1\",\"nodes\":[],\"edges\":[]})");
const QString kDocumentText = QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[]})");

/// Makes the board of kBoardText the one the page shows (snapshots are taken only for it).
void showBoard(TldrawCanvasBridge &bridge) {
    CanvasBoard board(QStringLiteral("Board"), QString(), QStringLiteral("music.note"));
    board.id = QUuid(kBoardText);
    bridge.loadBoard(board);
}

QString withCard(const QString &pattern) {
    return QString(pattern).replace(QStringLiteral("CARD"), kCard);
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString cardIDs(const QList<WebCanvasCard> &cards) {
    QStringList ids;
    for (const WebCanvasCard &card : cards)
        ids.append(card.shapeID);
    return ids.join(QLatin1Char(','));
}

/// Fills every slot with a recorder that writes one line per call.
void recordSlots(TldrawCanvasBridge &b, QStringList &log) {
    b.onPlayItem = [&log](const WebCanvasCard &c) { log << QStringLiteral("playItem ") + c.shapeID; };
    b.onEnqueueItem = [&log](const WebCanvasCard &c, bool next) {
        log << QStringLiteral("enqueueItem %1 next=%2").arg(c.shapeID, boolText(next));
    };
    b.onPlaySequence = [&log](const QList<WebCanvasCard> &cards, const QString &label, bool resume) {
        log << QStringLiteral("playSequence %1 %2 resume=%3").arg(cardIDs(cards), label, boolText(resume));
    };
    b.onExportPlaylist = [&log](const QString &name, const QList<WebCanvasCard> &cards) {
        log << QStringLiteral("exportPlaylist %1 %2").arg(name, cardIDs(cards));
    };
    b.onTogglePlayPause = [&log] { log << QStringLiteral("togglePlayPause"); };
    b.onToggleFavorite = [&log](const WebCanvasCard &c) {
        log << QStringLiteral("toggleFavorite ") + c.shapeID;
    };
    b.onOpenInAppleMusic = [&log](const WebCanvasCard &c) {
        log << QStringLiteral("openInAppleMusic ") + c.shapeID;
    };
    b.onCancelQuickSearch = [&log] { log << QStringLiteral("cancelQuickSearch"); };
    b.onSearchCatalog = [&log](const QString &q, const QString &scope) {
        log << QStringLiteral("searchCatalog %1 %2").arg(q, scope);
    };
    b.onFetchQuickInsertDefaults = [&log](const QString &scope) {
        log << QStringLiteral("fetchQuickInsertDefaults ") + scope;
    };
    b.onFetchContextualSuggestions = [&log](const WebCanvasCard &c) {
        log << QStringLiteral("fetchContextualSuggestions ") + c.shapeID;
    };
    b.onFetchCardTracks = [&log](const WebCanvasCard &c) {
        log << QStringLiteral("fetchCardTracks ") + c.shapeID;
    };
    b.onOpenAIPanel = [&log] { log << QStringLiteral("openAIPanel"); };
    b.onAddFavoritesToBoard = [&log] { log << QStringLiteral("addFavoritesToBoard"); };
    b.onCurateFromSearch = [&log](const QString &p) { log << QStringLiteral("curateFromSearch ") + p; };
    b.onPromptAIPopulate = [&log](const QString &p) { log << QStringLiteral("promptAIPopulate ") + p; };
    b.onSnapshotChanged = [&log](const QUuid &id, const QString &json, qint64 count, bool edited) {
        log << QStringLiteral("snapshot %1 %2 %3 %4")
                   .arg(id.toString(QUuid::WithoutBraces).toUpper(), json)
                   .arg(count)
                   .arg(boolText(edited));
        return true;
    };
    b.onRequestAIAction = [&log](ResearchAction action, const QList<WebCanvasCard> &cards,
                                 const std::optional<QString> &edge, std::optional<CurateEntityMix> mix) {
        log << QStringLiteral("requestAIAction %1 %2 edge=%3 mix=%4")
                   .arg(researchActionRawValue(action), cardIDs(cards), edge.value_or(QStringLiteral("none")),
                        mix ? curateEntityMixRawValue(*mix) : QStringLiteral("none"));
    };
    b.onReady = [&log] { log << QStringLiteral("ready"); };
}

class RecordingPairs : public CanvasPairedRecordings {
public:
    QStringList *log;
    explicit RecordingPairs(QStringList *l) : log(l) {}
    void playWorks(const QList<WebCanvasCard> &cards, const QStringList &titles,
                   std::optional<QUuid> board) override {
        *log << QStringLiteral("playWorks %1 %2 board=%3")
                    .arg(cardIDs(cards), titles.join(QLatin1Char(',')),
                         board ? board->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("none"));
    }
};

} // namespace

class BridgeMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void slotCalls_data();
    void slotCalls();
    void emptySlotsDoNothing();
    void openExternalURL_data();
    void openExternalURL();
    void playWorks_data();
    void playWorks();
    void mapRequestsRunOneAtATimeAndSkipTheSuperseded();
    void mapVisibleFalseCancelsTheRunningTask_data();
    void mapVisibleFalseCancelsTheRunningTask();
    void sidePanelsTakeOnlyWholeSpans_data();
    void sidePanelsTakeOnlyWholeSpans();
    void selectionNotifiesOnlyOnChange();
    void copyLinerNotes_data();
    void copyLinerNotes();
    void canvasMenuReportsTheChoice();
    void canvasMenuDroppedWithoutViewOrPayload();
    void canvasMenuLostWithItsView();
};

void BridgeMessagesTest::slotCalls_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("expected");

    QTest::newRow("playItem") << "playItem" << kCard << "playItem s1";
    QTest::newRow("playItem with null notes")
        << "playItem"
        << withCard(R"({"shapeId":"s1","musicKitId":"","kind":"x","title":"","subtitle":"","notes":null})")
        << "playItem s1";
    QTest::newRow("card without kind") << "playItem"
                                       << R"({"shapeId":"s1","musicKitId":"m1","title":"T","subtitle":"A"})"
                                       << "";
    QTest::newRow("year as text")
        << "playItem"
        << R"({"shapeId":"s1","musicKitId":"m1","kind":"song","title":"T","subtitle":"A","releaseYear":"1999"})"
        << "";
    QTest::newRow("fractional year")
        << "playItem"
        << R"({"shapeId":"s1","musicKitId":"m1","kind":"song","title":"T","subtitle":"A","releaseYear":1999.5})"
        << "";
    QTest::newRow("bare string payload") << "playItem"
                                         << "\"s1\""
                                         << "";
    QTest::newRow("array payload") << "playItem" << withCard("[CARD]") << "";
    QTest::newRow("no payload") << "playItem"
                                << "<absent>"
                                << "";
    QTest::newRow("type in other case") << "PlayItem" << kCard << "";
    QTest::newRow("type with trailing space") << "playItem " << kCard << "";
    QTest::newRow("unknown type") << "playEverything" << kCard << "";
    QTest::newRow("enqueueItem") << "enqueueItem" << withCard(R"({"item":CARD,"playNext":true})")
                                 << "enqueueItem s1 next=true";
    QTest::newRow("enqueueItem without playNext") << "enqueueItem" << withCard(R"({"item":CARD})") << "";
    QTest::newRow("playSequence without resume")
        << "playSequence" << withCard(R"({"items":[CARD],"contextLabel":"Side A"})")
        << "playSequence s1 Side A resume=false";
    QTest::newRow("playSequence resume")
        << "playSequence" << withCard(R"({"items":[CARD],"contextLabel":"L","resume":true})")
        << "playSequence s1 L resume=true";
    QTest::newRow("playSequence with one bad card")
        << "playSequence" << withCard(R"({"items":[CARD,{"shapeId":1}],"contextLabel":"L"})") << "";
    QTest::newRow("exportPlaylist") << "exportPlaylist" << withCard(R"({"name":"Mix","items":[CARD]})")
                                    << "exportPlaylist Mix s1";
    QTest::newRow("openInAppleMusic") << "openInAppleMusic" << kCard << "openInAppleMusic s1";
    QTest::newRow("togglePlayPause ignores a payload") << "togglePlayPause"
                                                       << "42"
                                                       << "togglePlayPause";
    QTest::newRow("toggleFavorite") << "toggleFavorite" << kCard << "toggleFavorite s1";
    QTest::newRow("cancelQuickSearch") << "cancelQuickSearch"
                                       << "<absent>"
                                       << "cancelQuickSearch";
    QTest::newRow("searchCatalog without scope") << "searchCatalog"
                                                 << R"({"query":"blue"})"
                                                 << "searchCatalog blue All";
    QTest::newRow("searchCatalog with scope") << "searchCatalog"
                                              << R"({"query":"blue","scope":"Albums"})"
                                              << "searchCatalog blue Albums";
    QTest::newRow("searchCatalog numeric query") << "searchCatalog"
                                                 << R"({"query":7})"
                                                 << "";
    QTest::newRow("quick insert defaults, empty object") << "fetchQuickInsertDefaults"
                                                         << "{}"
                                                         << "fetchQuickInsertDefaults All";
    QTest::newRow("quick insert defaults, no payload") << "fetchQuickInsertDefaults"
                                                       << "<absent>"
                                                       << "";
    QTest::newRow("fetchContextualSuggestions")
        << "fetchContextualSuggestions" << kCard << "fetchContextualSuggestions s1";
    QTest::newRow("fetchCardTracks") << "fetchCardTracks" << kCard << "fetchCardTracks s1";
    QTest::newRow("openAIPanel") << "openAIPanel"
                                 << "<absent>"
                                 << "openAIPanel";
    QTest::newRow("addFavoritesToBoard") << "addFavoritesToBoard"
                                         << "<absent>"
                                         << "addFavoritesToBoard";
    QTest::newRow("curateFromSearch, empty prompt") << "curateFromSearch"
                                                    << R"({"prompt":""})"
                                                    << "curateFromSearch ";
    QTest::newRow("curateFromSearch, prompt not text") << "curateFromSearch"
                                                       << R"({"prompt":3})"
                                                       << "";
    QTest::newRow("promptAIPopulate") << "promptAIPopulate"
                                      << R"({"prompt":"late 70s dub"})"
                                      << "promptAIPopulate late 70s dub";
    QTest::newRow("promptAIPopulate without prompt") << "promptAIPopulate"
                                                     << "{}"
                                                     << "";
    QTest::newRow("requestAIAction with a mix")
        << "requestAIAction" << withCard(R"({"action":"roots","items":[CARD],"mix":"Albums","edgeId":"e1"})")
        << "requestAIAction roots s1 edge=e1 mix=Albums";
    QTest::newRow("requestAIAction, mix in other case")
        << "requestAIAction" << withCard(R"({"action":"roots","items":[CARD],"mix":"albums"})")
        << "requestAIAction roots s1 edge=none mix=none";
    QTest::newRow("requestAIAction without mix")
        << "requestAIAction" << withCard(R"({"action":"legacy","items":[]})")
        << "requestAIAction legacy  edge=none mix=none";
    QTest::newRow("requestAIAction without action")
        << "requestAIAction" << withCard(R"({"items":[CARD]})") << "";
    QTest::newRow("requestAIAction of influences")
        << "requestAIAction" << withCard(R"({"action":"researchInfluences","items":[CARD]})")
        << "requestAIAction researchInfluences s1 edge=none mix=none";
    QTest::newRow("requestAIAction of a word that is no action stops at the bridge")
        << "requestAIAction" << withCard(R"({"action":"influences","items":[CARD]})") << "";
    QTest::newRow("requestAIAction of an action only the drawer starts")
        << "requestAIAction" << withCard(R"({"action":"curate","items":[CARD]})") << "";
    QTest::newRow("snapshotChanged")
        << "snapshotChanged"
        << QStringLiteral(R"({"boardId":"%1","snapshotJSON":"%2","itemCount":0,"edited":true})")
               .arg(kBoardText, kDocument)
        << QStringLiteral("snapshot %1 %2 0 true").arg(kBoardText, kDocumentText);
    QTest::newRow("snapshot board id in lower case")
        << "snapshotChanged"
        << QStringLiteral(R"({"boardId":"%1","snapshotJSON":"%2","itemCount":0,"edited":false})")
               .arg(kBoardText.toLower(), kDocument)
        << QStringLiteral("snapshot %1 %2 0 false").arg(kBoardText, kDocumentText);
    QTest::newRow("snapshot board id not a UUID")
        << "snapshotChanged"
        << QStringLiteral(R"({"boardId":"board-1","snapshotJSON":"%1","itemCount":0,"edited":true})")
               .arg(kDocument)
        << "";
    QTest::newRow("snapshot board id in braces")
        << "snapshotChanged"
        << QStringLiteral(R"({"boardId":"{%1}","snapshotJSON":"%2","itemCount":0,"edited":true})")
               .arg(kBoardText, kDocument)
        << "";
    QTest::newRow("snapshot without edited")
        << "snapshotChanged"
        << QStringLiteral(R"({"boardId":"%1","snapshotJSON":"%2","itemCount":0})").arg(kBoardText, kDocument)
        << "";
    QTest::newRow("ready") << "ready"
                           << "<absent>"
                           << "ready";
}

void BridgeMessagesTest::slotCalls() {
    QFETCH(QString, type);
    QFETCH(QString, payload);
    QFETCH(QString, expected);

    BridgeFixture f;
    QStringList log;
    recordSlots(*f.bridge, log);
    showBoard(*f.bridge);
    f.bridge->handleMessage(type, payloadFromText(payload));
    QCOMPARE(log, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void BridgeMessagesTest::emptySlotsDoNothing() {
    // Payloads that do decode, so it is the empty slot that stops each message.
    const QList<std::pair<QString, QString>> messages{
        {"playItem", kCard},
        {"toggleFavorite", kCard},
        {"openInAppleMusic", kCard},
        {"fetchCardTracks", kCard},
        {"togglePlayPause", "<absent>"},
        {"openAIPanel", "<absent>"},
        {"curateFromSearch", R"({"prompt":"late night jazz"})"},
        {"snapshotChanged",
         QStringLiteral(R"({"boardId":"%1","snapshotJSON":"%2","itemCount":0,"edited":true})")
             .arg(kBoardText, kDocument)},
        {"requestAIAction", withCard(R"({"action":"researchInfluences","items":[CARD]})")},
        {"ready", "<absent>"},
    };
    BridgeFixture f(false);
    showBoard(*f.bridge);
    for (const auto &[type, payload] : messages)
        f.bridge->handleMessage(type, payloadFromText(payload));
    // Only the ready steps touch the page: exactly what "ready" alone sends.
    BridgeFixture readyOnly(false);
    showBoard(*readyOnly.bridge);
    readyOnly.bridge->handleMessage(QStringLiteral("ready"), std::nullopt);
    QVERIFY(!readyOnly.runner->scripts.isEmpty());
    QCOMPARE(f.runner->scripts, readyOnly.runner->scripts);

    // The same messages with the slots filled each reach theirs.
    BridgeFixture filled;
    QStringList log;
    recordSlots(*filled.bridge, log);
    showBoard(*filled.bridge);
    for (const auto &[type, payload] : messages)
        filled.bridge->handleMessage(type, payloadFromText(payload));
    QCOMPARE(log.size(), messages.size());
}

void BridgeMessagesTest::openExternalURL_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://en.example.org/wiki/Dub" << true;
    QTest::newRow("plain http") << "http://example.org/" << false;
    QTest::newRow("mail") << "mailto:someone@example.org" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("credentials") << "https://user:secret@example.org/" << false;
    QTest::newRow("empty user") << "https://@example.org/" << false;
    QTest::newRow("scheme in capitals") << "HTTPS://example.org/" << false;
    QTest::newRow("host without a dot") << "https://localhost/admin" << false;
    QTest::newRow("custom scheme") << "lirn-art://item/1" << false;
    QTest::newRow("not a link") << "open the pod bay doors" << false;
}

void BridgeMessagesTest::openExternalURL() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    BridgeFixture f;
    QList<QUrl> opened;
    f.bridge->openUrl = [&opened](const QUrl &u) { opened.append(u); };
    f.bridge->handleMessage(QStringLiteral("openExternalUrl"), QJsonObject{{QStringLiteral("url"), url}});
    QCOMPARE(opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(opened.first(), QUrl(url));
}

void BridgeMessagesTest::playWorks_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("withService");
    QTest::addColumn<QString>("expected");
    const QString two = kCard + QLatin1Char(',') + kCard2;
    QTest::newRow("two and two") << QStringLiteral(R"({"items":[%1],"titles":["X","Y"]})").arg(two) << true
                                 << QStringLiteral("playWorks s1,s2 X,Y board=%1").arg(kBoardText);
    QTest::newRow("one card") << QStringLiteral(R"({"items":[%1],"titles":["X","Y"]})").arg(kCard) << true
                              << "";
    QTest::newRow("three cards") << QStringLiteral(R"({"items":[%1,%2],"titles":["X","Y"]})").arg(two, kCard)
                                 << true << "";
    QTest::newRow("one title") << QStringLiteral(R"({"items":[%1],"titles":["X"]})").arg(two) << true << "";
    QTest::newRow("no music service")
        << QStringLiteral(R"({"items":[%1],"titles":["X","Y"]})").arg(two) << false << "";
}

void BridgeMessagesTest::playWorks() {
    QFETCH(QString, payload);
    QFETCH(bool, withService);
    QFETCH(QString, expected);
    BridgeFixture f(false);
    QStringList log;
    f.bridge->setPairedRecordings(std::make_unique<RecordingPairs>(&log));
    FakeMusicSource music;
    if (withService)
        f.bridge->setPreviewService(&music);
    CanvasBoard board(QStringLiteral("B"), QString(), QStringLiteral("square.grid.2x2"));
    board.id = QUuid::fromString(kBoardText);
    f.bridge->loadBoard(board);
    f.bridge->handleMessage(QStringLiteral("playWorks"), payloadFromText(payload));
    QCOMPARE(log, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void BridgeMessagesTest::mapRequestsRunOneAtATimeAndSkipTheSuperseded() {
    BridgeFixture f;
    QStringList started;
    QStringList finished;
    bool overlapped = false;
    f.bridge->onMapRequest = [&](const MapRequest &r) -> QCoro::Task<void> {
        started << r.id;
        overlapped = overlapped || finished.size() != started.size() - 1;
        co_await QCoro::sleepFor(std::chrono::milliseconds(40));
        finished << r.id;
    };
    auto request = [](const QString &id) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("kind"), QStringLiteral("sonic")},
                           {QStringLiteral("axes"), QJsonArray()},
                           {QStringLiteral("ids"), QJsonArray{QStringLiteral("a"), QStringLiteral("a")}}};
    };
    f.bridge->handleMessage(QStringLiteral("mapRequest"), request(QStringLiteral("m1")));
    QTRY_COMPARE(started, QStringList{QStringLiteral("m1")});

    f.bridge->handleMessage(QStringLiteral("mapRequest"), request(QStringLiteral("m2")));
    f.bridge->handleMessage(QStringLiteral("mapRequest"), request(QStringLiteral("m3")));
    f.bridge->handleMessage(QStringLiteral("mapRequest"),
                            QJsonObject{{QStringLiteral("id"), QStringLiteral("bad")}});
    QTRY_COMPARE(finished, (QStringList{QStringLiteral("m1"), QStringLiteral("m3")}));
    QCOMPARE(started, (QStringList{QStringLiteral("m1"), QStringLiteral("m3")}));
    QVERIFY(!overlapped);
    QVERIFY(f.bridge->mapTask()->isFinished());
}

void BridgeMessagesTest::mapVisibleFalseCancelsTheRunningTask_data() {
    QTest::addColumn<QString>("payload");
    QTest::newRow("false") << "false";
    QTest::newRow("no payload") << "<absent>";
    QTest::newRow("a string") << "\"true\"";
}

void BridgeMessagesTest::mapVisibleFalseCancelsTheRunningTask() {
    QFETCH(QString, payload);
    BridgeFixture f;
    f.bridge->onMapRequest = [](const MapRequest &) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    };
    f.bridge->handleMessage(QStringLiteral("mapVisible"), QJsonValue(true));
    QVERIFY(f.bridge->mapVisible());
    f.bridge->handleMessage(QStringLiteral("mapRequest"),
                            objectFromText(R"({"id":"m","kind":"lens","axes":["a","b"],"ids":[]})"));
    CanvasTask *task = f.bridge->mapTask();
    QVERIFY(task && !task->isCancelled());

    f.bridge->handleMessage(QStringLiteral("mapVisible"), payloadFromText(payload));
    QVERIFY(!f.bridge->mapVisible());
    QCOMPARE(f.bridge->mapTask(), task);
    QVERIFY(task->isCancelled());
}

void BridgeMessagesTest::sidePanelsTakeOnlyWholeSpans_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("left"); // -1: the last spans stay
    QTest::addColumn<int>("right");
    QTest::newRow("both sides") << R"({"left":352,"right":704})" << 352 << 704;
    QTest::newRow("none open") << R"({"left":0,"right":0})" << 0 << 0;
    QTest::newRow("past any window") << R"({"left":0,"right":1e12})" << 0 << 100000;
    QTest::newRow("a side missing") << R"({"left":352})" << -1 << -1;
    QTest::newRow("a fraction") << R"({"left":352.5,"right":0})" << -1 << -1;
    QTest::newRow("below nothing") << R"({"left":-4,"right":0})" << -1 << -1;
    QTest::newRow("a text") << R"({"left":"352","right":0})" << -1 << -1;
    QTest::newRow("no object") << "[352,704]" << -1 << -1;
}

// What the page says of its side panels replaces what it said before; a payload that does not
// decode leaves that as it was.
void BridgeMessagesTest::sidePanelsTakeOnlyWholeSpans() {
    QFETCH(QString, payload);
    QFETCH(int, left);
    QFETCH(int, right);
    BridgeFixture f;
    f.bridge->handleMessage(QStringLiteral("sidePanels"), objectFromText(R"({"left":12,"right":34})"));
    QCOMPARE(f.bridge->sidePanels(), (PageSidePanels{12, 34}));
    QSignalSpy changed(f.bridge.get(), &TldrawCanvasBridge::sidePanelsChanged);
    f.bridge->handleMessage(QStringLiteral("sidePanels"), payloadFromText(payload));
    const PageSidePanels expected = left < 0 ? PageSidePanels{12, 34} : PageSidePanels{left, right};
    QCOMPARE(f.bridge->sidePanels(), expected);
    QCOMPARE(changed.count(), left < 0 ? 0 : 1);
}

void BridgeMessagesTest::selectionNotifiesOnlyOnChange() {
    BridgeFixture f;
    QSignalSpy cards(f.bridge.get(), &TldrawCanvasBridge::selectedCardsChanged);
    QSignalSpy edge(f.bridge.get(), &TldrawCanvasBridge::selectedEdgeChanged);
    const QString edgeJson = QStringLiteral(
        R"({"edgeId":"e","sourceTitle":"a","targetTitle":"b","label":"l","curatorNote":"","evidence":[]})");
    const auto both = payloadFromText(
        QStringLiteral(R"({"selectedItems":[%1,%2],"selectedEdge":%3})").arg(kCard, kCard2, edgeJson));
    f.bridge->handleMessage(QStringLiteral("selectionChanged"), both);
    f.bridge->handleMessage(QStringLiteral("selectionChanged"), both);
    QCOMPARE(cards.count(), 1);
    QCOMPARE(edge.count(), 1);
    QCOMPARE(f.bridge->selectedCards().size(), 2);

    f.bridge->handleMessage(
        QStringLiteral("selectionChanged"),
        payloadFromText(QStringLiteral(R"({"selectedItems":[%2,%1]})").arg(kCard, kCard2)));
    QCOMPARE(cards.count(), 2);
    QCOMPARE(edge.count(), 2);
    QVERIFY(!f.bridge->selectedEdge());

    // A selection whose edge lacks its evidence does not decode and changes nothing.
    f.bridge->handleMessage(
        QStringLiteral("selectionChanged"),
        payloadFromText(QStringLiteral(
            R"({"selectedItems":[],"selectedEdge":{"edgeId":"e","sourceTitle":"a","targetTitle":"b","label":"l","curatorNote":""}})")));
    QCOMPARE(cards.count(), 2);
    QCOMPARE(f.bridge->selectedCards().size(), 2);
}

void BridgeMessagesTest::copyLinerNotes_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("copied");
    QTest::newRow("text") << R"({"text":"Side one"})" << QStringList{"Side one"};
    QTest::newRow("empty text") << R"({"text":""})" << QStringList();
    QTest::newRow("no text") << "{}" << QStringList();
    QTest::newRow("bare string") << "\"Side one\"" << QStringList();
}

void BridgeMessagesTest::copyLinerNotes() {
    QFETCH(QString, payload);
    QFETCH(QStringList, copied);
    BridgeFixture f;
    QStringList clipboard;
    f.bridge->copyToClipboard = [&clipboard](const QString &text) { clipboard << text; };
    f.bridge->handleMessage(QStringLiteral("copyLinerNotes"), payloadFromText(payload));
    QCOMPARE(clipboard, copied);
}

void BridgeMessagesTest::canvasMenuReportsTheChoice() {
    QWidget view;
    view.resize(400, 300);
    view.show();
    BridgeFixture f;
    RecordingJavaScriptRunner runner(&view);
    f.bridge->attachRunner(&runner);

    const QString request = QStringLiteral(
        R"({"id":5,"x":40,"y":60,"above":false,"entries":[{"title":"Play","index":1},{"title":"","index":9},)"
        R"({"title":"More","index":3,"children":[{"title":"Deep","index":7}]},{"title":"Empty","children":[]},)"
        R"({"title":"Read only"},{"title":"R&B","index":-1}]})");
    f.bridge->handleMessage(QStringLiteral("canvasMenu"), payloadFromText(request));
    auto *menu = view.findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(menu);
    QCOMPARE(menu->pos(), view.mapToGlobal(QPoint(40, 60))); // top edge at the anchor
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 6);
    QVERIFY(actions[1]->isSeparator());
    QVERIFY(actions[2]->menu());
    QVERIFY(actions[3]->menu() && actions[3]->menu()->actions().isEmpty());
    QVERIFY(!actions[4]->isEnabled());
    QCOMPARE(actions[5]->text(), QStringLiteral("R&&B"));

    // Choosing the submenu's title reports nothing; a choice inside it does.
    actions[2]->trigger();
    actions[2]->menu()->actions().first()->trigger();
    menu->hide();
    QTRY_COMPARE(runner.scripts, QStringList{QStringLiteral("window.lirnBridge?.finishMenu(5, 7)")});

    runner.take();
    f.bridge->handleMessage(
        QStringLiteral("canvasMenu"),
        payloadFromText(
            QStringLiteral(R"({"id":6,"x":10,"y":250,"above":true,"entries":[{"title":"A","index":1}]})")));
    QMenu *second = nullptr;
    QTRY_VERIFY((second = view.findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly)) && second != menu);
    // Opened above the anchor: its bottom edge sits there.
    QCOMPARE(second->pos(), view.mapToGlobal(QPoint(10, 250 - second->sizeHint().height())));
    second->hide(); // dismissed without a choice
    QTRY_COMPARE(runner.scripts, QStringList{QStringLiteral("window.lirnBridge?.finishMenu(6, -1)")});
}

void BridgeMessagesTest::canvasMenuDroppedWithoutViewOrPayload() {
    BridgeFixture f; // its runner has no view widget
    f.bridge->handleMessage(
        QStringLiteral("canvasMenu"),
        payloadFromText(QStringLiteral(R"({"id":1,"x":0,"y":0,"above":false,"entries":[]})")));
    QWidget view;
    RecordingJavaScriptRunner runner(&view);
    f.bridge->attachRunner(&runner);
    f.bridge->handleMessage(
        QStringLiteral("canvasMenu"),
        payloadFromText(QStringLiteral(R"({"id":2,"x":"0","y":0,"above":false,"entries":[]})")));
    f.bridge->handleMessage(
        QStringLiteral("canvasMenu"),
        payloadFromText(QStringLiteral(R"({"id":3,"x":0,"y":0,"above":false,"entries":[{"index":1}]})")));
    QTest::qWait(20);
    QVERIFY(!view.findChild<QMenu *>());
    QVERIFY(f.runner->scripts.isEmpty());
    QVERIFY(runner.scripts.isEmpty());
}

void BridgeMessagesTest::canvasMenuLostWithItsView() {
    auto view = std::make_unique<QWidget>();
    view->show();
    BridgeFixture f;
    RecordingJavaScriptRunner runner(view.get());
    f.bridge->attachRunner(&runner);
    f.bridge->handleMessage(
        QStringLiteral("canvasMenu"),
        payloadFromText(
            QStringLiteral(R"({"id":8,"x":0,"y":0,"above":false,"entries":[{"title":"A","index":1}]})")));
    QPointer<QMenu> menu = view->findChild<QMenu *>();
    QVERIFY(menu);
    menu->actions().first()->trigger();
    view.reset();
    QVERIFY(!menu);
    QTest::qWait(20);
    QVERIFY(runner.scripts.isEmpty());
}

QTEST_MAIN(BridgeMessagesTest)
#include "tst_bridgemessages.moc"
