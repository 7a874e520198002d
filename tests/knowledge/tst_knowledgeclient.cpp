/*
 * Runs the knowledge client's calls against a fake HTTP server in the same process and checks both
 * ends: what the client returns and what the server recorded. A test creates its own fake, sets up
 * replies where it needs them, passes the server's address in through a process environment and
 * blocks on the coroutine with QCoro::waitFor. Because every test has its own fake, request counts
 * start at zero and the tests do not depend on their order. An unchanged count is how they prove
 * that a call was settled without touching the network.
 */
#include "KnowledgeTestSupport.h"

#include "knowledge/KnowledgeAPI.h"

#include <QJsonDocument>
#include <QtTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// Builds a complete embedding record, with 0.6 and 0.8 giving a vector of length 1 (0.36 + 0.64).
// Tests that need a broken record remove a field from it.
QJsonObject vector(const QString &key) {
    return QJsonObject{{u"cacheKey"_qs, key},
                       {u"vector"_qs, QJsonArray{0.6, 0.8}},
                       {u"includedArtwork"_qs, true},
                       {u"includedAudio"_qs, false}};
}

} // namespace

/// Findings, contributions, credits, shared vectors and summaries against the loopback
/// knowledge server.
class KnowledgeClientTest : public QObject {
    Q_OBJECT
private slots:
    void artistFindingsAreFiltered();
    void songFindingsCompareTheWork();
    void findingStatuses();
    void theTokenGoesOnlyWhereItIsDue();
    void contributionSendsOnlyQualifyingFindings();
    void creditsQuery();
    // Qt Test pairs this slot with creditDetailNames by the _data suffix and runs that test once
    // per row; renaming one without the other breaks the link.
    void creditDetailNames_data();
    void creditDetailNames();
    void creditDetailNeedsWholeFindings();
    void musicVectorsInBatches();
    void musicVectorsFailAsAWhole();
    void poleVectors();
    void sharedSummary();
};

// Each rejected finding differs from an acceptable one in a single respect, so its absence from
// the answer points to one rule. The artist field serves as a label that tells which findings
// survived.
void KnowledgeClientTest::artistFindingsAreFiltered() {
    KnowledgeServerFake fake;
    // Upper case, the umlaut, a doubled space and the exclamation mark must all be ignored when
    // this is compared with the requested "mörk skog".
    SharedFinding kept = finding(QString::fromUtf8("MÖRK  Skog!"), u"Kept"_qs);
    SharedFinding otherMethod = finding(u"Mork Skog"_qs, u"Method"_qs);
    otherMethod.method = u"influences-v2"_qs;
    SharedFinding capitalRelation = finding(u"Mork Skog"_qs, u"Relation"_qs);
    capitalRelation.relation = u"EXPLICIT_INFLUENCE"_qs;
    SharedFinding plainHttp = finding(u"Mork Skog"_qs, u"Http"_qs);
    plainHttp.sourceURL = u"http://news.example.org/a"_qs;
    SharedFinding dotlessHost = finding(u"Mork Skog"_qs, u"Dotless"_qs);
    dotlessHost.sourceURL = u"https://intranet/a"_qs;
    SharedFinding noKind = finding(u"Mork Skog"_qs, u"NoKind"_qs);
    noKind.subjectKind.reset();
    SharedFinding otherSubject = finding(u"Someone Else"_qs, u"Other"_qs);
    // Passes twice over: the hyphen counts as a word break in the subject, and the blanks and
    // newline around the address do not stop it from being accepted as https.
    SharedFinding paddedSource = finding(u"Mork-Skog"_qs, u"Padded"_qs);
    paddedSource.sourceURL = u"  https://news.example.org/b \n"_qs;
    fake.setFindings(u"artist"_qs, u"11"_qs,
                     findingsJson({kept, otherMethod, capitalRelation, plainHttp, dotlessHost, noKind,
                                   otherSubject, paddedSource}));

    const auto client = KnowledgeAPI::make(u"artist"_qs, u"11"_qs, knowledgeEnvironment(fake));
    const auto answer = QCoro::waitFor(client->fetchFindings(QString::fromUtf8("mörk skog"), std::nullopt));
    QVERIFY(answer.ok());
    QStringList artists;
    for (const SharedFinding &f : answer.value())
        artists.append(f.artist);
    // The order matters too: survivors come back in the order in which the server listed them.
    QCOMPARE(artists, (QStringList{u"Kept"_qs, u"Padded"_qs}));
    QCOMPARE(fake.lastRequest().path, u"/v1/artists/11/influences"_qs);
}

