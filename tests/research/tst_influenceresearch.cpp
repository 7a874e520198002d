// Influence research end to end: the real service on the research page port, real store
// files, the catalog of the music service signed in against the Apple Music fake, OpenRouter's
// loopback fake and the shared knowledge server's fake.
#include "ResearchFixture.h"
#include "research/InfluencePass.h"
#include "store/FindingOrigin.h"
#include "store/InfluenceEvidence.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>

using namespace lirn;
using namespace lirn::test;

namespace {

// Takes influence research from the model's reply to saved evidence and on to the page. The
// helpers build the JSON of a reply: statement() makes one cited source, influence() one artist
// named in it, and passReply() puts together a mix of statements to keep and to refuse. Four tests
// run the whole service through the fixture and compare the request counts, the page's payloads
// and, where it matters, the stored rows. The other two call InfluencePass::save() directly on a
// fresh store, to check how repeats are dropped and how a failed transaction is undone.
QJsonObject statement(const QString &url, const QString &speaker, const QJsonArray &influences,
                      const QString &relation = QStringLiteral("explicit_influence")) {
    return QJsonObject{{QStringLiteral("influences"), influences},
                       {QStringLiteral("relationType"), relation},
                       {QStringLiteral("speaker"), speaker},
                       {QStringLiteral("quote"), QStringLiteral("We played their records every night.")},
                       {QStringLiteral("sourceUrl"), url},
                       {QStringLiteral("sourceTitle"), QStringLiteral("Interview")},
                       {QStringLiteral("publisher"), QStringLiteral("The Wire")},
                       {QStringLiteral("directness"), QStringLiteral("direct_quote")}};
}

// Empty arguments leave their key out, so the reply looks like one in which the model did not give
// the field, not like one with an empty text.
QJsonObject influence(const QString &artist, const QString &work = QString(),
                      const QString &note = QString()) {
    QJsonObject object{{QStringLiteral("artist"), artist}};
    if (!work.isEmpty())
        object.insert(QStringLiteral("artistWork"), work);
    if (!note.isEmpty())
        object.insert(QStringLiteral("curatorNote"), note);
    return object;
}

// One reply serves each pass, as the chat fake keeps answering with the same text. Of its five
// statements the first two are kept and give two influences each, which makes four rows for three
// artists, since Bossa Nova Trio is cited by both. The refused relation differs from the accepted
// one only in letter case, and the refused subject is spelled with other case, spacing and
// punctuation.
QString passReply() {
    const QJsonArray evidence{
        statement(
            QStringLiteral("https://www.example.org/interview#top"), QStringLiteral("Nova Quartet"),
            {influence(QStringLiteral("Bossa Nova Trio"), QStringLiteral("Slow Tides"),
                       QStringLiteral("The brushed snare of Slow Tides is all over their first record.")),
             influence(QStringLiteral("The Paper Moons"))}),
        statement(
            QStringLiteral("https://news.example.com/feature"), QStringLiteral("Their producer"),
            {influence(QStringLiteral("Bossa Nova Trio")), influence(QStringLiteral("Harbour Static"))}),
        // Not saved: a plain http source, an unknown relation and the subject itself.
        statement(QStringLiteral("http://insecure.example.com/a"), QStringLiteral("X"),
                  {influence(QStringLiteral("Plain Link Band"))}),
        statement(QStringLiteral("https://example.net/b"), QStringLiteral("Y"),
                  {influence(QStringLiteral("Unknown Relation Band"))}, QStringLiteral("Explicit_Influence")),
        statement(QStringLiteral("https://example.net/c"), QStringLiteral("Z"),
                  {influence(QStringLiteral("nova  QUARTET!"))}),
    };
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("evidence"), evidence}}).toJson());
}

} // namespace

class InfluenceResearchTest : public QObject {
    Q_OBJECT

private slots:
    void influencesEndToEndThenReused();
    void boardSwitchDuringModelCallIsSilent();
    void cancelledRunWritesNothing();
    void evidenceSavingDedupesTrimmedWorks();
    void failedSaveLeavesNothingStaged();
    void influencesOfAnotherWorkAreSaid();
};

