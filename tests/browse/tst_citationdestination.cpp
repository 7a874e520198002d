/*
 * Checks how CitationDestination turns a grounding redirect link into the page it leads to, using
 * a local HTTP server with canned answers. The resolver sends a HEAD request, and an accepted
 * Location is kept in a cache file so that the next call needs no request. If the answer is not
 * acceptable, the link itself comes back and no file is written. Further tests cover overlapping
 * calls and clearing the cache while a request is still open.
 */
#include "browse/CitationDestination.h"
#include "support/LoopbackHttpServer.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;
using namespace Qt::StringLiterals;

namespace {

const QString kPath = u"/grounding-api-redirect/abc"_s;

// The link carries no port, since a link with one is not recognised. Requests still reach the test
// server because the resolver is given its baseURL().
QUrl groundingLink(const QString &path = kPath) {
    return QUrl(u"https://127.0.0.1"_s + path);
}

} // namespace

class TestCitationDestination : public QObject {
    Q_OBJECT

private slots:
    void recognisesOnlyGroundingLinks_data();
    void recognisesOnlyGroundingLinks();
    void locationIsAcceptedOnlyAsAPublicLink_data();
    void locationIsAcceptedOnlyAsAPublicLink();
    void concurrentResolutionsShareOneRequest();
    void clearForgetsAndStopsLateWrites();
};

void TestCitationDestination::recognisesOnlyGroundingLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("grounding");
    QTest::newRow("grounding") << u"https://redirect.example/grounding-api-redirect/x"_s << true;
    // QUrl lower-cases the host when it parses, so this equals the configured host.
    QTest::newRow("capital host") << u"https://REDIRECT.example/grounding-api-redirect/x"_s << true;
    // Even the default https port is refused when it is written out.
    QTest::newRow("port") << u"https://redirect.example:443/grounding-api-redirect/x"_s << false;
    QTest::newRow("user") << u"https://me@redirect.example/grounding-api-redirect/x"_s << false;
    QTest::newRow("password") << u"https://me:pw@redirect.example/grounding-api-redirect/x"_s << false;
    QTest::newRow("http") << u"http://redirect.example/grounding-api-redirect/x"_s << false;
    QTest::newRow("other path") << u"https://redirect.example/other/x"_s << false;
    QTest::newRow("other host") << u"https://elsewhere.example/grounding-api-redirect/x"_s << false;
}

void TestCitationDestination::recognisesOnlyGroundingLinks() {
    QFETCH(QString, link);
    QFETCH(bool, grounding);
    QTemporaryDir folder;
    // Recognition needs no server: the link is only compared with the base address given here.
    CitationDestination resolver(folder.path(), QUrl(u"https://redirect.example"_s));
    QCOMPARE(resolver.isGroundingRedirect(QUrl(link)), grounding);
}

// Where expected equals the link itself, the answer was refused; the test body relies on this to
// tell the two outcomes apart.
void TestCitationDestination::locationIsAcceptedOnlyAsAPublicLink_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("expected");
    const QString link = groundingLink().toString();
    // Spaces around the header value are trimmed and the query string is kept.
    QTest::newRow("302 https") << 302 << QByteArray("  https://dest.example/page?a=1 ")
                               << u"https://dest.example/page?a=1"_s;
    // A good Location is not enough: the status must be a redirect as well.
    QTest::newRow("200") << 200 << QByteArray("https://dest.example/page") << link;
    QTest::newRow("404") << 404 << QByteArray() << link;
    QTest::newRow("302 without location") << 302 << QByteArray() << link;
    QTest::newRow("relative") << 302 << QByteArray("/page") << link;
    QTest::newRow("plain http") << 302 << QByteArray("http://dest.example/page") << link;
    // The real host here is b.example; the part before the @ only looks like one.
    QTest::newRow("user info") << 302 << QByteArray("https://a.example@b.example/") << link;
    // A Location that is itself a grounding link is refused, so redirects are not chained.
    QTest::newRow("another redirect")
        << 302 << QByteArray("https://127.0.0.1/grounding-api-redirect/z") << link;
}

void TestCitationDestination::locationIsAcceptedOnlyAsAPublicLink() {
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QString, expected);
    LoopbackHttpServer server;
    CannedResponse response = CannedResponse::empty(status);
    // An empty location means the header is left out, not sent with an empty value.
    if (!location.isEmpty())
        response.withHeader("Location", location);
    server.respond("HEAD", kPath, response);
    QTemporaryDir folder;
    CitationDestination resolver(folder.path(), server.baseURL());

    QCOMPARE(QCoro::waitFor(resolver.resolve(groundingLink())), QUrl(expected));
    // Drives both the file check and the request count. For the "302 https" row a file exists and
    // the total stays at 1; for "404" there is no file and the second call brings it to 2.
    const bool resolved = expected != groundingLink().toString();
    QCOMPARE(QFile::exists(resolver.cacheFileName(groundingLink())), resolved);
    // A second resolution comes from the file when one was written, else asks again.
    QCOMPARE(QCoro::waitFor(resolver.resolve(groundingLink())), QUrl(expected));
    QCOMPARE(server.requestCount(), resolved ? 1 : 2);
    // A link that is not a grounding redirect is never sent.
    QCOMPARE(QCoro::waitFor(resolver.resolve(QUrl(u"https://news.example/a"_s))),
             QUrl(u"https://news.example/a"_s));
    QCOMPARE(server.requestCount(), resolved ? 1 : 2);
}

void TestCitationDestination::concurrentResolutionsShareOneRequest() {
    LoopbackHttpServer server;
    server.respond("HEAD", kPath,
                   CannedResponse::empty(302).withHeader("Location", "https://dest.example/p").withDelay(50));
    QTemporaryDir folder;
    CitationDestination resolver(folder.path(), server.baseURL());
    // A QCoro task starts running when it is called, so both resolutions are under way before
    // either is awaited. The 50 ms delay keeps the shared answer outstanding meanwhile.
    QCoro::Task<QUrl> first = resolver.resolve(groundingLink());
    QCoro::Task<QUrl> second = resolver.resolve(groundingLink());
    QCOMPARE(QCoro::waitFor(std::move(first)), QUrl(u"https://dest.example/p"_s));
    QCOMPARE(QCoro::waitFor(std::move(second)), QUrl(u"https://dest.example/p"_s));
    QCOMPARE(server.requestCount(), 1);
}

void TestCitationDestination::clearForgetsAndStopsLateWrites() {
    LoopbackHttpServer server;
    server.respond("HEAD", kPath,
                   CannedResponse::empty(302).withHeader("Location", "https://dest.example/p").withDelay(50));
    QTemporaryDir folder;
    CitationDestination resolver(folder.path(), server.baseURL());
    // Fills the cache first, so that clear has a file to remove.
    QCOMPARE(QCoro::waitFor(resolver.resolve(groundingLink())), QUrl(u"https://dest.example/p"_s));
    QVERIFY(QFile::exists(resolver.cacheFileName(groundingLink())));

    resolver.clear();
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // A resolution under way while the account logs out answers, yet writes nothing back.
    QCoro::Task<QUrl> inFlight = resolver.resolve(groundingLink());
    // The count includes the first resolution's request, so 2 means the new one has gone out. That
    // it was sent at all shows clear forgot the earlier answer. Clearing before this point would
    // not test a request in flight.
    QVERIFY(server.waitForRequests(2));
    resolver.clear();
    QCOMPARE(QCoro::waitFor(std::move(inFlight)), QUrl(u"https://dest.example/p"_s));
    // Checked only after the task has finished, when a late write would already have happened.
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestCitationDestination)
#include "tst_citationdestination.moc"
