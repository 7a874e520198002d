/*
 * Checks the summary lookup with its two sources replaced by servers on the loopback address, so
 * that a test sees which requests went out. A test sets pages or failures on the fakes, waits for
 * a lookup and compares the result with the titles asked and the request counts. An unchanged
 * count is what tells a remembered answer from a fetched one. The last test calls the fetch of a
 * single page directly, to check its limits on size and time.
 */
#include "KnowledgeTestSupport.h"

#include "knowledge/WikipediaService.h"
#include "support/EncyclopediaFake.h"
#include "support/FloodingHttpServer.h"

#include <QtTest>

using namespace lirn;
using namespace lirn::test;

/// The summary lookup against a loopback knowledge server and a loopback encyclopedia: its
/// order (memo, shared server, page summaries, search), its memo of definite misses only, and
/// the page addresses it asks for.
class WikipediaServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sharedServerAnswersFirstAndIsRemembered();
    void candidatesSkipDisambiguationAndIrrelevantPages();
    void redirectsBetweenTitlesAreFollowed();
    void titlesAreOnePathSegment();
    void searchHitsMustMatchTheTitle();
    void definiteMissesAreRemembered();
    void passingFailuresAreNotRemembered();
    void cancelledLookupsAreNotRemembered();
    void cardsWithoutALookup_data();
    void cardsWithoutALookup();
    void answersAreBounded_data();
    void answersAreBounded();

private:
    std::optional<WikipediaSummary> lookup(const QString &title, const QString &subtitle, CanvasNodeKind kind,
                                           CancelToken cancel = {}) {
        return QCoro::waitFor(m_service->summary(title, subtitle, kind, cancel));
    }
    int requestsMade() const { return m_knowledge->requestCount() + m_encyclopedia->requestCount(); }

    std::unique_ptr<KnowledgeServerFake> m_knowledge;
    std::unique_ptr<EncyclopediaFake> m_encyclopedia;
    std::unique_ptr<WikipediaService> m_service;
};

// The service gets both addresses before the first lookup. The environment is worked out once and
// captured by value, so the source stays valid after this function returns.
void WikipediaServiceTest::init() {
    m_knowledge = std::make_unique<KnowledgeServerFake>();
    m_encyclopedia = std::make_unique<EncyclopediaFake>();
    m_service = std::make_unique<WikipediaService>();
    QVERIFY(m_service->setBaseURL(m_encyclopedia->baseURL()));
    const QProcessEnvironment env = knowledgeEnvironment(*m_knowledge);
    m_service->setEnvironmentSource([env] { return env; });
}

// The service goes first, as the addresses it was given belong to the two fakes.
void WikipediaServiceTest::cleanup() {
    m_service.reset();
    m_encyclopedia.reset();
    m_knowledge.reset();
}

void WikipediaServiceTest::sharedServerAnswersFirstAndIsRemembered() {
    m_knowledge->setSummary(u"song"_qs, u"Glass Tides"_qs, QString::fromUtf8("Mörk Skog"),
                            {{u"title"_qs, u"Something Else"_qs},
                             {u"extract"_qs, QString()},
                             {u"pageURL"_qs, u"https://en.wikipedia.org/wiki/Glass_Tides"_qs}});
    const auto first = lookup(u"Glass Tides"_qs, QString::fromUtf8(" Mörk Skog "), CanvasNodeKind::song);
    QVERIFY(first);
    QCOMPARE(first->title, u"Something Else"_qs);
    QCOMPARE(first->pageURL, QUrl(u"https://en.wikipedia.org/wiki/Glass_Tides"_qs));
    QCOMPARE(m_encyclopedia->requestCount(), 0);

    // The second lookup differs in case, in the bracketed edition note and in the spaces around
    // the subtitle, yet it falls on the same key. Nothing is requested, so the answer comes from
    // the memo.
    const int before = requestsMade();
    QCOMPARE(lookup(u"GLASS TIDES (Remastered)"_qs, QString::fromUtf8("Mörk Skog"), CanvasNodeKind::song),
             first);
    QCOMPARE(requestsMade(), before);

    // The same title as an album is another key.
    lookup(u"Glass Tides"_qs, QString::fromUtf8("Mörk Skog"), CanvasNodeKind::album);
    QVERIFY(requestsMade() > before);
}

