// Local server detection against loopback fakes that list models the way Ollama and LM Studio do.
#include "ai/AISettingsKeys.h"
#include "ai/LocalAIDetector.h"
#include "core/Defaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProviderFixtures.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// A port nothing listens on: taken from a server that is gone again.
int closedPort() {
    // The port number is read before the local server is destroyed, so its listener is already
    // closed when the caller gets the number.
    LoopbackHttpServer server;
    return server.port();
}

} // namespace

// Qt Test calls each slot once per row of its _data partner. detect() goes the whole way, reading
// both probe ports from the settings, while listings() and lmStudioAnswers() hand a fake's port
// straight to one probe and look at how a single answer is judged. The fakes are locals of each
// test, so no answer carries over from row to row.
class LocalAIDetectorTest : public QObject {
    Q_OBJECT

private slots:
    void detect_data();
    void detect();
    void listings_data();
    void listings();
    void lmStudioAnswers_data();
    void lmStudioAnswers();
};

void LocalAIDetectorTest::detect_data() {
    QTest::addColumn<bool>("ollama");
    QTest::addColumn<bool>("lmStudio");
    QTest::addColumn<QStringList>("ids");
    // The ids column is an ordered list, so a row fixes both which servers are found and which
    // comes first.
    QTest::newRow("none") << false << false << QStringList();
    QTest::newRow("only LM Studio") << false << true << QStringList{"lmstudio"};
    QTest::newRow("only Ollama") << true << false << QStringList{"ollama"};
    QTest::newRow("both, Ollama first") << true << true << QStringList{"ollama", "lmstudio"};
}

void LocalAIDetectorTest::detect() {
    QFETCH(bool, ollama);
    QFETCH(bool, lmStudio);
    QFETCH(QStringList, ids);
    // Declared before the settings, so the folder is destroyed after them and still exists when
    // they go.
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("Lirn.conf")));
    LoopbackHttpServer ollamaFake;
    LoopbackHttpServer lmStudioFake;
    ollamaFake.respond(
        "GET", QStringLiteral("/api/tags"),
        CannedResponse::jsonText(R"({"models":[{"name":"llama3.3:latest","model":"llama3.3:latest",
                           "modified_at":"2025-05-04T17:37:44.706015396-07:00","size":2019393189,
                           "digest":"a80c4f17acd5","details":{"format":"gguf","family":"llama"}}]})"));
    // LM Studio answers late, and is still listed second.
    lmStudioFake.respond(
        "GET", QStringLiteral("/v1/models"),
        CannedResponse::jsonText(R"({"object":"list","data":[{"id":"qwen2.5-7b-instruct","object":"model",
                             "owned_by":"organization_owner"}]})")
            .withDelay(150));
    // Both fakes run in every row, and the flags only choose the port that is stored. For "only LM
    // Studio" the Ollama probe gets a closed port and the other one its fake's port.
    defaults.setValue(AISettingsKeys::ollamaProbePort(), ollama ? int(ollamaFake.port()) : closedPort());
    defaults.setValue(AISettingsKeys::lmStudioProbePort(),
                      lmStudio ? int(lmStudioFake.port()) : closedPort());

    // waitFor runs an event loop until the coroutine has finished.
    const QList<DetectedLocalServer> found = QCoro::waitFor(LocalAIDetector::detect(defaults));
    QStringList foundIDs;
    for (const DetectedLocalServer &server : found)
        foundIDs.append(server.id);
    // With the 150 ms delay, a list in order of arrival would be lmstudio, ollama and would fail
    // here. A server too many or too few fails as well.
    QCOMPARE(foundIDs, ids);
    for (const DetectedLocalServer &server : found) {
        // The ids were compared above and a failed QCOMPARE leaves the test, so any id but
        // "ollama" is "lmstudio" here.
        const quint16 port = server.id == u"ollama" ? ollamaFake.port() : lmStudioFake.port();
        // The endpoint is the chat address on the probed port, not the listing path that the probe
        // asked.
        QCOMPARE(server.endpointURL, QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(port));
        QCOMPARE(server.models, server.id == u"ollama" ? QStringList{"llama3.3:latest"}
                                                       : QStringList{"qwen2.5-7b-instruct"});
        QCOMPARE(server.name,
                 server.id == u"ollama" ? QStringLiteral("Ollama") : QStringLiteral("LM Studio"));
    }
}

