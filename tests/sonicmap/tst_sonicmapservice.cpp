// Map requests, the sonic map, lenses, saved lenses and find similar on real store files,
// against the loopback embedding and knowledge services; what rests on the bridge's map task
// runs on the real bridge.
#include "SonicMapFixture.h"
#include "canvas/BridgeFixture.h"
#include "canvas/BridgeMapPage.h"
#include "canvas/CanvasTask.h"
#include "store/AxisPoleEmbedding.h"
#include "store/MusicEmbedding.h"
#include "store/VectorMath.h"
#include "support/KnowledgeServerFake.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <algorithm>

using namespace lirn;
using namespace lirn::test;

namespace {

// Builds a 768-value vector of length 1 whose cosine to unitVector(hot) is 1/sqrt(1 + lean^2) when
// other differs from hot: lean 0 gives 1, lean 1 gives about 0.707.
QList<float> unitVector(int hot, float lean = 0, int other = 1) {
    QList<float> v(768, 0.0f);
    v[hot] = 1;
    // Adding matters here: unitVector(1) has hot equal to the default other, and assigning a lean
    // of 0 would wipe out the 1 just set.
    v[other] += lean;
    return l2Normalized(v);
}

// Puts a vector in the store under the same cache key the service computes for the card, so a
// later run finds it without a request.
void storeVector(StoreContext &context, const WebCanvasManifestItem &item, const QList<float> &vector,
                 const QString &model = QStringLiteral("gemini-embedding-2")) {
    context.insert(MusicEmbedding(EmbeddingService::cacheKey(item), item.musicKitID, item.kind, item.title,
                                  item.subtitle, model, vector, false, false));
    // Saved at once, so a later hasChanges() check tells only of what the service left behind. A
    // failure here returns from this helper alone; the calling test runs on.
    QVERIFY(context.save().ok());
}

// A failed count gives -1, which can't pass for an empty store in a check against 0.
qint64 storedRows(StoreContext &context) {
    return context.count<MusicEmbedding>().valueOr(-1);
}

// Presets differ only in their id, so comparing a loaded one with preset(id) checks the other
// fields too.
SemanticLensPreset preset(const QString &id) {
    return {id,         u"Mood"_qs,   u"dark"_qs, u"bright"_qs, u"calm"_qs, u"wild"_qs,
            u"dark"_qs, u"bright"_qs, u"calm"_qs, u"wild"_qs,   false};
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with its _data twin by
// name. Each test builds its own fixture; the process environment is the one thing they share, so
// a test that changes it must put it back.
class SonicMapServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mapsStoredAndNewCardsInManifestOrder();
    void embedsAtMostFiveAtATime();
    void aFailedCardFailsTheMapAndStoresNothing_data();
    void aFailedCardFailsTheMapAndStoresNothing();
    void sharedVectorsNeedNoKey();
    void missingKeyForNewCards();
    void busyAndAxisCountRefusals_data();
    void busyAndAxisCountRefusals();
    void cancelledOrSwitchedMapSendsNothing_data();
    void cancelledOrSwitchedMapSendsNothing();
    void aRequestAfterThePageWentDoesNothing();
    void lensDirectionsAreStoredForNextTime();
    void lensWithoutKeyFails();
    void savedLensesRoundTrip_data();
    void savedLensesRoundTrip();
    void findSimilarChoosesByTheResultMix();
    void findSimilarWithNothingToOffer();
};

void SonicMapServiceTest::initTestCase() {
    // Set for the whole run, before the first fixture exists. sharedVectorsNeedNoKey lifts it for
    // its own map and sets it again.
    qputenv("LIRN_KNOWLEDGE_DISABLE", "1");
}

void SonicMapServiceTest::mapsStoredAndNewCardsInManifestOrder() {
    SonicMapFixture f;
    for (int i = 0; i < 5; ++i)
        f.manifest.append(card(u"a%1"_qs.arg(i), u"album"_qs, u"Album %1"_qs.arg(i), u"Band"_qs));
    // Lands between a1 and a2, so the album request must skip a card in the middle of the manifest
    // and keep the order of the rest.
    f.manifest.insert(2, card(u"s1"_qs, u"song"_qs, u"Song"_qs, u"Band"_qs));
    // Another shape for the album of a0: same kind, title and subtitle under a different shape id.
    f.manifest.append(card(u"a0-again"_qs, u"album"_qs, u"Album 0"_qs, u"Band"_qs));
    storeVector(f.knowledge(), f.manifest[0], unitVector(0));
    storeVector(f.knowledge(), f.manifest[1], unitVector(1));

    f.map(f.request(u"album"_qs));

    const QList<QJsonObject> replies = f.replies();
    QCOMPARE(replies.size(), 1);
    const QJsonArray points = replies.first().value(u"points"_qs).toArray();
    QStringList ids;
    for (const QJsonValue &point : points)
        ids.append(point[u"id"_qs].toString());
    // Order follows the manifest, not the order in which vectors arrived: a0 and a1 come from the
    // store, a2 to a4 from the server. The song is gone and the repeated album keeps its own
    // point.
    QCOMPARE(ids, (QStringList{u"a0"_qs, u"a1"_qs, u"a2"_qs, u"a3"_qs, u"a4"_qs, u"a0-again"_qs}));
    // The same album twice: one vector, the same place.
    QCOMPARE(points.at(0)[u"xyz"_qs], points.at(5)[u"xyz"_qs]);
    // Six album cards make five distinct albums; two are stored, so three requests go out and the
    // store ends with 2 + 3 = 5 rows.
    QCOMPARE(f.gemini.server().requestCount(), 3);
    QCOMPARE(storedRows(f.knowledge()), 5);
    QVERIFY(!f.knowledge().hasChanges());
    // Progress counts distinct albums, not cards, and starts from those already stored: the first
    // new one makes 3 of 5. The closing empty string clears the status once the map is done.
    QCOMPARE(f.statuses,
             (QStringList{u"Preparing map…"_qs, u"Preparing 3 new items…"_qs, u"Map ready for 3 of 5…"_qs,
                          u"Map ready for 4 of 5…"_qs, u"Map ready for 5 of 5…"_qs, QString()}));
    QVERIFY(!f.service->isWorking());

    // All stored now: no request at all the second time.
    f.gemini.server().clearRequests();
    f.statuses.clear();
    f.map(f.request(u"album"_qs));
    QCOMPARE(f.gemini.server().requestCount(), 0);
    QCOMPARE(f.statuses, (QStringList{u"Preparing map…"_qs, QString()}));
    QCOMPARE(f.replies().last().value(u"points"_qs).toArray().size(), 6);
}

void SonicMapServiceTest::embedsAtMostFiveAtATime() {
    SonicMapFixture f;
    for (int i = 0; i < 12; ++i)
        f.manifest.append(card(u"a%1"_qs.arg(i), u"album"_qs, u"Album %1"_qs.arg(i), u"Band"_qs));
    // Each answer is held back long enough for requests to overlap. With instant replies, one
    // could end before the next began and the peak below would never show.
    f.gemini.setDelayMs(150);
    f.map(f.request(u"album"_qs));
    QCOMPARE(f.gemini.server().requestCount(), 12);
    // An exact match checks both sides: never more than five in flight, and five really are used
    // when twelve cards wait.
    QCOMPARE(f.gemini.maxConcurrent(), 5);
    QCOMPARE(f.replies().size(), 1);
    QCOMPARE(f.replies().first().value(u"points"_qs).toArray().size(), 12);
    QVERIFY(f.statuses.contains(u"Map ready for 1 of 12…"_qs));
    QVERIFY(f.statuses.contains(u"Map ready for 12 of 12…"_qs));
}

void SonicMapServiceTest::aFailedCardFailsTheMapAndStoresNothing_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("valueCount");
    QTest::addColumn<QString>("error");
    // Album 7 is the eighth of nine cards, past the first five that may be in flight together, so
    // other cards can already have their vectors when it fails. That is what makes the check for
    // leftover rows worth having.
    QTest::newRow("server error on one card") << u"Album 7"_qs << -1 << u"AI provider returned HTTP 500: "_qs;
    // One value short of the 768 expected: the request itself succeeds, and the length check has
    // to refuse the answer.
    QTest::newRow("short vectors") << QString() << 767 << u"The embedding service returned 767 values"_qs;
}

