/*
 * Drives the knowledge client against a fake HTTP server on this machine and checks what comes
 * back, how many requests went out and which waits were recorded. A test first scripts the fake's
 * answers, then runs the coroutine to its end with QCoro::waitFor, and finally compares the result
 * with the server's request count. The request count is what shows that nothing was retried or
 * followed behind the caller's back. The cancellation test instead starts a lookup without
 * waiting, so that it can cancel while the server still holds the request. The size and time
 * limits belong to one shared session, so the test that tightens them puts them back.
 */
#include "KnowledgeTestSupport.h"

#include "knowledge/KnowledgeAPI.h"
#include "knowledge/KnowledgeSession.h"
#include "support/FloodingHttpServer.h"

#include <QtTest>

#include <memory>

using namespace lirn;
using namespace lirn::test;

namespace {

// The 10 s time-out is far above the 500 ms deadline set in answersAreBounded(), so there the
// deadline ends the request, not this value.
KnowledgeRequest get(const QUrl &url) {
    KnowledgeRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(10000);
    return request;
}

// The id must be one that make() accepts, digits only, because its optional result is dereferenced
// without a check.
KnowledgeAPI artistClient(const KnowledgeServerFake &fake, const QString &id) {
    return *KnowledgeAPI::make(QStringLiteral("artist"), id, knowledgeEnvironment(fake));
}

/// How a lookup under way ended: at all, and with nothing (the lookup's own "no answer").
struct LookupEnd {
    bool ended = false;
    // For the credits lookups this means no result; for the runner it means the error was
    // precisely a cancellation.
    bool empty = false;
};

// Takes its arguments by value because the coroutine goes on after the call returns: the test
// passes a temporary environment, and a reference to it would dangle after the first suspension.
// The outcome is shared with the test through the pointer, which either side may outlive.
QCoro::Task<void> lookUp(QString lookup, QProcessEnvironment environment, CancelToken cancel,
                         std::shared_ptr<LookupEnd> end) {
    const QString which = lookup;
    const QProcessEnvironment env = environment;
    const CancelToken token = cancel;
    const std::shared_ptr<LookupEnd> outcome = end;
    if (which == u"credits") {
        auto asking = KnowledgeAPI::credits(u"author"_qs, {}, 2, 16, env, token);
        outcome->empty = (co_await asking).isEmpty();
    } else if (which == u"detail") {
        auto asking = KnowledgeAPI::creditDetail(u"author"_qs, u"Ann Writer"_qs, env, token);
        outcome->empty = !(co_await asking);
    } else {
        const QUrl url = KnowledgeAPI::endpoint(*KnowledgeAPI::baseURL(env), u"v1/credits"_qs);
        auto asking = KnowledgeAPI::perform(get(url), token);
        const auto answer = co_await asking;
        // The runner reports a typed error, so this branch accepts cancelled alone; a failed
        // connection would leave empty false and fail the test.
        outcome->empty = !answer && answer.error().code == KnowledgeAPIError::Code::cancelled;
    }
    // Set last, after the result is stored, so a test that sees ended may read empty.
    outcome->ended = true;
}

} // namespace

/// The request runner against a loopback knowledge server: waits on 202, typed 429s,
/// redirects left unfollowed, cancellation.
class KnowledgeRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void waitsOnAcceptedThenReturnsTheAnswer();
    void givesUpAfterFiveWaits();
    void cancellingDuringAWaitSendsNothingMore();
    void cancellingEndsARequestTheServerHolds_data();
    void cancellingEndsARequestTheServerHolds();
    void rateLimits_data();
    void rateLimits();
    void redirectsAreNotFollowed();
    void directCallsDoNotWait();
    void answersAreBounded_data();
    void answersAreBounded();
};

