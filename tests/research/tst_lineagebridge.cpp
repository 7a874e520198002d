// The lineage bridge against the shared server's fake, the chat fake and the Apple Music fake.
#include "CurationReplies.h"
#include "ResearchFixture.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>

using namespace lirn;
using namespace lirn::test;

namespace {

// The id decides the route in these tests: "1001" lets the shared server answer, while "i.lib1"
// sends the service to the model.
WebCanvasCard songCard(const QString &shapeID, const QString &title, const QString &artist,
                       const QString &id) {
    WebCanvasCard card;
    card.shapeID = shapeID;
    card.musicKitID = id;
    card.kind = QStringLiteral("song");
    card.title = title;
    card.subtitle = artist;
    return card;
}

} // namespace

// Qt Test calls modelBridge once for each row that modelBridge_data adds, so the two names must
// stay paired.
class LineageBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void sharedBridgeNeedsNoModel();
    void modelBridge_data();
    void modelBridge();
};

void LineageBridgeTest::sharedBridgeNeedsNoModel() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.bridge.shared"));
    // A failed check inside start() returns only from start() itself, so each test must look for
    // it and stop before using a half-built fixture.
    if (QTest::currentTestFailed())
        return;
    f.knowledgeServer.respond("GET", QStringLiteral("/v1/bridges"),
                              CannedResponse::jsonText(bridgeReply.toUtf8()));
    const WebCanvasCard a = songCard(QStringLiteral("a"), QStringLiteral("Harbour Lights"),
                                     QStringLiteral("Nova Quartet"), QStringLiteral("1001"));
    const WebCanvasCard b = songCard(QStringLiteral("b"), QStringLiteral("Café"),
                                     QStringLiteral("The Paper Moons"), QStringLiteral("1008"));
    // A QCoro task starts at once and runs to its first suspension, so the job is already listed
    // before anything waits. The job checks must stay between this call and waitFor, because
    // first() needs a list that isn't empty.
    QCoro::Task<void> run = f.service->researchBridge(a, b, 3, QStringLiteral("edge-9"));
    QCOMPARE(f.service->activeJobs().first().edgeID, std::optional<QString>(QStringLiteral("edge-9")));
    QCOMPARE(f.service->activeJobs().first().message,
             QStringLiteral("Researching bridge Harbour Lights \u2192 Café\u2026"));
    QCoro::waitFor(std::move(run));
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    // The canned reply from /v1/bridges is enough by itself: the chat fake must see no request.
    QCOMPARE(f.chat.server().requestCount(), 0);
    const RecordedRequest asked = f.knowledgeServer.lastRequest();
    QCOMPARE(asked.query.queryItemValue(QStringLiteral("fromId")), QStringLiteral("1001"));
    QCOMPARE(asked.query.queryItemValue(QStringLiteral("mix")), QStringLiteral("Mixed"));
    const QList<QJsonObject> results = f.takeResults();
    QCOMPARE(results.size(), 1);
    const QJsonObject result = results.first();
    QCOMPARE(result.value(QStringLiteral("mode")).toString(), QStringLiteral("bridge"));
    const QJsonArray steps = result.value(QStringLiteral("steps")).toArray();
    QCOMPARE(steps.size(), 3);
    QCOMPARE(steps.at(0).toObject().value(QStringLiteral("musicKitId")).toString(), QStringLiteral("3002"));
    QCOMPARE(steps.at(0).toObject().value(QStringLiteral("participants")).toArray().size(), 1);
    QCOMPARE(steps.at(0).toObject().value(QStringLiteral("evidence")).toArray().size(), 1);
    // The step without a catalog match stays in the path with an empty id, so three steps asked
    // for still give three. A missing key also reads as an empty string here, which is why the
    // optional keys are tested with contains().
    const QJsonObject unmatched = steps.at(1).toObject();
    QCOMPARE(unmatched.value(QStringLiteral("musicKitId")).toString(), QString());
    QCOMPARE(unmatched.value(QStringLiteral("relationType")).toString(), QStringLiteral("listening_order"));
    QVERIFY(!unmatched.contains(QStringLiteral("evidence")) &&
            !unmatched.contains(QStringLiteral("artworkUrl")));
    QCOMPARE(steps.at(2).toObject().value(QStringLiteral("musicKitId")).toString(), QStringLiteral("1007"));
    QCOMPARE(result.value(QStringLiteral("finalEvidence")).toArray().size(), 0);
    QCOMPARE(result.value(QStringLiteral("finalEdgeLabel")).toString(), QStringLiteral("lands softly"));
}

void LineageBridgeTest::modelBridge_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("switchBoard");
    QTest::addColumn<QString>("error");
    // The error column holds the expected lastError, and empty text means none. bridgeReply holds
    // three steps, as the shared test shows, so asking for 4 must fail. A board switch gives
    // neither a result nor an error.
    QTest::newRow("three steps") << 3 << false << "";
    QTest::newRow("too few") << 4 << false << "The bridge did not include all 4 steps. Try a shorter path.";
    QTest::newRow("board switched during the call") << 3 << true << "";
}

void LineageBridgeTest::modelBridge() {
    QFETCH(int, steps);
    QFETCH(bool, switchBoard);
    QFETCH(QString, error);
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.bridge.model"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(bridgeReply);
    // The switch happens when the chat fake reports the request, so the service has already asked
    // and must drop the answer. With the service as context object the connection ends when it is
    // destroyed.
    if (switchBoard)
        QObject::connect(&f.chat.server(), &LoopbackHttpServer::requestReceived, f.service.get(),
                         [&f] { f.page->show(f.other.id); });
    // A library card has no catalog id: the shared server is not asked.
    WebCanvasCard a = songCard(QStringLiteral("a"), QStringLiteral("Harbour Lights"),
                               QStringLiteral("Nova Quartet"), QStringLiteral("i.lib1"));
    const WebCanvasCard b =
        artistCard(QStringLiteral("b"), QStringLiteral("The Paper Moons"), QStringLiteral("3003"));
    QCoro::waitFor(f.service->researchBridge(a, b, steps, std::nullopt));
    QCOMPARE(f.knowledgeServer.requestCount(), 0);
    // One request in each row, so a reply with too few steps isn't asked for again.
    QCOMPARE(f.chat.server().requestCount(), 1);
    const QString objective =
        QString::fromUtf8(QJsonDocument(f.chat.server().lastRequest().jsonBody()).toJson());
    QVERIFY(objective.contains(QStringLiteral("Build a %1-step musical bridge.").arg(steps)));
    QCOMPARE(f.service->lastError(),
             error.isEmpty() ? std::optional<QString>() : std::optional<QString>(error));
    // The conditional covers the whole && expression: the rows expect 1, 0 and 0 results.
    QCOMPARE(f.takeResults().size(), error.isEmpty() && !switchBoard ? 1 : 0);
    QVERIFY(f.service->activeJobs().isEmpty());
}

QTEST_MAIN(LineageBridgeTest)
#include "tst_lineagebridge.moc"