void SonicMapServiceTest::aFailedCardFailsTheMapAndStoresNothing() {
    QFETCH(QString, failing);
    QFETCH(int, valueCount);
    QFETCH(QString, error);
    SonicMapFixture f;
    for (int i = 0; i < 9; ++i)
        f.manifest.append(card(u"a%1"_qs.arg(i), u"album"_qs, u"Album %1"_qs.arg(i), u"Band"_qs));
    f.gemini.failTextContaining(failing);
    f.gemini.setValueCount(valueCount);
    f.map(f.request(u"album"_qs));
    const QList<QJsonObject> replies = f.replies();
    QCOMPARE(replies.size(), 1);
    QVERIFY(!replies.first().contains(u"points"_qs));
    const QString text = replies.first().value(u"error"_qs).toString();
    // Only the start is compared, since the rest of the message may carry text from the server's
    // answer.
    QVERIFY2(text.startsWith(error), qPrintable(text));
    // The message is shown on the page, so the API key must not turn up in it.
    QVERIFY(!text.contains(kTestKey));
    // Nothing of the failed run is left for a later save to commit.
    QVERIFY(!f.knowledge().hasChanges());
    QCOMPARE(storedRows(f.knowledge()), 0);
    QVERIFY(!f.service->isWorking());
    QCOMPARE(f.service->statusMessage(), QString());
}

