// The research service's jobs: registration with the board on screen, status text, cancelling
// one job or all, sessions refused after a board switch, and the key works expansion.
#include "ResearchFixture.h"
#include "ai/ResearchSession.h"

#include <QCoro/QCoroTask>

using namespace lirn;
using namespace lirn::test;

// Each test builds its own ResearchFixture, so cancelled jobs, board switches and changed settings
// don't reach the next one.
class ResearchJobsTest : public QObject {
    Q_OBJECT

private slots:
    void statusAndCancel();
    void sessionsFollowTheBoardOnScreen();
    void keyWorks();
    void keyWorksCancelledSendsNothing();
    void providerErrorGoesWhenItsSettingsChange_data();
    void providerErrorGoesWhenItsSettingsChange();
};

void ResearchJobsTest::statusAndCancel() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.jobs.status"));
    if (QTest::currentTestFailed())
        return;
    OmbrelResearchService &s = *f.service;
    QCOMPARE(s.statusText(), QString());
    // Three expansions without Apple Music would end at once; jobs made by hand stand in here.
    QList<ResearchJob> jobs;
    // Two jobs share the text "Same…", so the cancelling below can pick the right one only by id.
    for (const QString &message : {QStringLiteral("One…"), QStringLiteral("Same…"), QStringLiteral("Same…")})
        jobs.append(ResearchJob{QUuid::createUuid(), message, {}, std::nullopt, f.board.id});
    jobs.append(
        ResearchJob{QUuid::createUuid(), QStringLiteral("Boardless…"), {}, std::nullopt, std::nullopt});
    s.setActiveJobs(jobs);
    // The text gives the number of jobs and the message of the last one in the list.
    QCOMPARE(s.statusText(), QStringLiteral("4 active · Boardless…"));
    // The three jobs on one board give one entry, and the boardless job gives none.
    QCOMPARE(s.boardsWithActiveJobs(), QSet<QUuid>{f.board.id});
    s.cancel(jobs.at(1).id);
    QCOMPARE(s.activeJobs().size(), 3);
    // Removing the second of the four moves the third to index 1; the order of the rest holds.
    QCOMPARE(s.activeJobs().at(1).id, jobs.at(2).id);
    s.finishJob(jobs.at(1).id); // its flow's own finish later changes nothing
    QCOMPARE(s.activeJobs().size(), 3);
    s.cancelAll();
    QVERIFY(s.activeJobs().isEmpty());
    QCOMPARE(s.statusText(), QString());
}

void ResearchJobsTest::sessionsFollowTheBoardOnScreen() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.jobs.board"));
    if (QTest::currentTestFailed())
        return;
    const ResearchJob job{
        QUuid::createUuid(), QStringLiteral("x"), {QStringLiteral("a")}, std::nullopt, f.board.id};
    f.service->setActiveJobs({job});
    // beginJob gets only the id and the action; the selection checked below comes from the
    // registered job.
    auto session = f.service->beginJob(job.id, ResearchAction::guide);
    QVERIFY(session);
    QCOMPARE(session->selection(), QStringList{QStringLiteral("a")});
    QVERIFY(session->search()); // OpenRouter offers web search
    // Search depends on the action as well as the provider: with the same settings, liner gets
    // none.
    QVERIFY(!f.service->beginJob(job.id, ResearchAction::liner)->search());
    QVERIFY(!f.service->beginJob(QUuid::createUuid(), ResearchAction::guide));
    f.page->show(f.other.id);
    // The same id and action gave a session before show(), so it is the board on screen that makes
    // the difference: the job belongs to f.board.
    QVERIFY(!f.service->beginJob(job.id, ResearchAction::guide));
}

void ResearchJobsTest::keyWorks() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.jobs.keyworks"));
    if (QTest::currentTestFailed())
        return;
    const WebCanvasCard card =
        artistCard(QStringLiteral("shape-1"), QStringLiteral("Nova Quartet"), QStringLiteral("3001"));
    // Without a signed-in catalog the key works cannot load: none at all, or one whose music
    // service is gone.
    for (std::shared_ptr<ResearchCatalog> catalog :
         {std::shared_ptr<ResearchCatalog>(),
          std::shared_ptr<ResearchCatalog>(std::make_shared<MusicServiceResearchCatalog>(nullptr))}) {
        // Only the catalog differs from what the fixture supplies. The page is shared, so anything
        // these services sent would show up in the count of generations below.
        OmbrelResearchService signedOut(*f.client, *f.settings, f.workspace(), f.knowledge(), f.page,
                                        catalog);
        QCoro::waitFor(signedOut.attachKeyWorks(card, false));
        QCOMPARE(signedOut.lastError(),
                 std::optional<QString>(
                     QStringLiteral("Connect Apple Music first to load key albums for Nova Quartet.")));
        // The early failure has to end the job too, or it would stay among the active ones.
        QVERIFY(signedOut.activeJobs().isEmpty());
    }

    QCoro::waitFor(f.service->attachKeyWorks(card, true));
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    QVERIFY(f.service->activeJobs().isEmpty());
    // One generation in all: the two signed-out attempts added none.
    QCOMPARE(f.page->generations.size(), 1);
    const QJsonObject sent = f.page->generations.first();
    QCOMPARE(sent.value(QStringLiteral("mode")).toString(), QStringLiteral("attachCluster"));
    QCOMPARE(sent.value(QStringLiteral("centerShapeId")).toString(), QStringLiteral("shape-1"));
    // The title is looked for anywhere in the serialised command, so the test doesn't fix where
    // the cards sit in it.
    QVERIFY(QString::fromUtf8(QJsonDocument(sent).toJson()).contains(QLatin1String("Harbour Lights")));
}