void InfluenceResearchTest::influencesEndToEndThenReused() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.influences"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(passReply());
    const WebCanvasCard card =
        artistCard(QStringLiteral("shape-1"), QStringLiteral("Nova Quartet"), QStringLiteral("3001"));

    // Two passes are asked for. The mixed choice decides which kind of card each influence gets
    // further down.
    QCoro::waitFor(f.service->researchInfluences(card, 2, CurateEntityMix::mixed, false));
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    QVERIFY(f.service->activeJobs().isEmpty());
    // The shared server was asked first (it knows nothing), then two passes ran.
    QCOMPARE(f.knowledgeServer.requestCount(), 1);
    QCOMPARE(f.chat.server().requestCount(), 2);
    // The second request must tell the model what the first pass found, so that it can look for
    // something else.
    const QJsonObject secondPass = f.chat.server().requests().at(1).jsonBody();
    QVERIFY(QJsonDocument(secondPass).toJson().contains("Already known candidates"));

    auto rows = f.knowledge().fetch<InfluenceEvidence>();
    QVERIFY(rows.ok());
    // Both passes get the same reply, so the second one adds nothing. Without the check against
    // saved rows there would be eight.
    QCOMPARE(rows.value().size(), 4); // BNT twice, The Paper Moons, Harbour Static
    for (const InfluenceEvidence &row : rows.value()) {
        QCOMPARE(row.subjectKind, std::optional<QString>(QStringLiteral("artist")));
        QVERIFY(row.canonicalSourceURL.startsWith(QLatin1String("https://")));
    }
    auto origins = f.knowledge().fetch<FindingOrigin>();
    QVERIFY(origins.ok());
    // Each evidence row gets its own origin, which records where the finding came from: here the
    // provider in use and not the shared server.
    QCOMPARE(origins.value().size(), 4);
    QCOMPARE(origins.value().first().provider, QStringLiteral("OpenRouter"));
    QVERIFY(!origins.value().first().remote);

    QList<QJsonObject> results = f.takeResults();
    QCOMPARE(results.size(), 1);
    const QJsonObject result = results.first();
    QCOMPARE(result.value(QStringLiteral("mode")).toString(), QStringLiteral("researchInfluences"));
    QCOMPARE(result.value(QStringLiteral("action")).toString(), QStringLiteral("influences"));
    QCOMPARE(result.value(QStringLiteral("sourceShapeId")).toString(), QStringLiteral("shape-1"));
    const QJsonArray entries = result.value(QStringLiteral("influences")).toArray();
    // The four rows are grouped by influence, and the two about Bossa Nova Trio become one entry.
    QCOMPARE(entries.size(), 3);
    // Mixed: artist, album, song in ranked order; the best-supported influence comes first.
    const QJsonObject first = entries.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("artist")).toObject().value(QStringLiteral("title")).toString(),
             QStringLiteral("Bossa Nova Trio"));
    QCOMPARE(first.value(QStringLiteral("artist")).toObject().value(QStringLiteral("musicKitId")).toString(),
             QStringLiteral("3002"));
    // The two statements come from different sites, so they count as two sources. The other
    // influences have one each, which puts this entry first.
    QCOMPARE(first.value(QStringLiteral("independentSourceCount")).toInt(), 2);
    // Only the first statement carries a note. The entry must keep it although the second one has
    // none.
    QCOMPARE(first.value(QStringLiteral("curatorNote")).toString(),
             QStringLiteral("The brushed snare of Slow Tides is all over their first record."));
    QCOMPARE(first.value(QStringLiteral("evidence")).toArray().size(), 2);
    const QJsonObject quoted = first.value(QStringLiteral("evidence")).toArray().at(0).toObject();
    QCOMPARE(quoted.value(QStringLiteral("artistWork")).toString(), QStringLiteral("Slow Tides"));
    // The reply gives no date, and the page must read an empty text for it.
    QCOMPARE(quoted.value(QStringLiteral("publishedAt")).toString(), QString());
    // The reply names no authors either, but the page must still get a list. The type is checked
    // because toArray() would also turn a missing value into an empty array.
    QVERIFY(quoted.value(QStringLiteral("authors")).isArray());
    QVERIFY(!quoted.value(QStringLiteral("researchID")).toString().isEmpty());
    QCOMPARE(entries.at(1)
                 .toObject()
                 .value(QStringLiteral("artist"))
                 .toObject()
                 .value(QStringLiteral("kind"))
                 .toString(),
             QStringLiteral("album"));
    // A song the catalog does not know: mixed falls back to the influence's artist card.
    const QJsonObject third = entries.at(2).toObject().value(QStringLiteral("artist")).toObject();
    QCOMPARE(third.value(QStringLiteral("kind")).toString(), QStringLiteral("artist"));
    QCOMPARE(third.value(QStringLiteral("musicKitId")).toString(), QString());
    // The key itself must be absent; a null or empty value would not pass.
    QVERIFY(!third.contains(QStringLiteral("artworkUrl")));

    // A run that delivers a result also writes the research history of its board, so it is read
    // back from the store.
    auto stored = f.workspace().fetchOne<CanvasBoard>(f.board.id);
    QVERIFY(stored.ok() && stored.value() && stored.value()->researchHistory);

    // Again: three saved influences are enough, so neither the server nor the model is asked.
    QCoro::waitFor(f.service->researchInfluences(card, 2, CurateEntityMix::artists, false));
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    // The request counts run on from the start of the test, so the same numbers as before mean
    // that this run asked nobody.
    QCOMPARE(f.chat.server().requestCount(), 2);
    QCOMPARE(f.knowledgeServer.requestCount(), 1);
    // The first call emptied the page's list, so the one payload here belongs to the second run.
    results = f.takeResults();
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().value(QStringLiteral("influences")).toArray().size(), 3);
    QCOMPARE(f.knowledge().fetch<InfluenceEvidence>().value().size(), 4);
}