void SonicMapServiceTest::sharedVectorsNeedNoKey() {
    KnowledgeServerFake server;
    // Both variables are in place before the fixture builds the service, so it makes no difference
    // whether they are read at construction or at the first request.
    qputenv("LIRN_KNOWLEDGE_URL", server.baseURL().toString().toUtf8());
    qunsetenv("LIRN_KNOWLEDGE_DISABLE");
    SonicMapFixture f;
    f.key.clear();
    f.manifest = {card(u"a"_qs, u"album"_qs, u"A"_qs, u"X"_qs, u"101"_qs),
                  card(u"b"_qs, u"album"_qs, u"B"_qs, u"Y"_qs, u"202"_qs)};
    for (const WebCanvasManifestItem &item : f.manifest) {
        // The values are doubled, so the server hands out vectors of length 2 rather than 1.
        QJsonArray values;
        for (float v : unitVector(item.musicKitID == u"101"_qs ? 3 : 4))
            values.append(double(v) * 2);
        // The server files a vector by kind and musicKitID, and its answer also names the cache
        // key of the card it belongs to.
        server.setMusicVector(u"album"_qs, item.musicKitID,
                              QJsonObject{{u"cacheKey"_qs, EmbeddingService::cacheKey(item)},
                                          {u"vector"_qs, values},
                                          {u"includedArtwork"_qs, true},
                                          {u"includedAudio"_qs, false}});
    }
    f.map(f.request(u"album"_qs));
    // The environment is restored before the first check, because a failing QCOMPARE returns from
    // the test at once and later tests would then run with the knowledge service switched on.
    qputenv("LIRN_KNOWLEDGE_DISABLE", "1");
    qunsetenv("LIRN_KNOWLEDGE_URL");
    QCOMPARE(f.replies().size(), 1);
    QCOMPARE(f.replies().first().value(u"points"_qs).toArray().size(), 2);
    QCOMPARE(f.gemini.server().requestCount(), 0);
    // Shared vectors are kept in the local store like embedded ones, one row per album.
    QCOMPARE(storedRows(f.knowledge()), 2);
    QVERIFY(f.statuses.contains(u"Loading shared sonic vectors…"_qs));
}

void SonicMapServiceTest::missingKeyForNewCards() {
    SonicMapFixture f;
    // A key of blanks counts as no key at all.
    f.key = u"  "_qs;
    f.manifest = {card(u"a"_qs, u"album"_qs, u"A"_qs, u"X"_qs)};
    f.map(f.request(u"album"_qs));
    QCOMPARE(f.replies().first().value(u"error"_qs).toString(),
             u"Add a Gemini API key in Settings to map new music."_qs);
    QCOMPARE(f.gemini.server().requestCount(), 0);
}