// For a song the work decides, not the subject: these findings name "Anyone" while the call asks
// for "The Subject", and two of them are still kept.
void KnowledgeClientTest::songFindingsCompareTheWork() {
    KnowledgeServerFake fake;
    // A finding with no work at all passes, so the title is compared only when one is given.
    SharedFinding noWork = finding(u"Anyone"_qs, u"NoWork"_qs, u"song"_qs);
    SharedFinding otherCase = finding(u"Anyone"_qs, u"Case"_qs, u"song"_qs);
    otherCase.subjectWork = u"GLASS TIDES"_qs;
    SharedFinding otherTitle = finding(u"Anyone"_qs, u"Title"_qs, u"song"_qs);
    otherTitle.subjectWork = u"Night Drive"_qs;
    // Has no work either, just like the first finding, so only its kind can be the reason it is
    // dropped.
    SharedFinding albumKind = finding(u"Anyone"_qs, u"Album"_qs, u"album"_qs);
    fake.setFindings(u"song"_qs, u"12"_qs, findingsJson({noWork, otherCase, otherTitle, albumKind}));

    const auto client = KnowledgeAPI::make(u"song"_qs, u"12"_qs, knowledgeEnvironment(fake));
    const auto answer = QCoro::waitFor(client->fetchFindings(u"The Subject"_qs, u"Glass Tides"_qs));
    QVERIFY(answer.ok());
    QStringList artists;
    for (const SharedFinding &f : answer.value())
        artists.append(f.artist);
    QCOMPARE(artists, (QStringList{u"NoWork"_qs, u"Case"_qs}));
    // Songs use a path with the kind in it, unlike the artist route /v1/artists/11/influences.
    QCOMPARE(fake.lastRequest().path, u"/v1/influences/song/12"_qs);
}

void KnowledgeClientTest::findingStatuses() {
    KnowledgeServerFake fake;
    const auto client = KnowledgeAPI::make(u"artist"_qs, u"13"_qs, knowledgeEnvironment(fake));
    // Nothing was set up for id 13, and the client reports that as a successful, empty answer and
    // not as an error.
    const auto unknown = QCoro::waitFor(client->fetchFindings(u"X"_qs, std::nullopt));
    QVERIFY(unknown.ok());
    QVERIFY(unknown->isEmpty());

    fake.respond("GET", u"/v1/artists/13/influences"_qs, CannedResponse::empty(500));
    QCOMPARE(QCoro::waitFor(client->fetchFindings(u"X"_qs, std::nullopt)).error(),
             KnowledgeAPIError::badResponse(500));

    // Well-formed JSON with a success status is still an error when its shape is wrong: a decoding
    // failure must not be mistaken for "no findings".
    fake.respond("GET", u"/v1/artists/13/influences"_qs, CannedResponse::jsonText(R"({"findings":[]})"));
    QCOMPARE(QCoro::waitFor(client->fetchFindings(u"X"_qs, std::nullopt)).error().code,
             KnowledgeAPIError::Code::decoding);
}