// For a song the titles go from the most to the least specific: artist and kind, kind alone, then
// the bare title. The first usable page ends the lookup, so the bare Glass_Tides is not asked for
// here.
void WikipediaServiceTest::candidatesSkipDisambiguationAndIrrelevantPages() {
    m_encyclopedia->addDisambiguation(QString::fromUtf8("Glass Tides (Mörk Skog song)"));
    m_encyclopedia->addPage(u"Glass Tides (song)"_qs, u"2004 single"_qs,
                            QString::fromUtf8("  \"Glass Tides\" is a song by Mörk Skog.\n"));
    const auto found = lookup(u"Glass Tides"_qs, QString::fromUtf8("Mörk Skog"), CanvasNodeKind::song);
    QVERIFY(found);
    QCOMPARE(found->extract, QString::fromUtf8("\"Glass Tides\" is a song by Mörk Skog."));
    QCOMPARE(found->description, u"2004 single"_qs);
    QCOMPARE(found->pageURL, QUrl(u"https://en.wikipedia.org/wiki/Glass_Tides_(song)"_qs));
    QCOMPARE(m_encyclopedia->summaryTitlesAsked(),
             (QStringList{QString::fromUtf8("Glass_Tides_(Mörk_Skog_song)"), u"Glass_Tides_(song)"_qs}));
    QCOMPARE(m_knowledge->requestsTo(u"/v1/wikipedia"_qs).size(), 1);
    QCOMPARE(m_encyclopedia->lastRequest().header("User-Agent"), WikipediaService::userAgent());
}

void WikipediaServiceTest::redirectsBetweenTitlesAreFollowed() {
    m_encyclopedia->addRedirect(u"Velvet Orchard"_qs, u"Velvet Orchard (band)"_qs);
    m_encyclopedia->addPage(u"Velvet Orchard (band)"_qs, u"Dream pop band"_qs,
                            u"Velvet Orchard are a band."_qs);
    // For an artist the bare title is the first candidate. The result carries the title of the
    // page that was reached, not the one asked for.
    const auto found = lookup(u"Velvet Orchard"_qs, QString(), CanvasNodeKind::artist);
    QVERIFY(found);
    QCOMPARE(found->title, u"Velvet Orchard (band)"_qs);
    // Qt's HTTP stack now and then sends a redirected request a second time on a new
    // connection; what matters is that only these two pages were asked for.
    QStringList asked = m_encyclopedia->summaryTitlesAsked();
    asked.removeDuplicates();
    QCOMPARE(asked, (QStringList{u"Velvet_Orchard"_qs, u"Velvet_Orchard_(band)"_qs}));
}

void WikipediaServiceTest::titlesAreOnePathSegment() {
    m_encyclopedia->addPage(u"Ash/Ember"_qs, QString(), u"Ash/Ember is a rock duo."_qs);
    QVERIFY(lookup(u"Ash/Ember"_qs, QString(), CanvasNodeKind::artist));
    QCOMPARE(m_encyclopedia->requestCount(), 1);
    // The encoded form matters here: a decoded path would show %2F as a plain slash, just like a
    // title split into two segments.
    QCOMPARE(m_encyclopedia->lastRequest().url.path(QUrl::FullyEncoded),
             u"/api/rest_v1/page/summary/Ash%2FEmber"_qs);

    const auto url = WikipediaService::pageSummaryURL(m_encyclopedia->baseURL(), u"a?b#c"_qs);
    QCOMPARE(url->toString(QUrl::FullyEncoded),
             m_encyclopedia->baseURL().toString() + u"/api/rest_v1/page/summary/a%3Fb%23c"_qs);
    // Two dots name the parent folder in a path, so no address is made for such a title.
    QVERIFY(!WikipediaService::pageSummaryURL(m_encyclopedia->baseURL(), u".."_qs));
}