void SonicMapServiceTest::busyAndAxisCountRefusals_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("axes");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    const QString finish = u"Finish the current analysis and try again."_qs;
    const QString endpoints = u"Choose two endpoints per axis."_qs;
    // The busy rows carry a valid kind and a valid number of axes, so the working flag is the only
    // ground for refusal.
    QTest::newRow("busy map") << true << QStringList() << u"album"_qs << finish;
    QTest::newRow("busy lens") << true << QStringList{u"a"_qs, u"b"_qs} << u"album"_qs << finish;
    QTest::newRow("one phrase") << false << QStringList{u"a"_qs} << u"album"_qs << endpoints;
    QTest::newRow("three phrases") << false << QStringList{u"a"_qs, u"b"_qs, u"c"_qs} << u"album"_qs
                                   << endpoints;
    // Eight is even, so this row shows that complete pairs are not enough: there is an upper limit
    // too. Two and four phrases get past this check in the lens tests below.
    QTest::newRow("eight phrases") << false << QStringList(8, u"a"_qs) << u"album"_qs << endpoints;
    QTest::newRow("no cards of the kind")
        << false << QStringList() << u"artist"_qs << u"No matching cards on this board."_qs;
}

void SonicMapServiceTest::busyAndAxisCountRefusals() {
    QFETCH(bool, busy);
    QFETCH(QStringList, axes);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    SonicMapFixture f;
    f.manifest = {card(u"a"_qs, u"album"_qs, u"A"_qs, u"X"_qs)};
    f.service->setWorking(busy);
    f.map(f.request(kind, axes));
    QCOMPARE(f.replies().size(), 1);
    // The whole object is compared, so a refusal carries the request's id and the error and no
    // other field, such as an empty points list.
    QCOMPARE(f.replies().first(), (QJsonObject{{u"id"_qs, u"map-1"_qs}, {u"error"_qs, error}}));
    // A refusal leaves the flag as it found it. Clearing it in the busy rows would mark another
    // run as finished while it is still going.
    QCOMPARE(f.service->isWorking(), busy);
}

void SonicMapServiceTest::cancelledOrSwitchedMapSendsNothing_data() {
    QTest::addColumn<bool>("switchBoard");
    QTest::newRow("map hidden") << false;
    QTest::newRow("another board") << true;
}

void SonicMapServiceTest::cancelledOrSwitchedMapSendsNothing() {
    QFETCH(bool, switchBoard);
    SonicMapFixture f;
    for (int i = 0; i < 3; ++i)
        f.manifest.append(card(u"a%1"_qs.arg(i), u"album"_qs, u"Album %1"_qs.arg(i), u"Band"_qs));
    // Keeps the embedding requests open long enough for the cancel or the board switch to arrive
    // while they are still running.
    f.gemini.setDelayMs(400);
    // The real bridge, its page a recording runner that answers the manifest.
    BridgeFixture page;
    // Only the manifest query gets real data, as compact JSON text; every other script gets a
    // default result and is merely recorded.
    page.runner->answer = [&f](const QString &script) {
        if (!script.contains(QLatin1String("getManifest")))
            return JavaScriptResult{};
        QJsonArray items;
        for (const WebCanvasManifestItem &item : f.manifest)
            items.append(item.toJson());
        return JavaScriptResult{false,
                                QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact))};
    };
    BridgeMapPage mapPage(*page.bridge);
    // This service talks to the page through the real bridge, unlike f.service, which uses the
    // fixture's own page.
    std::unique_ptr<EmbeddingService> service = f.serviceFor(mapPage);
    page.bridge->onMapRequest = [&service](const MapRequest &r) { return service->handleMapRequest(r); };
    QJsonArray ids;
    for (const WebCanvasManifestItem &item : f.manifest)
        ids.append(item.shapeID);
    page.bridge->handleMessage(
        u"mapRequest"_qs,
        QJsonValue(QJsonObject{
            {u"id"_qs, u"m"_qs}, {u"kind"_qs, u"album"_qs}, {u"axes"_qs, QJsonArray()}, {u"ids"_qs, ids}}));
    // Waiting for the first request puts the cancel in the middle of the run. Without it, the task
    // might be stopped before it had anything to undo.
    QVERIFY(QTest::qWaitFor([&] { return f.gemini.server().requestCount() > 0; }, 10000));
    if (switchBoard) {
        CanvasBoard other(u"Other"_qs, QString(), u"square.grid.2x2"_qs);
        page.bridge->loadBoard(other);
    } else {
        page.bridge->handleMessage(u"mapVisible"_qs, QJsonValue(false));
    }
    // The checks below look for things that did not happen, so they mean something only once the
    // task has ended.
    QVERIFY(QTest::qWaitFor([&] { return page.bridge->mapTask()->isFinished(); }, 10000));
    // Neither points nor an error may reach the page: a cancelled run is silent, where a failed
    // one replies with an error.
    QVERIFY(
        std::none_of(page.runner->scripts.cbegin(), page.runner->scripts.cend(), [](const QString &script) {
            return script.startsWith(u"window.lirnBridge?.mapResult("_qs);
        }));
    // Working flag, active board and status must all be reset on the cancel path too, or the next
    // map request would be refused as busy.
    QVERIFY(!service->isWorking());
    QCOMPARE(service->activeBoardID(), std::nullopt);
    QCOMPARE(service->statusMessage(), QString());
    QVERIFY(!f.knowledge().hasChanges());
}