void KnowledgeClientTest::theTokenGoesOnlyWhereItIsDue() {
    KnowledgeServerFake fake;
    // The token is wrapped in a space and a newline to show that it is trimmed before it goes into
    // the header; a newline left in would break the header line.
    const QProcessEnvironment env = knowledgeEnvironment(
        fake, {{u"LIRN_KNOWLEDGE_TOKEN"_qs, u" "_qs + KnowledgeServerFake::token() + u"\n"_qs}});
    QVERIFY(QCoro::waitFor(KnowledgeAPI::make(u"album"_qs, u"3"_qs, env)->fetchFindings(u"X"_qs, {})).ok());
    QCOMPARE(fake.lastRequest().header("Authorization"), "Bearer " + KnowledgeServerFake::token().toUtf8());

    QVERIFY(
        QCoro::waitFor(
            KnowledgeAPI::make(u"album"_qs, u"3"_qs, knowledgeEnvironment(fake))->fetchFindings(u"X"_qs, {}))
            .ok());
    QVERIFY(!fake.lastRequest().hasHeader("Authorization"));

    QCoro::waitFor(KnowledgeAPI::credits(u"author"_qs, {}, 2, 16, env));
    QVERIFY(QCoro::waitFor(KnowledgeAPI::poleEmbeddings({u"calm"_qs}, env)).ok());
    QCoro::waitFor(KnowledgeAPI::wikipedia(u"song"_qs, u"T"_qs, {}, env));
    QCOMPARE(fake.requestCount(), 5);
    // The first two requests are the finding lookups checked above. Skipping them leaves credits,
    // pole vectors and the summary, which must go out without the token although the environment
    // holds one.
    for (const RecordedRequest &request : fake.requests().mid(2))
        QVERIFY2(!request.hasHeader("Authorization"), qPrintable(request.path));
}

// Contributing is filtered on the client: what does not qualify is left out silently, and the call
// still succeeds.
void KnowledgeClientTest::contributionSendsOnlyQualifyingFindings() {
    KnowledgeServerFake fake;
    const QProcessEnvironment env =
        knowledgeEnvironment(fake, {{u"LIRN_KNOWLEDGE_TOKEN"_qs, KnowledgeServerFake::token()},
                                    {u"LIRN_KNOWLEDGE_CONTRIBUTE"_qs, u"1"_qs}});
    const auto client = KnowledgeAPI::make(u"artist"_qs, u"21"_qs, env);
    QVERIFY(client->contributes());

    // For an artist, a finding tied to a particular work does not qualify, even though all its
    // other fields are valid.
    SharedFinding withWork = finding(u"S"_qs, u"Work"_qs);
    withWork.subjectWork = u"An Album"_qs;
    SharedFinding plainHttp = finding(u"S"_qs, u"Http"_qs);
    plainHttp.sourceURL = u"http://news.example.org/x"_qs;
    SharedFinding qualifying = finding(u"S"_qs, u"Good"_qs);
    qualifying.sourceURL = u" https://news.example.org/kept-as-given "_qs;
    QVERIFY(QCoro::waitFor(client->contribute({withWork, plainHttp, qualifying})).ok());
    QCOMPARE(fake.requestCount(), 1);
    const RecordedRequest sent = fake.lastRequest();
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    // One POST holding one finding, with the blanks around its address intact: trimming serves the
    // check only and does not alter what is sent.
    QCOMPARE(fake.contributions(u"21"_qs), QList<QJsonArray>{findingsJson({qualifying})});

    // With nothing left after filtering, the call succeeds without a request. The album client
    // does the same even for a qualifying finding, so the count stays at 1.
    QVERIFY(QCoro::waitFor(client->contribute({withWork, plainHttp})).ok());
    const auto album = KnowledgeAPI::make(u"album"_qs, u"21"_qs, env);
    QVERIFY(!album->contributes());
    QVERIFY(QCoro::waitFor(album->contribute({qualifying})).ok());
    QCOMPARE(fake.requestCount(), 1);

    fake.respond("POST", u"/admin/artists/21/influences"_qs, CannedResponse::empty(403));
    QCOMPARE(QCoro::waitFor(client->contribute({qualifying})).error(), KnowledgeAPIError::badResponse(403));
}