void KnowledgeRunnerTest::waitsOnAcceptedThenReturnsTheAnswer() {
    KnowledgeServerFake fake;
    WaitRecorder recorder;
    fake.setFindings(u"artist"_qs, u"5"_qs, findingsJson({finding(u"Someone"_qs, u"Teacher"_qs)}));
    // The first two requests get 202 and ask for 2.5 s, the third gets the findings: three
    // requests and two waits of 2,500,000,000 ns.
    fake.acceptFirst(u"/v1/artists/5/influences"_qs, 2, "2.5");
    const auto answer =
        QCoro::waitFor(artistClient(fake, u"5"_qs).fetchFindings(u"Someone"_qs, std::nullopt));
    QVERIFY(answer.ok());
    QCOMPARE(answer->size(), 1);
    QCOMPARE(answer->first().artist, u"Teacher"_qs);
    QCOMPARE(fake.requestCount(), 3);
    QCOMPARE(recorder.log().waits, (QList<qint64>{2'500'000'000, 2'500'000'000}));

    // The runner hands back any other answer untouched.
    fake.respondInTurn("GET", u"/queued"_qs,
                       {CannedResponse::empty(202), CannedResponse::jsonText(R"(["done"])", 500)});
    // The first queued answer is a 202 without a wait header, so the runner waits the default 3 s
    // and asks again. The 500 that follows is still an ok() result at this level: judging the
    // status is left to the caller.
    const auto raw = QCoro::waitFor(KnowledgeAPI::perform(get(fake.url(u"/queued"_qs))));
    QVERIFY(raw.ok());
    QCOMPARE(raw->status, 500);
    QCOMPARE(raw->body, QByteArray(R"(["done"])"));
    // The log still holds the two waits from the first half of the test, hence last().
    QCOMPARE(recorder.log().waits.last(), qint64(3'000'000'000));
}

void KnowledgeRunnerTest::givesUpAfterFiveWaits() {
    KnowledgeServerFake fake;
    WaitRecorder recorder;
    fake.setFindings(u"artist"_qs, u"5"_qs, findingsJson({finding(u"Someone"_qs, u"Teacher"_qs)}));
    // One 202 more than the runner puts up with. It sends once and repeats after each of five
    // waits, and the sixth 202 ends it with badResponse(202). The findings set above would be the
    // seventh answer, so a runner that went on too long would succeed and fail this test. The "0"
    // is raised to the 1 s minimum.
    fake.acceptFirst(u"/v1/artists/5/influences"_qs, 6, "0");
    const auto answer =
        QCoro::waitFor(artistClient(fake, u"5"_qs).fetchFindings(u"Someone"_qs, std::nullopt));
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error(), KnowledgeAPIError::badResponse(202));
    QCOMPARE(fake.requestCount(), 6);
    QCOMPARE(recorder.log().waits, QList<qint64>(5, 1'000'000'000));
}

void KnowledgeRunnerTest::cancellingDuringAWaitSendsNothingMore() {
    KnowledgeServerFake fake;
    WaitRecorder recorder;
    // Makes the cancellation fall inside the wait, after the first answer and before the second
    // request.
    recorder.log().cancelOnFirstWait = true;
    fake.respond("GET", u"/queued"_qs, CannedResponse::empty(202));
    CancelToken cancel;
    const auto answer = QCoro::waitFor(KnowledgeAPI::perform(get(fake.url(u"/queued"_qs)), cancel));
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error().code, KnowledgeAPIError::Code::cancelled);
    // The route would answer 202 again, so a second request would show up in this count.
    QCOMPARE(fake.requestCount(), 1);
}

void KnowledgeRunnerTest::cancellingEndsARequestTheServerHolds_data() {
    QTest::addColumn<QString>("lookup");
    QTest::newRow("the credits index") << u"credits"_qs;
    QTest::newRow("the findings of one credit") << u"detail"_qs;
    QTest::newRow("a request of the runner") << u"perform"_qs;
}

void KnowledgeRunnerTest::cancellingEndsARequestTheServerHolds() {
    QFETCH(QString, lookup);
    KnowledgeServerFake fake;
    // One prefix route covers all three lookups, and hang() holds each request without an answer.
    fake.routePrefix("GET", u"/v1/credits"_qs,
                     [](const RecordedRequest &) { return CannedResponse::hang(); });
    CancelToken cancel;
    const auto end = std::make_shared<LookupEnd>();
    // A QCoro::Task starts at once and runs to its first suspension, so the lookup proceeds
    // although nothing awaits it here.
    QCoro::Task<void> running = lookUp(lookup, knowledgeEnvironment(fake), cancel, end);
    // Cancelling before the request has reached the server would test an unsent request instead of
    // a held one.
    QVERIFY(fake.waitForRequests(1));
    QCOMPARE(fake.heldRequestCount(), 1);
    QVERIFY(!end->ended);

    // The server never answers: only the token lets the caller go, and the connection with it.
    cancel.cancel();
    QVERIFY(QTest::qWaitFor([&] { return end->ended; }, 10000));
    QVERIFY(end->empty);
    // The server notices the closed connection some time after the caller is released, so this has
    // to be polled for as well.
    QVERIFY(QTest::qWaitFor([&] { return fake.heldRequestCount() == 0; }, 10000));
    QCOMPARE(fake.requestCount(), 1);
}

void KnowledgeRunnerTest::rateLimits_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<KnowledgeAPIError::Code>("code");
    QTest::newRow("daily budget") << QByteArray(R"({"error":"daily_budget_reached"})")
                                  << KnowledgeAPIError::Code::dailyBudgetReached;
    QTest::newRow("budget with other texts")
        << QByteArray(R"({"error":"daily_budget_reached","retry":"tomorrow"})")
        << KnowledgeAPIError::Code::dailyBudgetReached;
    QTest::newRow("other text") << QByteArray(R"({"error":"slow_down"})")
                                << KnowledgeAPIError::Code::rateLimited;
    QTest::newRow("a number") << QByteArray(R"({"error":429})") << KnowledgeAPIError::Code::rateLimited;
    // Every value in the body has to be text for the error code to be used. The number beside it
    // spoils the whole body, and the answer falls back to the plain rate limit, although the code
    // itself is the right one.
    QTest::newRow("a non-text beside it")
        << QByteArray(R"({"error":"daily_budget_reached","n":1})") << KnowledgeAPIError::Code::rateLimited;
    QTest::newRow("empty body") << QByteArray() << KnowledgeAPIError::Code::rateLimited;
    QTest::newRow("not JSON") << QByteArray("Too Many Requests") << KnowledgeAPIError::Code::rateLimited;
}

void KnowledgeRunnerTest::rateLimits() {
    QFETCH(QByteArray, body);
    QFETCH(KnowledgeAPIError::Code, code);
    KnowledgeServerFake fake;
    // The status is 429 in each row; the body alone decides which of the two errors comes back.
    fake.respond("POST", u"/v1/embeddings/music"_qs, CannedResponse::jsonText(body, 429));
    const auto answer =
        QCoro::waitFor(KnowledgeAPI::musicEmbeddings({{u"song"_qs, u"1"_qs}}, knowledgeEnvironment(fake)));
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error().code, code);
}