void WikipediaServiceTest::searchHitsMustMatchTheTitle() {
    // The query is the cleaned title and the subtitle, both in quotes, then the word for the kind.
    // The " - Single" of the card is dropped.
    m_encyclopedia->setSearchHits(u"\"Night Drive\" \"K9\" song"_qs,
                                  {u"Unrelated Thing"_qs, u"Night Drive (K9 single)"_qs});
    m_encyclopedia->addPage(u"Unrelated Thing"_qs, QString(), u"A song by K9."_qs);
    m_encyclopedia->addPage(u"Night Drive (K9 single)"_qs, QString(), u"A track by K9."_qs);
    const auto found = lookup(u"Night Drive - Single"_qs, u"K9"_qs, CanvasNodeKind::song);
    QVERIFY(found);
    QCOMPARE(found->title, u"Night Drive (K9 single)"_qs);
    // Three direct titles come first, then the one hit that fits. Unrelated_Thing is absent
    // although its page mentions a song and K9: a hit is judged by its title before its page is
    // fetched.
    QCOMPARE(m_encyclopedia->summaryTitlesAsked(),
             (QStringList{u"Night_Drive_(K9_song)"_qs, u"Night_Drive_(song)"_qs, u"Night_Drive"_qs,
                          u"Night_Drive_(K9_single)"_qs}));
    QCOMPARE(m_encyclopedia->requestsTo(u"/w/api.php"_qs).size(), 1);
    QCOMPARE(m_encyclopedia->requestsTo(u"/w/api.php"_qs).first().queryValue(u"srlimit"_qs), u"6"_qs);
}

void WikipediaServiceTest::definiteMissesAreRemembered() {
    // The title is right but the page describes a village, so it does not count for an artist.
    // Both servers gave proper answers, which makes this a definite miss.
    m_encyclopedia->addPage(u"Quiet Harbour"_qs, u"Village"_qs, u"Quiet Harbour is a village."_qs);
    QVERIFY(!lookup(u"Quiet Harbour"_qs, QString(), CanvasNodeKind::artist));
    QVERIFY(
        m_service->remembers(WikipediaService::lookupKey(CanvasNodeKind::artist, u"Quiet Harbour"_qs, {})));
    const int before = requestsMade();
    QVERIFY(!lookup(u"Quiet Harbour"_qs, QString(), CanvasNodeKind::artist));
    QCOMPARE(requestsMade(), before);
}

// A miss may be remembered only if the sources really answered, or one bad moment would go on
// hiding a page that exists. Each step below breaks a different source.
void WikipediaServiceTest::passingFailuresAreNotRemembered() {
    const QString key = WikipediaService::lookupKey(CanvasNodeKind::artist, u"Lost Signal"_qs, {});
    // The shared server is busy, the encyclopedia knows nothing.
    m_knowledge->respondInTurn(
        "GET", u"/v1/wikipedia"_qs,
        {CannedResponse::empty(503), CannedResponse::json(QJsonObject{{u"error"_qs, u"not_found"_qs}}, 404)});
    QVERIFY(!lookup(u"Lost Signal"_qs, QString(), CanvasNodeKind::artist));
    QVERIFY(!m_service->remembers(key));

    // One candidate fails on the way.
    m_encyclopedia->respond("GET", u"/api/rest_v1/page/summary/Lost_Signal_(band)"_qs,
                            CannedResponse::empty(500));
    // The shared server's next answer is a plain 404, so the candidate's 500 is what makes this
    // failure a passing one.
    QVERIFY(!lookup(u"Lost Signal"_qs, QString(), CanvasNodeKind::artist));
    QVERIFY(!m_service->remembers(key));

    // The search API fails with its error object and status 200.
    m_encyclopedia = std::make_unique<EncyclopediaFake>();
    m_encyclopedia->setSearchFailing(true);
    m_service->setBaseURL(m_encyclopedia->baseURL());
    QVERIFY(!lookup(u"Lost Signal"_qs, QString(), CanvasNodeKind::artist));
    QCOMPARE(m_encyclopedia->requestsTo(u"/w/api.php"_qs).size(), 1);
    QVERIFY(!m_service->remembers(key));
    m_encyclopedia->setSearchFailing(false);

    // No encyclopedia at all.
    {
        // The address was a real one, but the server is destroyed with this block and nothing
        // listens there afterwards.
        LoopbackHttpServer gone;
        m_service->setBaseURL(gone.baseURL());
    }
    QVERIFY(!lookup(u"Lost Signal"_qs, QString(), CanvasNodeKind::artist));
    QVERIFY(!m_service->remembers(key));

    // Back to normal: the lookup is made afresh and finds the page.
    m_service->setBaseURL(m_encyclopedia->baseURL());
    m_encyclopedia->addPage(u"Lost Signal"_qs, QString(), u"Lost Signal is a band."_qs);
    QVERIFY(lookup(u"Lost Signal"_qs, QString(), CanvasNodeKind::artist));
}

