/*
 * Exercises the loopback HTTP server through a real QNetworkAccessManager: routing, the request
 * log, canned replies, delays and hangs. Each test builds its own server and network manager, so
 * request counts start at zero. Requests go through fetch(), and QCoro::waitFor runs the event
 * loop until the reply has been copied out.
 */
#include "support/LoopbackHttpServer.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace lirn::test;

namespace {

// Plain copies of what the tests compare, so they outlive the network reply. The status stays 0
// when no HTTP status line arrived, as after a timeout.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QByteArray retryAfter;
};

// The request, method and body are taken by value because the coroutine suspends and may outlive
// the caller's temporaries. The network manager is held by reference and must live until the task
// is done.
QCoro::Task<Reply> fetch(QNetworkAccessManager &network, QNetworkRequest request, QByteArray method = "GET",
                         QByteArray body = {}) {
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
    co_await reply.get();
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = reply->error();
    // An aborted reply can already be closed, and reading a closed device gives only a warning.
    if (reply->isOpen())
        out.body = reply->readAll();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.retryAfter = reply->rawHeader("Retry-After");
    co_return out;
}

} // namespace

class LoopbackHttpServerTest : public QObject {
    Q_OBJECT
private slots:
    void answersRoutesAndLogsRequests() {
        LoopbackHttpServer server;
        QVERIFY(server.isListening());
        QCOMPARE(server.baseURL().host(), u"127.0.0.1"_qs);
        server.respond("GET", u"/v1/me"_qs, CannedResponse::json(QJsonObject{{u"ok"_qs, true}}));
        server.route("POST", u"/echo"_qs, [](const RecordedRequest &request) {
            return CannedResponse::bytes(request.body, "application/octet-stream", 201);
        });
        QNetworkAccessManager network;

        // The query must not take part in route matching: "/v1/me?l=en" reaches the "/v1/me"
        // route, and the log below shows the path and l=en apart.
        const Reply me = QCoro::waitFor(fetch(network, QNetworkRequest(server.url(u"/v1/me?l=en"_qs))));
        QCOMPARE(me.status, 200);
        QCOMPARE(QJsonDocument::fromJson(me.body).object().value(u"ok"_qs).toBool(), true);
        QCOMPARE(me.contentType, QByteArray("application/json"));

        QNetworkRequest post(server.url(u"/echo"_qs));
        post.setRawHeader("Authorization", "Bearer abc");
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const Reply echoed = QCoro::waitFor(fetch(network, post, "POST", QByteArray("{\"a\":1}")));
        QCOMPARE(echoed.status, 201);
        QCOMPARE(echoed.body, QByteArray("{\"a\":1}"));

        QCOMPARE(server.requestCount(), 2);
        const RecordedRequest first = server.requests().first();
        QCOMPARE(first.method, QByteArray("GET"));
        QCOMPARE(first.path, u"/v1/me"_qs);
        QCOMPARE(first.queryValue(u"l"_qs), u"en"_qs);
        const RecordedRequest last = server.lastRequest();
        // The request set "Authorization", but HTTP header names have no case, so the lower-case
        // lookup must find it.
        QCOMPARE(last.header("authorization"), QByteArray("Bearer abc"));
        QCOMPARE(last.jsonBody().value(u"a"_qs).toInt(), 1);
        QCOMPARE(server.requestsTo(u"/echo"_qs).size(), 1);
    }

    void unknownPathsGetTheFallback() {
        LoopbackHttpServer server;
        server.respond("GET", u"/only-get"_qs, CannedResponse::text(u"x"_qs));
        QNetworkAccessManager network;
        const Reply missing = QCoro::waitFor(fetch(network, QNetworkRequest(server.url(u"/nope"_qs))));
        QCOMPARE(missing.status, 404);
        // The path has a route, but for GET only, so DELETE gets the same 404 as an unknown path.
        // Both requests still count in the log.
        const Reply wrongMethod =
            QCoro::waitFor(fetch(network, QNetworkRequest(server.url(u"/only-get"_qs)), "DELETE"));
        QCOMPARE(wrongMethod.status, 404);
        QCOMPARE(server.requestCount(), 2);
    }