// When all cited influences are about another work, the run ends with an error that says so, and
// the page gets nothing.
void InfluenceResearchTest::influencesOfAnotherWorkAreSaid() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.influences.work"));
    if (QTest::currentTestFailed())
        return;
    // Both cited influences of the song name its album as the work they shaped.
    QJsonObject onAlbum = influence(QStringLiteral("Bossa Nova Trio"));
    // influence() has no argument for the work that was shaped, so the key is added here.
    onAlbum.insert(QStringLiteral("subjectWork"), QStringLiteral("Quiet Album"));
    QJsonObject alsoOnAlbum = influence(QStringLiteral("Harbour Static"));
    alsoOnAlbum.insert(QStringLiteral("subjectWork"), QStringLiteral("Quiet Album"));
    // The three mentions name two artists, as Bossa Nova Trio appears in both statements. The
    // message must therefore speak of 2 influences and not of 3.
    const QJsonArray evidence{
        statement(QStringLiteral("https://example.org/a"), QStringLiteral("Nova Quartet"), {onAlbum}),
        statement(QStringLiteral("https://example.org/b"), QStringLiteral("Producer"),
                  {alsoOnAlbum, onAlbum})};
    f.chat.setReplyText(
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("evidence"), evidence}}).toJson()));
    // The helper makes an artist card, which is turned into a song: the title is now the song and
    // the subtitle its artist. The error text below takes both names from there.
    WebCanvasCard card = artistCard(QStringLiteral("shape-2"), QStringLiteral("Harbour Lights"), QString());
    card.kind = QStringLiteral("song");
    card.subtitle = QStringLiteral("Nova Quartet");
    QCoro::waitFor(f.service->researchInfluences(card, 1, CurateEntityMix::mixed, false));
    QCOMPARE(f.service->lastError(),
             std::optional<QString>(QStringLiteral("No cited influences found for Nova Quartet. 2 influences "
                                                   "named another work than \u201cHarbour Lights\u201d.")));
    QVERIFY(f.takeResults().isEmpty());
}