void LocalAIDetectorTest::listings_data() {
    // "found" and "models" are separate on purpose: a 200 answer counts as a running server even
    // if no model can be read from it, so the first rows expect true with an empty list.
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("models");
    QTest::newRow("empty list") << CannedResponse::jsonText(R"({"models":[]})") << true << QStringList();
    QTest::newRow("no models member") << CannedResponse::jsonText("{}") << true << QStringList();
    QTest::newRow("not json") << CannedResponse::text(QStringLiteral("Ollama is running")) << true
                              << QStringList();
    // One entry without the name member voids the whole listing: "a" is not kept either. The next
    // row differs, as an empty name drops only its own entry and leaves "a" and "c".
    QTest::newRow("an entry without name")
        << CannedResponse::jsonText(R"({"models":[{"name":"a"},{"model":"b"}]})") << true << QStringList();
    QTest::newRow("empty name skipped")
        << CannedResponse::jsonText(R"({"models":[{"name":"a"},{"name":""},{"name":"c"}]})") << true
        << QStringList{"a", "c"};
    QTest::newRow("404") << CannedResponse::empty(404) << false << QStringList();
    QTest::newRow("500") << CannedResponse::empty(500) << false << QStringList();
    // The fake never answers, so this row ends only because the probe gives up by itself.
    QTest::newRow("silent for too long") << CannedResponse::hang() << false << QStringList();
}

void LocalAIDetectorTest::listings() {
    QFETCH(CannedResponse, answer);
    QFETCH(bool, found);
    QFETCH(QStringList, models);
    LoopbackHttpServer fake;
    fake.respond("GET", QStringLiteral("/api/tags"), answer);
    const std::optional<DetectedLocalServer> server =
        QCoro::waitFor(LocalAIDetector::probeOllama(fake.port()));
    QCOMPARE(server.has_value(), found);
    // Rows that expect no server leave their models column unread.
    if (server)
        QCOMPARE(server->models, models);
}

void LocalAIDetectorTest::lmStudioAnswers_data() {
    QTest::addColumn<CannedResponse>("answer");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("needsKey");
    QTest::addColumn<QStringList>("models");
    QTest::newRow("embedding models are left out")
        << providerFixture(QStringLiteral("lmstudio-models")) << true << false
        << QStringList{"qwen2-vl-7b-instruct", "meta-llama-3.1-8b-instruct"};
    // A refusal for lack of a key still proves that a server is there. 401 and 403 therefore give
    // a result with needsKey set and no models, while 404 gives no result at all.
    QTest::newRow("a server that wants its API token is there")
        << providerFixture(QStringLiteral("lmstudio-token-required"), 401) << true << true << QStringList();
    QTest::newRow("403 too") << CannedResponse::empty(403) << true << true << QStringList();
    QTest::newRow("404 is no server") << CannedResponse::empty(404) << false << false << QStringList();
}

void LocalAIDetectorTest::lmStudioAnswers() {
    QFETCH(CannedResponse, answer);
    QFETCH(bool, found);
    QFETCH(bool, needsKey);
    QFETCH(QStringList, models);
    LoopbackHttpServer fake;
    fake.respond("GET", QStringLiteral("/v1/models"), answer);
    const std::optional<DetectedLocalServer> server =
        QCoro::waitFor(LocalAIDetector::probeLMStudio(fake.port()));
    QCOMPARE(server.has_value(), found);
    // Without a server there is nothing to dereference; the found column was already checked.
    if (!server)
        return;
    QCOMPARE(server->needsKey, needsKey);
    QCOMPARE(server->models, models);
    // Checked for the 401 and 403 rows too: the address is filled in even when the model list was
    // refused.
    QCOMPARE(server->endpointURL, QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(fake.port()));
}

// The guiless main gives the tests a QCoreApplication, whose event loop the network code and
// waitFor need, without a GUI.
QTEST_GUILESS_MAIN(LocalAIDetectorTest)
#include "tst_localaidetector.moc"