void KnowledgeRunnerTest::redirectsAreNotFollowed() {
    KnowledgeServerFake fake;
    // The redirect target has matching findings, so following it would give a good answer and two
    // requests instead of an error and one.
    fake.setFindings(u"artist"_qs, u"6"_qs, findingsJson({finding(u"Other"_qs, u"Someone"_qs)}));
    fake.respond("GET", u"/v1/artists/5/influences"_qs,
                 CannedResponse::empty(302).withHeader("Location",
                                                       fake.url(u"/v1/artists/6/influences"_qs).toEncoded()));
    const QProcessEnvironment env =
        knowledgeEnvironment(fake, {{u"LIRN_KNOWLEDGE_TOKEN"_qs, KnowledgeServerFake::token()}});
    const auto answer =
        QCoro::waitFor(KnowledgeAPI::make(u"artist"_qs, u"5"_qs, env)->fetchFindings(u"Other"_qs, {}));
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error(), KnowledgeAPIError::badResponse(302));
    QCOMPARE(fake.requestCount(), 1);

    // The credits lookup has no error to report and gives an empty list instead. The count of 2
    // covers both halves of the test, one request each.
    fake.respond("GET", u"/v1/credits"_qs, CannedResponse::empty(301).withHeader("Location", "/v1/credits2"));
    QVERIFY(QCoro::waitFor(KnowledgeAPI::credits(u"author"_qs, {}, 2, 16, env)).isEmpty());
    QCOMPARE(fake.requestCount(), 2);
}