// The token is cancelled before the lookup starts, so not even the shared server is asked. The
// empty result says nothing about the page, which a fresh token then finds.
void WikipediaServiceTest::cancelledLookupsAreNotRemembered() {
    m_encyclopedia->addPage(u"Velvet Orchard"_qs, QString(), u"Velvet Orchard are a band."_qs);
    CancelToken cancel;
    cancel.cancel();
    QVERIFY(!lookup(u"Velvet Orchard"_qs, QString(), CanvasNodeKind::artist, cancel));
    QCOMPARE(requestsMade(), 0);
    QVERIFY(
        !m_service->remembers(WikipediaService::lookupKey(CanvasNodeKind::artist, u"Velvet Orchard"_qs, {})));
    QVERIFY(lookup(u"Velvet Orchard"_qs, QString(), CanvasNodeKind::artist));
}

// These cards are turned away before a request is made. Playlists and notes are refused by their
// kind; the album title is made of edition words alone, so cleaning it leaves nothing to look up.
void WikipediaServiceTest::cardsWithoutALookup_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("kind");
    QTest::newRow("playlist") << "Road Trip" << int(CanvasNodeKind::playlist);
    QTest::newRow("note") << "Remember" << int(CanvasNodeKind::note);
    QTest::newRow("edition words only") << "(Deluxe Edition)" << int(CanvasNodeKind::album);
}

void WikipediaServiceTest::cardsWithoutALookup() {
    QFETCH(QString, title);
    QFETCH(int, kind);
    QVERIFY(!lookup(title, u"Someone"_qs, CanvasNodeKind(kind)));
    QCOMPARE(requestsMade(), 0);
}

void WikipediaServiceTest::answersAreBounded_data() {
    QTest::addColumn<bool>("flood");
    QTest::newRow("a summary far past the cap") << true;
    QTest::newRow("a summary trickling in") << false;
}

void WikipediaServiceTest::answersAreBounded() {
    QFETCH(bool, flood);
    using namespace std::chrono_literals;
    constexpr qint64 cap = 256 * 1024;
    // The deadline covers the whole reply, so it also ends one that keeps making progress.
    m_service->setLimits(ServiceLimits::encyclopediaReply.withMaxBytes(cap).withDeadline(500ms));
    FloodingHttpServer flooding(qint64(1) << 30);
    LoopbackHttpServer trickling;
    // One byte every 40 ms: never silent long enough for the request's own time-out.
    trickling.routePrefix("GET", u"/"_qs, [](const RecordedRequest &) {
        // 400 spaces and two brackets are 402 bytes, about 16 seconds at this pace and far below
        // the cap, so it is the deadline that ends this reply.
        return CannedResponse::jsonText(QByteArray(400, ' ') + "{}").withDrip(40);
    });
    QVERIFY(m_service->setBaseURL(flood ? flooding.url(QString()) : trickling.baseURL()));
    // The page fetch is called directly because its answer tells a passing failure from a miss,
    // while summary returns an empty result for both.
    const LookupAnswer<WikipediaSummary> answer = QCoro::waitFor(m_service->fetchSummary(u"Glass Tides"_qs));
    // Neither is a summary, and neither is taken for a definite miss.
    QVERIFY(!answer.value);
    QVERIFY(answer.transientFailure);
    // Sockets buffer, so the server can send more than the service reads and the bound is loose:
    // 64 times the cap is 16 MiB, out of the 1 GiB on offer.
    QVERIFY2(flooding.bytesSent() < 64 * cap, qPrintable(QString::number(flooding.bytesSent())));
}

QTEST_GUILESS_MAIN(WikipediaServiceTest)
#include "tst_wikipediaservice.moc"