void SonicMapServiceTest::aRequestAfterThePageWentDoesNothing() {
    SonicMapFixture f;
    f.manifest = {card(u"a"_qs, u"album"_qs, u"A"_qs, u"X"_qs)};
    // Held by pointer so that the bridge can be destroyed while mapPage and the service, which
    // still refer to it, live on.
    auto page = std::make_unique<BridgeFixture>();
    BridgeMapPage mapPage(*page->bridge);
    std::unique_ptr<EmbeddingService> service = f.serviceFor(mapPage);
    QSignalSpy statuses(service.get(), &EmbeddingService::statusMessageChanged);
    page.reset();
    // With its bridge gone, the page adapter reports a cancelled token, no board and an empty
    // manifest, and these answers are what the service has to go by.
    QVERIFY(mapPage.mapCancelToken().isCancelled());
    QCOMPARE(mapPage.currentBoardID(), std::nullopt);
    QVERIFY(QCoro::waitFor(mapPage.manifest()).isEmpty());
    // Both paths are tried, the plain map and then the lens with its two phrases. Each must end
    // without a request or even a passing status message.
    QCoro::waitFor(service->handleMapRequest(f.request(u"album"_qs)));
    QCoro::waitFor(service->handleMapRequest(f.request(u"album"_qs, {u"dark"_qs, u"bright"_qs})));
    QCOMPARE(f.gemini.server().requestCount(), 0);
    QVERIFY(statuses.isEmpty());
    QVERIFY(!service->isWorking());
    QVERIFY(!f.knowledge().hasChanges());
}

void SonicMapServiceTest::lensDirectionsAreStoredForNextTime() {
    SonicMapFixture f;
    // Stored with blanks and capitals, yet it has to serve the request for "dark" below: phrases
    // match regardless of case and surrounding spaces.
    f.workspace().insert(AxisPoleEmbedding(u"  DARK "_qs, u"gemini-embedding-2"_qs, unitVector(0)));
    // Another model's row for the same phrase is never used.
    f.workspace().insert(AxisPoleEmbedding(u"bright"_qs, u"other-model"_qs, unitVector(5)));
    QVERIFY(f.workspace().save().ok());

    f.map(f.request(u"album"_qs, {u"dark"_qs, u"bright"_qs, u"calm"_qs, u"wild"_qs}));
    QCOMPARE(f.replies().size(), 1);
    const QJsonArray directions = f.replies().first().value(u"directions"_qs).toArray();
    // Four phrases make two axes, taken in pairs: dark to bright, then calm to wild.
    QCOMPARE(directions.size(), 2);
    QList<float> first;
    for (const QJsonValue &v : directions.at(0).toArray())
        first.append(float(v.toDouble()));
    QCOMPARE(first.size(), 768);
    QVERIFY(std::abs(dotProduct(first, first) - 1.0f) < 1e-4f);
    // The fake derives its vector from the text, so the test can work out what the service
    // received for "bright".
    const QList<float> bright = l2Normalized(GeminiEmbeddingFake::vectorFor(u"bright"_qs, 768));
    // A direction runs from the first phrase of a pair to the second. Swapping the two would turn
    // the dot product below from about 1 to about -1.
    const QList<float> expected = l2Normalized(vectorDifference(bright, unitVector(0)));
    QVERIFY(dotProduct(first, expected) > 0.999f);
    // Bright, calm and wild are fetched; dark comes from the store. With the two rows inserted
    // above, that makes 2 + 3 = 5, so the other model's "bright" stays beside the new one.
    QCOMPARE(f.gemini.server().requestCount(), 3);
    QCOMPARE(f.workspace().count<AxisPoleEmbedding>().valueOr(-1), 5);
    QVERIFY(!f.service->isWorking());
    // A lens request reports no progress, unlike a map.
    QVERIFY(f.statuses.isEmpty());

    f.gemini.server().clearRequests();
    // Differs from the first request only in the capital of "Dark", and is answered wholly from
    // stored rows with the very same numbers.
    f.map(f.request(u"album"_qs, {u"Dark"_qs, u"bright"_qs, u"calm"_qs, u"wild"_qs}));
    QCOMPARE(f.gemini.server().requestCount(), 0);
    QCOMPARE(f.replies().last().value(u"directions"_qs).toArray(), directions);
}