void InfluenceResearchTest::boardSwitchDuringModelCallIsSilent() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.influences.switch"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(passReply());
    // The board changes as soon as the first request reaches the fake, while the run is waiting
    // for its answer.
    QObject::connect(&f.chat.server(), &LoopbackHttpServer::requestReceived, f.service.get(),
                     [&f] { f.page->show(f.other.id); });
    const WebCanvasCard card =
        artistCard(QStringLiteral("shape-1"), QStringLiteral("Nova Quartet"), QStringLiteral("3001"));
    QCoro::waitFor(f.service->researchInfluences(card, 2, std::nullopt, false));
    // Two passes were asked for, but the second must not start once the board has changed. The
    // answer of the first is not saved either, so the evidence count below is zero.
    QCOMPARE(f.chat.server().requestCount(), 1);
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    QVERIFY(f.service->activeJobs().isEmpty());
    QVERIFY(f.takeResults().isEmpty());
    QCOMPARE(f.knowledge().fetch<InfluenceEvidence>().value().size(), 0);
}

void InfluenceResearchTest::cancelledRunWritesNothing() {
    ResearchFixture f;
    f.start(QStringLiteral("lirn.test.influences.cancel"));
    if (QTest::currentTestFailed())
        return;
    f.chat.setReplyText(passReply());
    // The test is blocked in waitFor() while the run is going on, so the cancel has to come from a
    // signal handled by the event loop that runs there.
    QObject::connect(&f.chat.server(), &LoopbackHttpServer::requestReceived, f.service.get(),
                     [&f] { f.service->cancelAll(); });
    const WebCanvasCard card =
        artistCard(QStringLiteral("shape-1"), QStringLiteral("Nova Quartet"), QStringLiteral("3001"));
    QCoro::waitFor(f.service->researchInfluences(card, 3, std::nullopt, false));
    // Three passes were asked for and only the first request went out. A cancelled run is no
    // failure, so the error stays empty, and nothing reaches the page or the store.
    QCOMPARE(f.chat.server().requestCount(), 1);
    QCOMPARE(f.service->lastError(), std::optional<QString>());
    QVERIFY(f.service->activeJobs().isEmpty());
    QVERIFY(f.takeResults().isEmpty());
    QCOMPARE(f.knowledge().fetch<InfluenceEvidence>().value().size(), 0);
}

void InfluenceResearchTest::evidenceSavingDedupesTrimmedWorks() {
    QTemporaryDir dir;
    auto storage = LirnStorage::open(dir.path());
    QVERIFY(storage.ok());
    StoreContext &knowledge = storage.value()->knowledge();
    // The artist and the shaped work both carry spaces on purpose. The third field is the work
    // that the stored row keeps as subjectWork.
    OmbrelPassResponse::RawInfluence padded{QStringLiteral(" The Paper Moons "), std::nullopt,
                                            QStringLiteral("  Harbour Lights "), std::nullopt};
    OmbrelPassResponse::RawEvidence s;
    // The same influence stands twice in one statement, to show that repeats are dropped within a
    // reply and not only against stored rows.
    s.influences = QList<OmbrelPassResponse::RawInfluence>{padded, padded};
    s.relationType = QStringLiteral("technique_model");
    s.speaker = QStringLiteral("Nova Quartet");
    s.sourceUrl = QStringLiteral(" https://example.org/song ");
    s.mediaType = QStringLiteral(" video ");
    const LLMConfiguration config{AIProviderKind::gemini, QString(), QStringLiteral("m"), QString()};
    // The research is about the artist as a whole, so no work is given, and influences on any work
    // of the artist are accepted.
    const InfluencePass::SaveInputs artist{QStringLiteral("ID"), config, QStringLiteral("Nova Quartet"),
                                           std::nullopt, QStringLiteral("artist")};
    // The third argument holds the evidence already known. It is empty here, so only the repeat
    // inside the reply can be dropped.
    auto first = InfluencePass::save({s}, artist, {}, knowledge);
    QVERIFY(first.ok());
    QCOMPARE(first.value().size(), 1); // the repeat within the reply is dropped
    auto rows = knowledge.fetch<InfluenceEvidence>().value();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().subjectWork, std::optional<QString>(QStringLiteral("Harbour Lights")));
    // The media type is stored as the model gave it, spaces included, unlike the artist and the
    // work, which are trimmed.
    QCOMPARE(rows.first().mediaType, QStringLiteral(" video "));
    QCOMPARE(rows.first().influencedArtist, QStringLiteral("The Paper Moons"));
    // A later run with the same padded statement saves nothing again.
    auto second = InfluencePass::save({s}, artist, rows, knowledge);
    QVERIFY(second.ok());
    QVERIFY(second.value().isEmpty());
    QCOMPARE(knowledge.fetch<InfluenceEvidence>().value().size(), 1);

    // Song research keeps only influences on that very song, whatever its letter case.
    OmbrelPassResponse::RawEvidence song = s;
    song.sourceUrl = QStringLiteral("https://example.org/other");
    song.influences = QList<OmbrelPassResponse::RawInfluence>{
        {QStringLiteral("Bossa Nova Trio"), std::nullopt, QStringLiteral("HARBOUR LIGHTS"), std::nullopt},
        {QStringLiteral("The Paper Moons"), std::nullopt, QStringLiteral("Quiet Hours"), std::nullopt},
        {QStringLiteral("Harbour Static"), std::nullopt, std::nullopt, std::nullopt}};
    // Now a work is given, which narrows the research to one song. Of the three influences, the
    // one on Quiet Hours and the one that names no work are left out.
    const InfluencePass::SaveInputs work{QStringLiteral("ID"), config, QStringLiteral("Nova Quartet"),
                                         QStringLiteral("Harbour Lights"), QStringLiteral("song")};
    auto songSaved = InfluencePass::save({song}, work, {}, knowledge);
    QVERIFY(songSaved.ok());
    QCOMPARE(songSaved.value().size(), 1);
    QCOMPARE(songSaved.value().first().artist, QStringLiteral("Bossa Nova Trio"));
    // Letter case is ignored when the works are compared, but the row keeps the spelling of the
    // reply.
    QCOMPARE(songSaved.value().first().subjectWork, std::optional<QString>(QStringLiteral("HARBOUR LIGHTS")));
}