void ResearchJobsTest::keyWorksCancelledSendsNothing() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.jobs.keyworks.cancel"));
    if (QTest::currentTestFailed())
        return;
    // Cancelling when the music fake reports a request hits the job after the load has begun. A
    // request already under way must not lead to a generation afterwards.
    QObject::connect(f.music.fake.get(), &LoopbackHttpServer::requestReceived, f.service.get(),
                     [&f] { f.service->cancelAll(); });
    const WebCanvasCard card =
        artistCard(QStringLiteral("shape-1"), QStringLiteral("Nova Quartet"), QStringLiteral("3001"));
    // The cancelled flow must still finish, since waitFor returns only when the task does.
    QCoro::waitFor(f.service->attachKeyWorks(card, true));
    QVERIFY(f.service->activeJobs().isEmpty());
    // Cancelling is no failure, so lastError stays empty.
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    QVERIFY(f.page->generations.isEmpty());
}

void ResearchJobsTest::providerErrorGoesWhenItsSettingsChange_data() {
    QTest::addColumn<bool>("influences");
    QTest::addColumn<QString>("change");
    // Two flows times three kinds of change give six rows, from "findings, key" to "influences,
    // model".
    for (bool influences : {false, true})
        for (const char *change : {"key", "provider", "model"})
            QTest::addRow("%s, %s", influences ? "influences" : "findings", change)
                << influences << QString::fromLatin1(change);
}

void ResearchJobsTest::providerErrorGoesWhenItsSettingsChange() {
    QFETCH(bool, influences);
    QFETCH(QString, change);
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.jobs.providererror"));
    if (QTest::currentTestFailed())
        return;
    f.settings->setApiKey(QStringLiteral("or-wrong"));
    f.settle();
    const WebCanvasCard card =
        artistCard(QStringLiteral("shape-1"), QStringLiteral("Nova Quartet"), QStringLiteral("3001"));
    auto runOnce = [&] {
        if (influences)
            QCoro::waitFor(f.service->researchInfluences(card, 1, CurateEntityMix::mixed, false));
        else
            QCoro::waitFor(f.service->researchFindings(ResearchAction::legacy, {card}, std::nullopt));
    };
    runOnce();
    // Only the start is compared, as the rest of the message isn't fixed here. On a mismatch the
    // actual error is printed, or "(none)".
    QVERIFY2(f.service->lastError().value_or(QString()).startsWith(
                 QStringLiteral("AI provider returned HTTP 401")),
             qPrintable(f.service->lastError().value_or(QStringLiteral("(none)"))));

    // The spy starts after the failure, so it counts the clearing and not the setting of the
    // error.
    QSignalSpy cleared(f.service.get(), &OmbrelResearchService::lastErrorChanged);
    // No research runs after the change: the error must go because of the setting alone, even in
    // the "model" row, where the key is still the wrong one.
    if (change == QLatin1String("key"))
        f.settings->setApiKey(QStringLiteral("or-key"));
    else if (change == QLatin1String("provider"))
        f.settings->setProvider(AIProviderKind::anthropic);
    else
        f.settings->setModel(QStringLiteral("another/model"));
    f.settle();
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    QCOMPARE(cleared.size(), 1);

    // A failure that is not the provider's stays through a settings change.
    const QString boardEmpty = QStringLiteral("Add some music to the board first.");
    // This text comes from no provider call, so the kind of change that clears the error in the
    // "model" row has to leave it.
    f.service->setLastError(boardEmpty);
    f.settings->setModel(QStringLiteral("a/third-model"));
    QCOMPARE(f.service->lastError(), std::optional<QString>(boardEmpty));
}

QTEST_MAIN(ResearchJobsTest)
#include "tst_researchjobs.moc"
