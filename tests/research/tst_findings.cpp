// The findings actions and the research archive on the research page port, the chat fake, the
// Apple Music fake and real store files.
#include "CurationReplies.h"
#include "ResearchFixture.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>

using namespace lirn;
using namespace lirn::test;

// Runs the findings actions and the archive of the research service and checks the job texts, the
// errors and the payloads sent to the page. The findings tests set a reply on the chat fake, call
// researchFindings() with artist cards and read the outcome from the service and the page. Where
// the job itself is checked, the task is kept and the service is read before waiting, because the
// job list is empty once the run has ended. The archive test takes another path: it fills both
// stores first and expects a result without a request to the model.
class FindingsTest : public QObject {
    Q_OBJECT

private slots:
    void legacyKeepsCheckedFindings();
    void runningTexts_data();
    void runningTexts();
    void endings_data();
    void endings();
    void archive();
};

void FindingsTest::legacyKeepsCheckedFindings() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.findings.legacy"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(legacyReply);
    const QList<WebCanvasCard> cards{
        artistCard(QStringLiteral("a"), QStringLiteral("Nova Quartet"), QStringLiteral("3001")),
        artistCard(QStringLiteral("b"), QStringLiteral("The Paper Moons"), QStringLiteral("3003"))};
    // The task has already run up to its first suspension when the call returns, so the job can be
    // inspected here, before the chat fake has been waited for.
    QCoro::Task<void> run = f.service->researchFindings(ResearchAction::legacy, cards, std::nullopt);
    // The job carries the shape ids of the cards, in the order in which the cards were passed.
    QCOMPARE(f.service->activeJobs().first().nodeIDs,
             (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(f.service->activeJobs().first().message, QStringLiteral("Researching legacy\u2026"));
    QCoro::waitFor(std::move(run));
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    const QString request =
        QString::fromUtf8(QJsonDocument(f.chat.server().lastRequest().jsonBody()).toJson());
    // The request is searched as JSON text, where a line break inside a string is written as a
    // backslash and an n. That is why the expected text has a doubled backslash.
    QVERIFY(request.contains(QLatin1String("Anchor each result to index 0.\\nSplit new items evenly")));
    const QList<QJsonObject> results = f.takeResults();
    QCOMPARE(results.size(), 1);
    const QJsonArray findings = results.first().value(QStringLiteral("findings")).toArray();
    QCOMPARE(findings.size(), 2);
    const QJsonObject first = findings.at(0).toObject();
    // The model speaks of cards by index, while the page needs shape ids. Index 0 is the first
    // card passed, so a finding anchored to it arrives with the id "a".
    QCOMPARE(first.value(QStringLiteral("ids")).toArray(), QJsonArray{QStringLiteral("a")});
    // The id belongs to the artist that was found, not to one of the two cards passed in, which
    // are 3001 and 3003.
    QCOMPARE(first.value(QStringLiteral("item")).toObject().value(QStringLiteral("musicKitId")).toString(),
             QStringLiteral("3002"));
    QCOMPARE(first.value(QStringLiteral("publisher")).toString(), QStringLiteral("Wax"));
    QCOMPARE(first.value(QStringLiteral("participants")).toArray().size(), 1);
    QCOMPARE(first.value(QStringLiteral("relationType")).toString(), QStringLiteral("legacy"));
    const QJsonObject second = findings.at(1).toObject();
    QCOMPARE(second.value(QStringLiteral("url")).toString(), QStringLiteral("https://example.org/glass"));
    QCOMPARE(second.value(QStringLiteral("item")).toObject().value(QStringLiteral("notes")).toString(),
             QStringLiteral("Bright guitars."));
    const QJsonArray warnings =
        results.first().value(QStringLiteral("run")).toObject().value(QStringLiteral("warnings")).toArray();
    // Each finding set aside is said, counted by its reason.
    QVERIFY(warnings.contains(QStringLiteral("1 finding named an artist already on the selected cards.")));
    QVERIFY(warnings.contains(QStringLiteral("1 finding repeated another.")));
}

// Rows for runningTexts(). Only the number of cards differs between the first two: with one card
// the legacy text names the artist, with two it falls back to the general wording.
void FindingsTest::runningTexts_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("cardCount");
    QTest::addColumn<QString>("message");
    QTest::newRow("legacy of one artist") << "legacy" << 1 << "Researching the legacy of Nova Quartet\u2026";
    QTest::newRow("legacy of several") << "legacy" << 2 << "Researching legacy\u2026";
    QTest::newRow("roots") << "roots" << 2 << "Researching shared roots\u2026";
    QTest::newRow("credits") << "credits" << 2 << "Researching credits\u2026";
    QTest::newRow("missing links") << "missing" << 2 << "Researching connections\u2026";
    QTest::newRow("listening guide") << "guide" << 2 << "Writing a listening guide\u2026";
    QTest::newRow("liner notes") << "liner" << 2 << "Writing liner notes\u2026";
}