// The pass writes evidence and origins in one transaction. If it fails, neither may remain in the
// store, and nothing may stay pending that would spoil a later save.
void InfluenceResearchTest::failedSaveLeavesNothingStaged() {
    QTemporaryDir dir;
    auto storage = LirnStorage::open(dir.path());
    QVERIFY(storage.ok());
    StoreContext &knowledge = storage.value()->knowledge();
    OmbrelPassResponse::RawEvidence s;
    s.influences = QList<OmbrelPassResponse::RawInfluence>{{QStringLiteral("The Paper Moons"), {}, {}, {}}};
    s.relationType = QStringLiteral("admiration");
    s.sourceUrl = QStringLiteral("https://example.org/a");
    const InfluencePass::SaveInputs inputs{
        QStringLiteral("ID"),
        LLMConfiguration{AIProviderKind::gemini, QString(), QStringLiteral("m"), QString()},
        QStringLiteral("Nova Quartet"), std::nullopt, QStringLiteral("artist")};
    // A pending write that cannot be applied (a second row with a stored row's id) makes the
    // pass's transaction fail.
    InfluenceEvidence clash;
    // The row is saved once and then inserted again with the same id. The first save succeeds; the
    // second insert only waits until the pass saves and makes that fail.
    clash.id = QUuid::createUuid();
    clash.discoveredAt = QDateTime::currentDateTimeUtc();
    knowledge.insert(clash);
    QVERIFY(knowledge.save().ok());
    knowledge.insert(clash);
    auto saved = InfluencePass::save({s}, inputs, {}, knowledge);
    QVERIFY(!saved.ok());
    // The clashing row must be gone from the pending changes too. If it were still there, the save
    // on the next line would fail again.
    QVERIFY(!knowledge.hasChanges());
    QVERIFY(knowledge.save().ok());
    // The one row left is the clash row from the first save. The statement of the pass has left
    // neither evidence nor an origin.
    QCOMPARE(knowledge.fetch<InfluenceEvidence>().value().size(), 1);
    QCOMPARE(knowledge.fetch<FindingOrigin>().value().size(), 0);
}

QTEST_MAIN(InfluenceResearchTest)
#include "tst_influenceresearch.moc"
