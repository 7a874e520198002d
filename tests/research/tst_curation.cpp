// Board curation against the loopback chat fake and the Apple Music fake, on the research page port.
#include "CurationReplies.h"
#include "ResearchFixture.h"
#include "support/ClusterSamples.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>

using namespace lirn;
using namespace lirn::test;

// Drives curateBoard() of the research service and checks what the page receives, what the service
// reports and what the store keeps. Each test builds its own ResearchFixture, starts it, sets the
// text the chat fake will answer with and only then starts a run. A run that succeeds leaves one
// result on the page; a run that fails or loses its board leaves none. Tests that look at a
// running job keep the task and read the service before waiting for it, while the others wait at
// once and check the end state.
class CurationTest : public QObject {
    Q_OBJECT

private slots:
    void curatedBoardReachesThePage();
    void failures_data();
    void failures();
    void severalJobsAtOnce();
    void jobMessageIsCutBetweenCharacters_data() { addClusterRows(); }
    void jobMessageIsCutBetweenCharacters();
};

void CurationTest::curatedBoardReachesThePage() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.curation"));
    // A failed QVERIFY inside start() returns from start() only, not from the test. Without this
    // check the test would go on with a service pointer that may still be null.
    if (QTest::currentTestFailed())
        return;
    f.listCards(manifestWithOneAlbum);
    f.chat.setReplyText(curatedReply);
    // The spaces around the prompt are part of the test: the request must hold the label directly
    // followed by "late bossa", so the prompt has to be trimmed before it is sent.
    QCoro::waitFor(f.service->curateBoard(QStringLiteral("  late bossa  "), false, CurateEntityMix::mixed,
                                          CurateCountOption::automatic));
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    const QJsonObject request = f.chat.server().lastRequest().jsonBody();
    // The body is turned back into text so that the prompt can be searched wherever it sits in the
    // request. QJsonDocument writes the dash in the album line as plain UTF-8, so it can be
    // matched as it is.
    const QString asked = QString::fromUtf8(QJsonDocument(request).toJson());
    QVERIFY(asked.contains(QLatin1String("Board prompt: late bossa")));
    QVERIFY(asked.contains(QStringLiteral("Album: Harbour Lights \u2014 Nova Quartet")));

    const QList<QJsonObject> results = f.takeResults();
    QCOMPARE(results.size(), 1);
    const QJsonObject result = results.first();
    QCOMPARE(result.value(QStringLiteral("mode")).toString(), QStringLiteral("curateBoard"));
    QCOMPARE(result.value(QStringLiteral("action")).toString(), QStringLiteral("curate"));
    const QJsonArray items = result.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 3);
    const QJsonObject artist = items.at(0).toObject();
    QCOMPARE(artist.value(QStringLiteral("musicKitId")).toString(), QStringLiteral("3002"));
    QCOMPARE(artist.value(QStringLiteral("x")).toDouble(), 1.0);
    QCOMPARE(artist.value(QStringLiteral("y")).toDouble(), -1.0);
    QCOMPARE(artist.value(QStringLiteral("evidence")).toArray().size(), 1);
    const QJsonObject song = items.at(1).toObject();
    QCOMPARE(song.value(QStringLiteral("musicKitId")).toString(), QStringLiteral("1007"));
    QCOMPARE(song.value(QStringLiteral("notes")).toString(), QStringLiteral("Bright guitars."));
    QCOMPARE(song.value(QStringLiteral("zoneTitle")).toString(), QStringLiteral("Roots"));
    const QJsonObject unknown = items.at(2).toObject();
    // An item without a catalog match is still sent to the page. Its id reads as empty and its
    // subtitle is kept.
    QCOMPARE(unknown.value(QStringLiteral("musicKitId")).toString(), QString());
    QCOMPARE(unknown.value(QStringLiteral("subtitle")).toString(), QStringLiteral("Nobody Real"));

    const QJsonArray zones = result.value(QStringLiteral("zones")).toArray();
    QCOMPARE(zones.size(), 1);
    QCOMPARE(zones.at(0).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Roots"));
    const QJsonArray edges = result.value(QStringLiteral("edges")).toArray();
    QCOMPARE(edges.size(), 2);
    QCOMPARE(edges.at(0).toObject().value(QStringLiteral("fromIndex")).toInt(), 0);
    QCOMPARE(edges.at(0).toObject().value(QStringLiteral("toIndex")).toInt(), 1);
    QCOMPARE(edges.at(0).toObject().value(QStringLiteral("relationType")).toString(),
             QStringLiteral("listening_order"));
    QCOMPARE(edges.at(0).toObject().value(QStringLiteral("participants")).toArray().size(), 1);
    QCOMPARE(edges.at(1).toObject().value(QStringLiteral("relationType")).toString(),
             QStringLiteral("influence"));
    const QJsonArray warnings =
        result.value(QStringLiteral("run")).toObject().value(QStringLiteral("warnings")).toArray();
    QVERIFY(warnings.contains(QStringLiteral("Duplicate items were excluded.")));
}