void KnowledgeClientTest::creditsQuery() {
    KnowledgeServerFake fake;
    fake.addCredit({{u"kind"_qs, u"author"_qs},
                    {u"name"_qs, u"Ann Writer"_qs},
                    {u"artistCount"_qs, 4},
                    {u"findingCount"_qs, 9}});
    fake.addCredit({{u"kind"_qs, u"author"_qs},
                    {u"name"_qs, u"Bo Few"_qs},
                    {u"artistCount"_qs, 1},
                    {u"findingCount"_qs, 1}});
    const QProcessEnvironment env = knowledgeEnvironment(fake);

    // A query of blanks counts as no query, so the q parameter is missing from the request. The
    // minimum of 2 artists leaves out Bo Few, who has 1.
    const QList<CreditSummary> writers =
        QCoro::waitFor(KnowledgeAPI::credits(u"author"_qs, u"   "_qs, 2, 16, env));
    QCOMPARE(writers, (QList<CreditSummary>{{u"author"_qs, u"Ann Writer"_qs, 4, 9}}));
    QCOMPARE(fake.lastRequest().url.query(QUrl::FullyEncoded), u"kind=author&limit=16&minArtists=2"_qs);

    // Once a query has any text it is sent as typed, outer spaces included. The plus must become
    // %2B, since servers commonly read a bare + in a query as a space.
    QCoro::waitFor(KnowledgeAPI::credits(u"publisher"_qs, u" R&B + Soul "_qs, 3, 14, env));
    QCOMPARE(fake.lastRequest().url.query(QUrl::FullyEncoded),
             u"kind=publisher&limit=14&minArtists=3&q=%20R%26B%20%2B%20Soul%20"_qs);
    QCOMPARE(fake.lastRequest().queryValue(u"q"_qs), u" R&B + Soul "_qs);

    // Kinds are matched exactly: "Author" with a capital is refused like the unknown "label", and
    // neither causes a request.
    const int before = fake.requestCount();
    QVERIFY(QCoro::waitFor(KnowledgeAPI::credits(u"Author"_qs, {}, 2, 16, env)).isEmpty());
    QVERIFY(QCoro::waitFor(KnowledgeAPI::credits(u"label"_qs, {}, 2, 16, env)).isEmpty());
    QCOMPARE(fake.requestCount(), before);
}

void KnowledgeClientTest::creditDetailNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored"); // the name the server holds; empty: no request at all
    QTest::addColumn<QString>("segment");
    QTest::newRow("slash") << "AC/DC Fanzine"
                           << "AC/DC Fanzine"
                           << "AC%2FDC%20Fanzine";
    QTest::newRow("question mark") << "Why?"
                                   << "Why?"
                                   << "Why%3F";
    QTest::newRow("number sign") << "#1 Record"
                                 << "#1 Record"
                                 << "%231%20Record";
    QTest::newRow("padded") << "  Ann Writer \n"
                            << "Ann Writer"
                            << "Ann%20Writer";
    QTest::newRow("non-Latin") << QString::fromUtf8("坂本 龍一") << QString::fromUtf8("坂本 龍一")
                               << "%E5%9D%82%E6%9C%AC%20%E9%BE%8D%E4%B8%80";
    // Encoding cannot help here, as dots are left as they are and ".." as a path segment means the
    // parent: /v1/credits/author/.. would resolve to /v1/credits/.
    QTest::newRow("dot-dot") << ".."
                             << ""
                             << "";
    QTest::newRow("blank") << "   "
                           << ""
                           << "";
}

void KnowledgeClientTest::creditDetailNames() {
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QFETCH(QString, segment);
    KnowledgeServerFake fake;
    if (!stored.isEmpty())
        fake.setCreditDetail(u"author"_qs, stored, findingsJson({finding(u"S"_qs, u"A"_qs)}));
    const std::optional<CreditDetail> detail =
        QCoro::waitFor(KnowledgeAPI::creditDetail(u"author"_qs, name, knowledgeEnvironment(fake)));
    if (stored.isEmpty()) {
        QVERIFY(!detail);
        QCOMPARE(fake.requestCount(), 0);
        return;
    }
    QVERIFY(detail);
    QCOMPARE(detail->name, stored);
    QCOMPARE(detail->findings.size(), 1);
    // Compares the path in its encoded form. Once decoded, "AC%2FDC" would look the same as two
    // segments, and a missing escape would go unnoticed.
    QCOMPARE(KnowledgeServerFake::encodedPath(fake.lastRequest()), u"/v1/credits/author/"_qs + segment);
    QVERIFY(!fake.lastRequest().hasHeader("Authorization"));
}

// A single finding without its created field voids the whole detail; it is not skipped. The count
// of 1 shows that the reply was fetched and then refused, not that the call was turned down
// beforehand.
void KnowledgeClientTest::creditDetailNeedsWholeFindings() {
    KnowledgeServerFake fake;
    QJsonObject incomplete = finding(u"S"_qs, u"A"_qs).toJsonObject();
    incomplete.remove(u"created"_qs);
    fake.setCreditDetail(u"speaker"_qs, u"Someone"_qs, QJsonArray{incomplete});
    QVERIFY(!QCoro::waitFor(
        KnowledgeAPI::creditDetail(u"speaker"_qs, u"Someone"_qs, knowledgeEnvironment(fake))));
    QCOMPARE(fake.requestCount(), 1);
}