    void newestRouteWinsAndPatternsCapture() {
        LoopbackHttpServer server;
        server.routePrefix("*", u"/v1/"_qs,
                           [](const RecordedRequest &) { return CannedResponse::text(u"prefix"_qs); });
        // This route is added after the prefix route and both match "/v1/catalog/us/songs/42", so
        // the order of adding decides. The two groups capture "us" and "42", which the handler
        // joins as "us|42".
        server.routeMatch(
            "GET", QRegularExpression(u"/v1/catalog/(\\w+)/songs/(\\d+)"_qs),
            [](const RecordedRequest &request) { return CannedResponse::text(request.captures.join(u'|')); });
        QNetworkAccessManager network;
        QCOMPARE(
            QCoro::waitFor(fetch(network, QNetworkRequest(server.url(u"/v1/catalog/us/songs/42"_qs)))).body,
            QByteArray("us|42"));
        // The pattern must match the whole path.
        QCOMPARE(
            QCoro::waitFor(fetch(network, QNetworkRequest(server.url(u"/v1/catalog/us/songs/42/x"_qs)))).body,
            QByteArray("prefix"));
    }

    void responsesInTurnAndHeaders() {
        LoopbackHttpServer server;
        // Three replies serve four requests: 429, 503, "fine", then "fine" again, because the last
        // one repeats.
        server.respondInTurn("GET", u"/flaky"_qs,
                             {CannedResponse::empty(429).withHeader("Retry-After", "2"),
                              CannedResponse::empty(503), CannedResponse::text(u"fine"_qs)});
        QNetworkAccessManager network;
        const QNetworkRequest request(server.url(u"/flaky"_qs));
        const Reply first = QCoro::waitFor(fetch(network, request));
        QCOMPARE(first.status, 429);
        QCOMPARE(first.retryAfter, QByteArray("2"));
        QCOMPARE(QCoro::waitFor(fetch(network, request)).status, 503);
        QCOMPARE(QCoro::waitFor(fetch(network, request)).body, QByteArray("fine"));
        QCOMPARE(QCoro::waitFor(fetch(network, request)).body, QByteArray("fine"));
    }

    void delayedAndHangingRequests() {
        LoopbackHttpServer server;
        server.respond("GET", u"/slow"_qs, CannedResponse::text(u"late"_qs).withDelay(50));
        server.respond("GET", u"/never"_qs, CannedResponse::hang());
        QNetworkAccessManager network;
        QCOMPARE(QCoro::waitFor(fetch(network, QNetworkRequest(server.url(u"/slow"_qs)))).body,
                 QByteArray("late"));

        QNetworkRequest never(server.url(u"/never"_qs));
        // The server never answers this path, so the client's own 100 ms limit ends the request,
        // which Qt reports as a cancelled operation.
        never.setTransferTimeout(100);
        const Reply timedOut = QCoro::waitFor(fetch(network, never));
        QCOMPARE(timedOut.error, QNetworkReply::OperationCanceledError);

        // A client that goes away while its answer is delayed must not upset the server.
        QNetworkRequest slow(server.url(u"/slow"_qs));
        // The client gives up after 10 ms, while the answer is due only after 50 ms.
        slow.setTransferTimeout(10);
        QCOMPARE(QCoro::waitFor(fetch(network, slow)).error, QNetworkReply::OperationCanceledError);
        // Waiting 80 ms lets the 50 ms delay run out with the client gone. The request after it
        // then shows that the server still answers.
        QTest::qWait(80);
        QCOMPARE(QCoro::waitFor(fetch(network, QNetworkRequest(server.url(u"/slow"_qs)))).body,
                 QByteArray("late"));
    }

    void waitsForRequestsFromRunningCode() {
        LoopbackHttpServer server;
        server.respond("GET", u"/ping"_qs, CannedResponse::empty(204));
        QNetworkAccessManager network;
        // A QCoro task starts running when called, so the request is under way before anything
        // awaits it. The task is kept in a variable so that its result can be collected after the
        // server has seen the request.
        auto task = fetch(network, QNetworkRequest(server.url(u"/ping"_qs)));
        QVERIFY(server.waitForRequests(1));
        QCOMPARE(QCoro::waitFor(task).status, 204);
    }
};

// These tests need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(LoopbackHttpServerTest)
#include "tst_loopbackhttpserver.moc"