void FindingsTest::runningTexts() {
    QFETCH(QString, action);
    QFETCH(int, cardCount);
    QFETCH(QString, message);
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.findings.texts"));
    if (QTest::currentTestFailed())
        return;
    // An empty object is enough as a reply, since the message is read before the answer arrives
    // and the end of the run is not checked here.
    f.chat.setReplyText(QStringLiteral("{}"));
    // Both cards are built and then cut to the wanted count: mid(0, 1) leaves Nova Quartet alone,
    // mid(0, 2) keeps both.
    const QList<WebCanvasCard> cards =
        QList<WebCanvasCard>{
            artistCard(QStringLiteral("a"), QStringLiteral("Nova Quartet"), QStringLiteral("3001")),
            artistCard(QStringLiteral("b"), QStringLiteral("The Paper Moons"), QStringLiteral("3003"))}
            .mid(0, cardCount);
    QCoro::Task<void> run =
        f.service->researchFindings(researchActionFromRawValue(action).value(), cards, std::nullopt);
    QCOMPARE(f.service->activeJobs().size(), 1);
    QCOMPARE(f.service->activeJobs().first().message, message);
    QCoro::waitFor(std::move(run));
}

// Rows for endings(). The two flags stand side by side and have the same type, so their order
// matters: web search first, board switch second. An error of "*" accepts any text that is not
// empty, and an empty one means that no error may be set. The last column is the number of
// payloads the page must receive.
void FindingsTest::endings_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("webSearch");
    QTest::addColumn<bool>("switchBoard");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("results");
    QTest::newRow("needs web search") << "missing"
                                      << "{}" << false << false
                                      << "This research needs web search. Select Gemini, Anthropic or "
                                         "OpenRouter in Settings. No request was sent."
                                      << 0;
    // Web search is off here as in the row above, yet the guide ends with a result. The setting
    // blocks only actions that cannot do without it.
    QTest::newRow("guide runs without")
        << "guide"
        << R"({"findings":[{"indices":[0,1],"label":"l","detail":"d"}]})" << false << false << "" << 1;
    // The reply lists no sources, so the markers [1] and [3] point to nothing and are removed
    // together with the space before them: "Warm [1] and [3]." becomes "Warm and.". The finding in
    // the reply is dropped as well, because liner notes send only the essay.
    QTest::newRow("liner drops findings and lost markers")
        << "liner"
        << R"({"essay":"Warm [1] and [3].","findings":[{"indices":[0],"label":"l","detail":"d"}]})" << true
        << false << "" << 1;
    // The finding has neither label nor detail. The run must end with an error and must not send a
    // partial result.
    QTest::newRow("malformed") << "roots"
                               << R"({"findings":[{"indices":[0]}]})" << true << false << "*" << 0;
    // A result for a board that is no longer shown is dropped without an error, since nothing went
    // wrong for the user to act on.
    QTest::newRow("board switched during the call") << "roots"
                                                    << "{}" << true << true << "" << 0;
    QTest::newRow("an action that finds nothing") << "findSimilar"
                                                  << "{}" << true << false << "" << 0;
}

void FindingsTest::endings() {
    QFETCH(QString, action);
    QFETCH(QString, reply);
    QFETCH(bool, webSearch);
    QFETCH(bool, switchBoard);
    QFETCH(QString, error);
    QFETCH(int, results);
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.findings.endings"));
    if (QTest::currentTestFailed())
        return;
    // The setting must be in place before the run starts, because the first row expects it to stop
    // the action.
    f.service->setUseWebSearch(webSearch);
    f.chat.setReplyText(reply);
    if (switchBoard)
        QObject::connect(&f.chat.server(), &LoopbackHttpServer::requestReceived, f.service.get(),
                         [&f] { f.page->show(f.other.id); });
    const QList<WebCanvasCard> cards{
        artistCard(QStringLiteral("a"), QStringLiteral("Nova Quartet"), QStringLiteral("3001")),
        artistCard(QStringLiteral("b"), QStringLiteral("The Paper Moons"), QStringLiteral("3003"))};
    QCoro::waitFor(f.service->researchFindings(researchActionFromRawValue(action).value(), cards,
                                               CurateEntityMix::songs));
    if (error == u"*")
        QVERIFY(f.service->lastError() && !f.service->lastError()->isEmpty());
    else
        QCOMPARE(f.service->lastError(),
                 error.isEmpty() ? std::optional<QString>() : std::optional<QString>(error));
    // takeResults() empties the page's list, so it is called once and its return value serves both
    // the count and the essay check.
    const QList<QJsonObject> sent = f.takeResults();
    QCOMPARE(sent.size(), results);
    if (action == u"liner") {
        // QCOMPARE leaves the test on a mismatch, so first() is reached only when the one payload
        // expected for liner notes is there.
        QCOMPARE(sent.first().value(QStringLiteral("essay")).toString(), QStringLiteral("Warm and."));
        QVERIFY(sent.first().value(QStringLiteral("findings")).toArray().isEmpty());
    }
    QVERIFY(f.service->activeJobs().isEmpty());
}