void KnowledgeClientTest::musicVectorsInBatches() {
    KnowledgeServerFake fake;
    QList<KnowledgeAPI::MusicItem> items;
    for (int i = 1; i <= 85; ++i)
        items.append({i % 2 ? u"song"_qs : u"album"_qs, QString::number(i)});
    // Three items that cannot be asked for, placed among the first ten: an unsupported kind, an id
    // with a letter and an id of 21 digits.
    items.insert(3, {u"playlist"_qs, u"900"_qs});
    items.insert(7, {u"song"_qs, u"9a"_qs});
    items.insert(9, {u"song"_qs, QString(21, u'1')});
    // Items 1 and 85 fall into the first and the last batch, so the answer is right only if the
    // batches are joined in order.
    fake.setMusicVector(u"song"_qs, u"1"_qs, vector(u"song:1"_qs));
    fake.setMusicVector(u"song"_qs, u"85"_qs, vector(u"song:85"_qs));

    const auto answer = QCoro::waitFor(KnowledgeAPI::musicEmbeddings(items, knowledgeEnvironment(fake)));
    QVERIFY(answer.ok());
    QCOMPARE(answer->size(), 2);
    QCOMPARE(answer->at(1).cacheKey, u"song:85"_qs);
    QCOMPARE(answer->at(0).vector, (QList<float>{0.6f, 0.8f}));
    QCOMPARE(fake.requestCount(), 3);
    QList<qsizetype> sizes;
    QStringList ids;
    for (const RecordedRequest &request : fake.requests()) {
        const QJsonArray sent = request.jsonBody().value(u"items"_qs).toArray();
        sizes.append(sent.size());
        for (const QJsonValue &item : sent)
            ids.append(item[u"id"_qs].toString());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }
    // Filtering comes before batching: 88 items less 3 leave 85, sent as 40, 40 and 5. Cutting
    // first and filtering afterwards would give 37, 40 and 8.
    QCOMPARE(sizes, (QList<qsizetype>{40, 40, 5}));
    QCOMPARE(ids.first(), u"1"_qs);
    QCOMPARE(ids.last(), u"85"_qs);
    QVERIFY(!ids.contains(u"900"_qs) && !ids.contains(u"9a"_qs));

    QVERIFY(
        QCoro::waitFor(KnowledgeAPI::musicEmbeddings({{u"playlist"_qs, u"1"_qs}}, knowledgeEnvironment(fake)))
            ->isEmpty());
    QCOMPARE(fake.requestCount(), 3);
}

void KnowledgeClientTest::musicVectorsFailAsAWhole() {
    KnowledgeServerFake fake;
    QList<KnowledgeAPI::MusicItem> items;
    // 45 items make two batches, 40 and 5. The first succeeds and the second gets the 500, and the
    // vector already received is given up in favour of the error.
    for (int i = 1; i <= 45; ++i)
        items.append({u"artist"_qs, QString::number(i)});
    fake.respondInTurn("POST", u"/v1/embeddings/music"_qs,
                       {CannedResponse::json(QJsonObject{{u"embeddings"_qs, QJsonArray{vector(u"a"_qs)}}}),
                        CannedResponse::empty(500)});
    QCOMPARE(QCoro::waitFor(KnowledgeAPI::musicEmbeddings(items, knowledgeEnvironment(fake))).error(),
             KnowledgeAPIError::badResponse(500));

    // A record lacking one of its flags is a decoding error; the flag is not assumed to be false.
    QJsonObject noAudio = vector(u"a"_qs);
    noAudio.remove(u"includedAudio"_qs);
    fake.respond("POST", u"/v1/embeddings/music"_qs,
                 CannedResponse::json(QJsonObject{{u"embeddings"_qs, QJsonArray{noAudio}}}));
    QCOMPARE(QCoro::waitFor(KnowledgeAPI::musicEmbeddings(items.mid(0, 1), knowledgeEnvironment(fake)))
                 .error()
                 .code,
             KnowledgeAPIError::Code::decoding);
}