// Rows for failures(). The values must follow the order of the columns. In the error column "*"
// accepts any text that is not empty, an empty string means that no error may be set, and anything
// else must match exactly.
void CurationTest::failures_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("switchBoard");
    QTest::addColumn<QString>("error");
    QTest::newRow("no items")
        << R"({"items":[]})" << false
        << "The AI returned no music items for that prompt. Try being a bit more specific.";
    // The reply does hold an item, but none that can be used, so the message differs from the one
    // for an empty list.
    QTest::newRow("nothing new") << R"({"items":[{"kind":"playlist","title":"x"}]})" << false
                                 << "No new results matched the selected music type.";
    QTest::newRow("malformed") << R"({"items":[{"x":"1"}]})" << false << "*";
    QTest::newRow("board switched during the call") << curatedReply << true << "";
}

void CurationTest::failures() {
    QFETCH(QString, reply);
    QFETCH(bool, switchBoard);
    QFETCH(QString, error);
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.curation.failures"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(reply);
    // Connected after start(), because the service that serves as context object is created there.
    // The switch happens once the model has been asked, so the run finds another board shown when
    // its answer comes back.
    if (switchBoard)
        QObject::connect(&f.chat.server(), &LoopbackHttpServer::requestReceived, f.service.get(),
                         [&f] { f.page->show(f.other.id); });
    QCoro::waitFor(f.service->curateBoard(QStringLiteral("bossa"), false, CurateEntityMix::mixed,
                                          CurateCountOption::eight));
    if (error == u"*")
        QVERIFY(f.service->lastError() && !f.service->lastError()->isEmpty());
    else if (error.isEmpty())
        QCOMPARE(f.service->lastError(), std::optional<QString>());
    else
        QCOMPARE(f.service->lastError(), std::optional<QString>(error));
    QVERIFY(f.takeResults().isEmpty());
    QVERIFY(f.service->activeJobs().isEmpty());
    // Read back from the store: the board must still be there and must not have gained a research
    // history from a run without a result.
    auto stored = f.workspace().fetchOne<CanvasBoard>(f.board.id);
    QVERIFY(stored.ok() && stored.value() && !stored.value()->researchHistory);
}

void CurationTest::severalJobsAtOnce() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.curation.several"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(curatedReply);
    // A QCoro task runs at once up to its first suspension, so both jobs are registered before
    // anything is waited for. The second call must not replace the first.
    QCoro::Task<void> first = f.service->curateBoard(QStringLiteral("one"), false, CurateEntityMix::mixed,
                                                     CurateCountOption::automatic);
    QCoro::Task<void> second = f.service->curateBoard(QStringLiteral("two"), false, CurateEntityMix::artists,
                                                      CurateCountOption::automatic);
    QCOMPARE(f.service->activeJobs().size(), 2);
    // With two jobs the text gives the count and then the message of the job started last.
    QCOMPARE(f.service->statusText(), QStringLiteral("2 active · Curating \u201ctwo\u201d\u2026"));
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QVERIFY(f.service->activeJobs().isEmpty());
    const QList<QJsonObject> results = f.takeResults();
    QCOMPARE(results.size(), 2);
    QCOMPARE(f.service->lastError(), std::optional<QString>());
}

// The leading space must be trimmed before the cut. If it counted, the 37 letters would fill
// places 2 to 38 and the cluster would fall outside the message.
void CurationTest::jobMessageIsCutBetweenCharacters() {
    QFETCH(QString, cluster);
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.curation.cut"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(curatedReply);
    // The 38th character is the cluster: it shows whole, and nothing of the next one does.
    QCoro::Task<void> running = f.service->curateBoard(
        QStringLiteral(" ") + letters(37) + cluster + cluster + QStringLiteral(" more"), false,
        CurateEntityMix::mixed, CurateCountOption::automatic);
    QCOMPARE(f.service->activeJobs().size(), 1);
    QCOMPARE(f.service->activeJobs().first().message,
             QStringLiteral("Curating \u201c") + letters(37) + cluster + QStringLiteral("\u201d\u2026"));
    // The run is finished while the fixture still lives, since the coroutine works on the service
    // that the fixture owns.
    QCoro::waitFor(std::move(running));
}

QTEST_MAIN(CurationTest)
#include "tst_curation.moc"