void SonicMapServiceTest::lensWithoutKeyFails() {
    SonicMapFixture f;
    f.key.clear();
    f.map(f.request(u"album"_qs, {u"dark"_qs, u"bright"_qs}));
    // The wording differs from the map's missing-key message, so the user learns that the phrases,
    // not the music, need the key.
    QCOMPARE(f.replies().first().value(u"error"_qs).toString(),
             u"Add a Gemini API key in Settings to map new dimensions."_qs);
}

void SonicMapServiceTest::savedLensesRoundTrip_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("count");
    const QByteArray two = SemanticLensPreset::listToJson({preset(u"p1"_qs), preset(u"p2"_qs)});
    QByteArray lacking = two;
    // The pattern includes the closing bracket of the list, so only the last preset loses its
    // field. The expected count is 0, not 1: one incomplete entry discards the whole list.
    lacking.replace(",\"isPCA\":false}]", "}]");
    QTest::newRow("two presets") << QVariant(two) << 2;
    QTest::newRow("one lacks isPCA") << QVariant(lacking) << 0;
    QTest::newRow("not JSON") << QVariant(QByteArray("{nope")) << 0;
    // The same valid JSON, but held as a string: only a byte array is accepted.
    QTest::newRow("text, not bytes") << QVariant(QString::fromUtf8(two)) << 0;
    QTest::newRow("no entry") << QVariant() << 0;
}

void SonicMapServiceTest::savedLensesRoundTrip() {
    QFETCH(QVariant, stored);
    QFETCH(int, count);
    SonicMapFixture f;
    // An invalid variant stands for a key that was never written, so nothing is set for that row.
    if (stored.isValid())
        f.defaults->setValue(EmbeddingService::savedLensesKey(), stored);
    f.service->loadSavedLenses();
    QCOMPARE(f.service->savedLenses().size(), count);
    if (count == 2) {
        QCOMPARE(f.service->savedLenses().at(1), preset(u"p2"_qs));
        BridgeFixture page;
        // Goes one step further for the good row: the loaded lenses must also reach the page in
        // the script that opens the map.
        page.bridge->toggleMap(f.service->savedLenses());
        QVERIFY(page.runner->scripts.last().contains(u"\"id\":\"p2\""_qs));
    }
}