void KnowledgeClientTest::poleVectors() {
    KnowledgeServerFake fake;
    QStringList phrases;
    // One phrase more than a request carries: the first 12 are sent and the thirteenth is dropped,
    // not put into a second request.
    for (int i = 1; i <= 13; ++i)
        phrases.append(u"phrase "_qs + QString::number(i));
    fake.setPoleVector(u"phrase 2"_qs, QJsonArray{1.0, 0.0});
    const auto answer = QCoro::waitFor(KnowledgeAPI::poleEmbeddings(phrases, knowledgeEnvironment(fake)));
    QVERIFY(answer.ok());
    // Phrases for which the server has no vector are simply missing from the map, so callers must
    // look a phrase up before relying on it.
    QCOMPARE(answer->keys(), QList<QString>{u"phrase 2"_qs});
    QCOMPARE(answer->value(u"phrase 2"_qs), (QList<float>{1.0f, 0.0f}));
    QCOMPARE(fake.lastRequest().jsonBody().value(u"phrases"_qs).toArray(),
             QJsonArray::fromStringList(phrases.mid(0, 12)));

    QVERIFY(QCoro::waitFor(KnowledgeAPI::poleEmbeddings({}, knowledgeEnvironment(fake)))->isEmpty());
    QCOMPARE(fake.requestCount(), 1);
}

void KnowledgeClientTest::sharedSummary() {
    KnowledgeServerFake fake;
    fake.setSummary(u"album"_qs, u"Glass/Tides?"_qs, QString(),
                    {{u"title"_qs, u"Glass Tides"_qs},
                     {u"extract"_qs, u"An album."_qs},
                     {u"description"_qs, QJsonValue::Null}});
    const QProcessEnvironment env = knowledgeEnvironment(fake);
    const auto summary =
        QCoro::waitFor(KnowledgeAPI::wikipedia(u"album"_qs, u"Glass/Tides?"_qs, QString(), env));
    QVERIFY(summary);
    QCOMPARE(summary->extract, u"An album."_qs);
    // A null description and a page address that was never sent both come out as absent; neither
    // spoils the summary.
    QVERIFY(!summary->description && !summary->pageURL);
    // An empty subtitle is still sent, as "subtitle=", unlike the blank credits query, which is
    // left out.
    QVERIFY(fake.lastRequest().query.hasQueryItem(u"subtitle"_qs));
    QCOMPARE(fake.lastRequest().url.query(QUrl::FullyEncoded),
             u"kind=album&title=Glass%2FTides%3F&subtitle="_qs);

    // The extract is the part a summary cannot do without: a reply holding only a title gives no
    // summary.
    fake.setSummary(u"song"_qs, u"No Extract"_qs, QString(), {{u"title"_qs, u"No Extract"_qs}});
    QVERIFY(!QCoro::waitFor(KnowledgeAPI::wikipedia(u"song"_qs, u"No Extract"_qs, QString(), env)));
    const int before = fake.requestCount();
    QVERIFY(!QCoro::waitFor(KnowledgeAPI::wikipedia(u"song"_qs, QString(), u"S"_qs, env)));
    QVERIFY(!QCoro::waitFor(KnowledgeAPI::wikipedia(u"playlist"_qs, u"T"_qs, u"S"_qs, env)));
    QCOMPARE(fake.requestCount(), before);

    // The switch turns off calls that worked above with the same arguments, and it does so before
    // any request is made.
    const QProcessEnvironment off = knowledgeEnvironment(fake, {{u"LIRN_KNOWLEDGE_DISABLE"_qs, u"1"_qs}});
    QVERIFY(!QCoro::waitFor(KnowledgeAPI::wikipedia(u"album"_qs, u"Glass/Tides?"_qs, QString(), off)));
    QVERIFY(QCoro::waitFor(KnowledgeAPI::credits(u"author"_qs, {}, 2, 16, off)).isEmpty());
    QCOMPARE(fake.requestCount(), before);
}

// Provides the application object and event loop that the network code and QCoro::waitFor need,
// without a GUI.
QTEST_GUILESS_MAIN(KnowledgeClientTest)
#include "tst_knowledgeclient.moc"