// Credits and encyclopedia lookups take a 202 as no answer, even when the header names a wait of
// one second. One request each and an empty wait log show that they neither pause nor ask again.
void KnowledgeRunnerTest::directCallsDoNotWait() {
    KnowledgeServerFake fake;
    WaitRecorder recorder;
    fake.respond("GET", u"/v1/credits"_qs, CannedResponse::empty(202).withHeader("Retry-After", "1"));
    fake.respond("GET", u"/v1/wikipedia"_qs, CannedResponse::empty(202).withHeader("Retry-After", "1"));
    const QProcessEnvironment env = knowledgeEnvironment(fake);
    QVERIFY(QCoro::waitFor(KnowledgeAPI::credits(u"author"_qs, {}, 2, 16, env)).isEmpty());
    QVERIFY(!QCoro::waitFor(KnowledgeAPI::wikipedia(u"song"_qs, u"T"_qs, u"S"_qs, env)));
    QCOMPARE(fake.requestCount(), 2);
    QVERIFY(recorder.log().waits.isEmpty());
}

void KnowledgeRunnerTest::answersAreBounded_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<KnowledgeAPIError::Code>("code");
    QTest::newRow("an answer far past the cap") << u"flood"_qs << KnowledgeAPIError::Code::tooLarge;
    QTest::newRow("an answer trickling in") << u"drip"_qs << KnowledgeAPIError::Code::timedOut;
}

void KnowledgeRunnerTest::answersAreBounded() {
    QFETCH(QString, kind);
    QFETCH(KnowledgeAPIError::Code, code);
    using namespace std::chrono_literals;
    constexpr qint64 cap = 256 * 1024;
    // The limits belong to the session shared by the whole process, so they stay in force for
    // later requests until they are set back.
    KnowledgeSession::shared().setLimits(ServiceLimits::knowledgeReply.withMaxBytes(cap).withDeadline(500ms));
    // Offers 1 GiB, 4096 times the cap, so reading to the end would be plain to see in the bytes
    // sent.
    FloodingHttpServer flood(qint64(1) << 30);
    KnowledgeServerFake fake;
    // One byte every 40 ms: never silent long enough for the request's own time-out.
    fake.respond("GET", u"/slow"_qs, CannedResponse::jsonText(QByteArray(400, ' ') + "[]").withDrip(40));
    const QUrl url = kind == u"flood" ? flood.url(u"/big"_qs) : fake.url(u"/slow"_qs);
    const auto answer = QCoro::waitFor(KnowledgeAPI::perform(get(url)));
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // the tight limits in place.
    KnowledgeSession::shared().setLimits(ServiceLimits::knowledgeReply);
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error().code, code);
    QVERIFY(!answer.error().description().isEmpty());
    // Allows 16 MiB, much more than the 256 KiB cap, since the server can fill socket buffers
    // before it sees the connection close. In the slow row nothing is asked of this server.
    QVERIFY2(flood.bytesSent() < 64 * cap, qPrintable(QString::number(flood.bytesSent())));
}

QTEST_GUILESS_MAIN(KnowledgeRunnerTest)
#include "tst_knowledgerunner.moc"