void SonicMapServiceTest::findSimilarChoosesByTheResultMix() {
    SonicMapFixture f;
    const WebCanvasManifestItem source = card(u"src"_qs, u"album"_qs, u"Dusk"_qs, u"The Owls"_qs);
    // The second card is already on the board, so the stored song with the same title and artist
    // must not be offered.
    f.manifest = {source, card(u"onboard"_qs, u"song"_qs, u"Here"_qs, u"Nearby"_qs)};
    storeVector(f.knowledge(), source, unitVector(0));
    // Stored items at falling similarity to the source: cos = 1/sqrt(1 + lean^2).
    struct Row {
        QString kind, title, subtitle;
        float lean;
    };
    // The playlist, the song already on the board and the source artist's own song all have lean
    // 0, a cosine of 1, so each would head the list if it were not filtered out. Of the rest, the
    // six nearest are expected: Song C (about 0.71) and Artist D (about 0.45) fall past the limit.
    const QList<Row> rows{
        {u"artist"_qs, u"Artist A"_qs, QString(), 0.1f}, {u"song"_qs, u"Song A"_qs, u"P"_qs, 0.3f},
        {u"artist"_qs, u"Artist B"_qs, QString(), 0.5f}, {u"album"_qs, u"Album A"_qs, u"Q"_qs, 0.7f},
        {u"song"_qs, u"Song B"_qs, u"R"_qs, 0.8f},       {u"artist"_qs, u"Artist C"_qs, QString(), 0.9f},
        {u"song"_qs, u"Song C"_qs, u"S"_qs, 1.0f},       {u"playlist"_qs, u"List"_qs, u"T"_qs, 0.0f},
        {u"song"_qs, u"Here"_qs, u"Nearby"_qs, 0.0f},    {u"song"_qs, u"Own song"_qs, u"The Owls"_qs, 0.0f},
        {u"artist"_qs, u"Artist D"_qs, QString(), 2.0f},
    };
    for (const Row &row : rows)
        storeVector(f.knowledge(), card(row.title, row.kind, row.title, row.subtitle),
                    unitVector(0, row.lean));
    // Identical to the source vector but made by another model, so it too would rank first if
    // models were mixed.
    storeVector(f.knowledge(), card(u"old"_qs, u"song"_qs, u"Old model"_qs, u"U"_qs), unitVector(0),
                u"older"_qs);

    // Copies the source's kind, title and subtitle, so the service finds the vector stored above
    // and needs no request.
    WebCanvasCard picked;
    picked.shapeID = source.shapeID;
    picked.kind = source.kind;
    picked.title = source.title;
    picked.subtitle = source.subtitle;
    QCoro::waitFor(f.service->findSimilar(picked, 6, CurateEntityMix::mixed));

    QCOMPARE(f.service->lastError(), std::nullopt);
    const QList<QJsonObject> generations = f.page.generations;
    QCOMPARE(generations.size(), 1);
    QCOMPARE(generations.first().value(u"mode"_qs).toString(), u"attachNeighbors"_qs);
    QCOMPARE(generations.first().value(u"sourceShapeId"_qs).toString(), u"src"_qs);
    QStringList titles;
    QStringList labels;
    for (const QJsonValue &n : generations.first().value(u"neighbors"_qs).toArray()) {
        titles.append(n[u"title"_qs].toString());
        labels.append(n[u"edgeLabel"_qs].toString());
    }
    // Nearest first, from lean 0.1 to lean 0.9, with artists, songs and an album side by side.
    QCOMPARE(titles, (QStringList{u"Artist A"_qs, u"Song A"_qs, u"Artist B"_qs, u"Album A"_qs, u"Song B"_qs,
                                  u"Artist C"_qs}));
    // Artist A has a cosine of about 0.995 and Artist C about 0.743, so the label depends on how
    // near the match is.
    QCOMPARE(labels.first(), u"Close match"_qs);
    QCOMPARE(labels.last(), u"Very similar"_qs);
    QVERIFY(!f.service->isWorking());
    QCOMPARE(f.gemini.server().requestCount(), 0);
}

void SonicMapServiceTest::findSimilarWithNothingToOffer() {
    SonicMapFixture f;
    const WebCanvasManifestItem source = card(u"src"_qs, u"album"_qs, u"Dusk"_qs, u"The Owls"_qs);
    f.manifest = {source};
    WebCanvasCard picked;
    picked.shapeID = source.shapeID;
    picked.kind = source.kind;
    picked.title = source.title;
    picked.subtitle = source.subtitle;
    // Embedded on the spot and stored, then nothing else is stored to offer.
    QCoro::waitFor(f.service->findSimilar(picked, 6, CurateEntityMix::songs));
    // The message names the result type that was asked for, here songs.
    QCOMPARE(f.service->lastError(),
             u"No songs matches in your boards. Try another result type or open Map on more boards."_qs);
    // The one row is the source itself. Its vector is kept although the search found nothing, and
    // it is not offered as its own neighbour.
    QCOMPARE(storedRows(f.knowledge()), 1);
    QVERIFY(f.statuses.contains(u"Analyzing Dusk with Gemini…"_qs));
    QVERIFY(f.page.generations.isEmpty());
}

QTEST_MAIN(SonicMapServiceTest)
#include "tst_sonicmapservice.moc"