// Builds the archive from saved data alone: the cards in two board snapshots, the cited influences
// in the knowledge store and the heard marks of the page. Cards of the same artist on both boards
// must end up in one row.
void FindingsTest::archive() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.findings.archive"));
    if (QTest::currentTestFailed())
        return;
    f.board.tldrawSnapshotJSON = archiveJazz;
    f.other.tldrawSnapshotJSON = archiveOther;
    // The changed snapshots go to the workspace through update() and are saved before the run, so
    // the archive has both boards to work from.
    f.workspace().update(f.board);
    f.workspace().update(f.other);
    QVERIFY(f.workspace().save().ok());
    InfluenceEvidenceInit init;
    init.subjectArtist = QStringLiteral("Nova Quartet");
    init.influencedArtist = QStringLiteral("Bossa Nova Trio");
    init.sourceURL = QStringLiteral("https://example.org/i");
    f.knowledge().insert(InfluenceEvidence(init));
    // The same init is used for a second row, so it needs a new id. Two rows with one id could not
    // both be stored.
    init.id = QUuid::createUuid();
    init.influencedArtist = QStringLiteral("Fan Club");
    // Admiration is not a cited influence for the archive: Fan Club must not get a row, which the
    // count of three below confirms.
    init.relationType = InfluenceRelationType::admiration;
    f.knowledge().insert(InfluenceEvidence(init));
    QVERIFY(f.knowledge().save().ok());
    // The page reports one node of the Jazz board as heard. The mark must show up on the merged
    // row of The Paper Moons.
    f.page->heard.insert(f.board.id, {QStringLiteral("n2")});

    QCoro::waitFor(f.service->run(ResearchRequest{ResearchAction::archive}));
    QVERIFY(f.service->activeJobs().isEmpty());
    // No chat request may be made, although a reply server is running.
    QCOMPARE(f.chat.server().requestCount(), 0);
    const QList<QJsonObject> sent = f.takeResults();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("action")).toString(), QStringLiteral("archive"));
    // Rows are looked up by title, so the test does not depend on their order.
    QHash<QString, QJsonObject> rows;
    for (const QJsonValue &row : sent.first().value(QStringLiteral("rows")).toArray())
        rows.insert(
            row.toObject().value(QStringLiteral("item")).toObject().value(QStringLiteral("title")).toString(),
            row.toObject());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.value(QStringLiteral("Nova Quartet"))
                 .value(QStringLiteral("item"))
                 .toObject()
                 .value(QStringLiteral("musicKitId"))
                 .toString(),
             QStringLiteral("3001"));
    QCOMPARE(rows.value(QStringLiteral("Nova Quartet")).value(QStringLiteral("artists")).toArray().size(), 1);
    // The merged row may carry either spelling of the name. If neither were there, value() would
    // give an empty object and the check of the boards would fail.
    const QJsonObject moons = rows.contains(QStringLiteral("the paper moons!"))
                                  ? rows.value(QStringLiteral("the paper moons!"))
                                  : rows.value(QStringLiteral("The Paper Moons"));
    QCOMPARE(moons.value(QStringLiteral("boards")).toArray(),
             (QJsonArray{QStringLiteral("Jazz"), QStringLiteral("Other")}));
    QVERIFY(moons.value(QStringLiteral("heard")).toBool());
    // This artist comes in through the saved evidence, and the row names the artist it influenced.
    QCOMPARE(rows.value(QStringLiteral("Bossa Nova Trio")).value(QStringLiteral("artists")).toArray(),
             QJsonArray{QStringLiteral("Nova Quartet")});
}

QTEST_MAIN(FindingsTest)
#include "tst_findings.moc"
