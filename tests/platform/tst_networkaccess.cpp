// The one path of every outside request: its cap, its deadline, its redirects and its teardown,
// against real HTTP on the loopback.
#include "platform/network/NetworkAccess.h"
#include "platform/network/ServiceLimits.h"
#include "platform/network/SharedNetwork.h"
#include "support/FloodingHttpServer.h"
#include "support/LoopbackHttpServer.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QThread>

using namespace lirn;
using namespace lirn::test;
using namespace std::chrono_literals;

// These declarations let the types travel through the QVariant-based columns of the data tables.
// They have to stand outside any namespace.
Q_DECLARE_METATYPE(lirn::test::CannedResponse)
Q_DECLARE_METATYPE(lirn::RedirectRule)
Q_DECLARE_METATYPE(std::optional<lirn::NetworkFailure>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The shared limits of these tests: a body of at most 1000 bytes and a deadline of 400 ms, with
// redirects not followed. Tests that need more room derive their own limits from this.
constexpr NetworkLimits kSmall{1000, 400ms, 0ms, RedirectRule::none, 0};

} // namespace

// Most tests create the server first, then the network, then its client. Locals are destroyed in
// reverse, so a client normally goes before the network it refers to; the teardown tests hold one
// of them in a unique_ptr to end it at a chosen moment.
class NetworkAccessTest : public QObject {
    Q_OBJECT

private slots:
    void limitsHold_data();
    void limitsHold();
    void aFloodIsStoppedNearTheCap();
    void redirects_data();
    void redirects();
    void aCancelledTokenEndsTheExchange();
    void goingAwayEndsWaitingExchanges();
    void aClientGoingLeavesTheOthersExchanges();
    void theNetworkGoingEndsEveryClientsExchanges();
};

// The rows are measured against kSmall. An empty failure means the exchange must succeed. The
// trickling body would need 200 * 40 ms = 8 s, twenty times the deadline, while its 200 bytes stay
// well under the cap, so only the time can end it.
void NetworkAccessTest::limitsHold_data() {
    QTest::addColumn<CannedResponse>("reply");
    QTest::addColumn<std::optional<NetworkFailure>>("failure");
    using F = std::optional<NetworkFailure>;
    const QByteArray full(1000, 'x');
    // The cap is inclusive: 1000 bytes pass and 1001 do not.
    QTest::newRow("a body that fills the cap exactly") << CannedResponse::bytes(full, "text/plain") << F();
    QTest::newRow("a stated length one byte past the cap")
        << CannedResponse::bytes(full + 'x', "text/plain") << F(NetworkFailure::tooLarge);
    // Without a stated length the excess can only be found by counting the bytes as they arrive.
    QTest::newRow("an unstated length past the cap")
        << CannedResponse::bytes(full + full, "text/plain").withoutContentLength()
        << F(NetworkFailure::tooLarge);
    // One byte every 40 ms never stalls long enough for a transfer time-out; the deadline ends
    // it all the same.
    QTest::newRow("a body trickling in")
        << CannedResponse::bytes(QByteArray(200, 'x'), "text/plain").withDrip(40)
        << F(NetworkFailure::timedOut);
    QTest::newRow("no answer at all") << CannedResponse::hang() << F(NetworkFailure::timedOut);
    // A 503 counts as success at this level; the caller finds the status in the result.
    QTest::newRow("an error status is an answer") << CannedResponse::text(QStringLiteral("busy"), 503) << F();
}

void NetworkAccessTest::limitsHold() {
    QFETCH(CannedResponse, reply);
    QFETCH(std::optional<NetworkFailure>, failure);
    LoopbackHttpServer server;
    server.respond("GET", QStringLiteral("/r"), reply);
    SharedNetwork network;
    NetworkAccess access(network);
    const NetworkResult result =
        QCoro::waitFor(access.get(QNetworkRequest(server.url(QStringLiteral("/r"))), kSmall));
    QCOMPARE(result.ok(), !failure);
    if (failure) {
        QCOMPARE(result.error(), *failure);
        // The result holds no response after a failure, so the checks below must not be reached.
        return;
    }
    QCOMPARE(result->status.value_or(0), reply.status);
    QCOMPARE(result->body, reply.body);
}

void NetworkAccessTest::aFloodIsStoppedNearTheCap() {
    // A server that would send a gigabyte as fast as the connection takes it, while the thread
    // that checks the size is busy elsewhere for a moment, as the application's main thread often
    // is. The reply is read no further than a read buffer past what was checked, so the network
    // thread cannot run ahead meanwhile: the server gets rid of little more than the cap and
    // what the sockets hold.
    constexpr qint64 offered = qint64(1) << 30;
    // 1 MiB, while the server offers 1 GiB, which is 1024 times as much.
    constexpr qint64 cap = 1 << 20;
    FloodingHttpServer server(offered);
    SharedNetwork network;
    NetworkAccess access(network);
    // The deadline is long so that the size, and not the time, ends the exchange.
    const NetworkLimits limits{cap, 60s, 0ms, RedirectRule::none, 0};
    // The request starts here and not when the result is awaited, which lets the flood run while
    // this thread does other things.
    auto pending = access.get(QNetworkRequest(server.url(QStringLiteral("/flood"))), limits);
    // Waits, with the event loop running, until data is really flowing; otherwise the pause below
    // could pass before the flood began.
    QTRY_VERIFY(server.bytesSent() > 0);
    // A plain sleep processes no events, so nothing on this thread can check the size during this
    // half second.
    QThread::msleep(500);
    const NetworkResult result = QCoro::waitFor(std::move(pending));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), NetworkFailure::tooLarge);
    // The bound is loose, 32 MiB, because socket buffers differ between systems, but it is still
    // far from the gigabyte on offer.
    QVERIFY2(server.bytesSent() < 32 * cap, qPrintable(QString::number(server.bytesSent())));
}

// An empty status stands for a redirect that must be refused; a number is the status the caller
// must finally see.
void NetworkAccessTest::redirects_data() {
    QTest::addColumn<RedirectRule>("rule");
    QTest::addColumn<QString>("location");
    QTest::addColumn<std::optional<int>>("status");
    using S = std::optional<int>;
    QTest::newRow("none: the 3xx is the answer") << RedirectRule::none << QStringLiteral("/to") << S(302);
    QTest::newRow("same host: followed") << RedirectRule::sameHost << QStringLiteral("/to") << S(200);
    // The placeholder becomes the server's own port, so the target is reachable and differs in
    // host name only. The refusal therefore rests on the name, not on the machine behind it.
    QTest::newRow("same host: another host refused")
        << RedirectRule::sameHost << QStringLiteral("http://localhost:{port}/to") << S();
    // Here the host is the same and only the port differs. The expected error is a refusal, not a
    // failed connection.
    QTest::newRow("same host: another port refused")
        << RedirectRule::sameHost << QStringLiteral("http://127.0.0.1:1/to") << S();
}

void NetworkAccessTest::redirects() {
    QFETCH(RedirectRule, rule);
    QFETCH(QString, location);
    QFETCH(std::optional<int>, status);
    LoopbackHttpServer server;
    // Does nothing for rows without the placeholder. The port is known only once the server
    // exists, so the table cannot hold it.
    location.replace(QStringLiteral("{port}"), QString::number(server.port()));
    server.respond("GET", QStringLiteral("/from"),
                   CannedResponse::empty(302).withHeader("Location", location.toUtf8()));
    server.respond("GET", QStringLiteral("/to"), CannedResponse::text(QStringLiteral("here")));
    SharedNetwork network;
    NetworkAccess access(network);
    NetworkLimits limits = kSmall;
    limits.redirects = rule;
    limits.maxRedirects = 3;
    const NetworkResult result =
        QCoro::waitFor(access.get(QNetworkRequest(server.url(QStringLiteral("/from"))), limits));
    if (!status) {
        QVERIFY2(!result.ok(), qPrintable(QString::number(result ? result->status.value_or(-1) : -2) + u' ' +
                                          (result ? result->url.toString() : QString())));
        QCOMPARE(result.error(), NetworkFailure::redirectRefused);
        // Refusing means that the target is not contacted at all, not merely that its answer is
        // dropped.
        QVERIFY(server.requestsTo(QStringLiteral("/to")).isEmpty());
        return;
    }
    QVERIFY(result.ok());
    QCOMPARE(result->status, status);
}

void NetworkAccessTest::aCancelledTokenEndsTheExchange() {
    LoopbackHttpServer server;
    server.respond("GET", QStringLiteral("/hang"), CannedResponse::hang());
    SharedNetwork network;
    NetworkAccess access(network);
    CancelToken cancel;
    // With the 400 ms of kSmall the exchange could time out before it is cancelled and report the
    // wrong failure.
    auto pending =
        access.get(QNetworkRequest(server.url(QStringLiteral("/hang"))), kSmall.withDeadline(60s), cancel);
    // Once the server has the request, the cancellation is sure to meet an exchange under way and
    // not one still waiting to be sent.
    QVERIFY(server.waitForRequests(1));
    cancel.cancel();
    const NetworkResult result = QCoro::waitFor(std::move(pending));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), NetworkFailure::cancelled);
}

void NetworkAccessTest::goingAwayEndsWaitingExchanges() {
    LoopbackHttpServer server;
    server.respond("GET", QStringLiteral("/hang"), CannedResponse::hang());
    SharedNetwork network;
    auto access = std::make_unique<NetworkAccess>(network);
    auto pending =
        access->get(QNetworkRequest(server.url(QStringLiteral("/hang"))), kSmall.withDeadline(60s));
    QVERIFY(server.waitForRequests(1));
    // Destroying the client must itself finish what it has pending. The ready check comes before
    // waitFor, which would run the event loop and so hide a late ending.
    access.reset();
    // Ended before the destructor returned, without another turn of the event loop.
    QVERIFY(pending.isReady());
    const NetworkResult result = QCoro::waitFor(std::move(pending));
    QCOMPARE(result.error(), NetworkFailure::cancelled);
}

// Two clients share one network. When one goes, its exchange ends as cancelled while the other's
// body still arrives whole.
void NetworkAccessTest::aClientGoingLeavesTheOthersExchanges() {
    LoopbackHttpServer server;
    server.respond("GET", QStringLiteral("/hang"), CannedResponse::hang());
    // 20 bytes at 20 ms each take about 400 ms, so this reply is normally still arriving when the
    // other client goes.
    server.respond("GET", QStringLiteral("/slow"),
                   CannedResponse::bytes(QByteArray(20, 'x'), "text/plain").withDrip(20));
    SharedNetwork network;
    auto leaving = std::make_unique<NetworkAccess>(network);
    NetworkAccess staying(network);
    auto ended = leaving->get(QNetworkRequest(server.url(QStringLiteral("/hang"))), kSmall.withDeadline(60s));
    auto goesOn = staying.get(QNetworkRequest(server.url(QStringLiteral("/slow"))), kSmall.withDeadline(60s));
    QVERIFY(server.waitForRequests(2));
    leaving.reset();
    QVERIFY(ended.isReady());
    QCOMPARE(QCoro::waitFor(std::move(ended)).error(), NetworkFailure::cancelled);
    const NetworkResult answered = QCoro::waitFor(std::move(goesOn));
    QVERIFY(answered.ok());
    QCOMPARE(answered->body, QByteArray(20, 'x'));
}

// Turns the usual order round: the network goes while both clients live on. Their exchanges must
// end at once, and the clients must remain usable, if only to report that new requests are
// cancelled.
void NetworkAccessTest::theNetworkGoingEndsEveryClientsExchanges() {
    LoopbackHttpServer server;
    server.respond("GET", QStringLiteral("/hang"), CannedResponse::hang());
    auto network = std::make_unique<SharedNetwork>();
    NetworkAccess first(*network);
    NetworkAccess second(*network);
    const QNetworkRequest hang(server.url(QStringLiteral("/hang")));
    auto one = first.get(hang, kSmall.withDeadline(60s));
    auto other = second.get(hang, kSmall.withDeadline(60s));
    QVERIFY(server.waitForRequests(2));
    network.reset();
    QVERIFY(one.isReady());
    QVERIFY(other.isReady());
    QCOMPARE(QCoro::waitFor(std::move(one)).error(), NetworkFailure::cancelled);
    QCOMPARE(QCoro::waitFor(std::move(other)).error(), NetworkFailure::cancelled);
    // Nothing more goes out once the network is gone.
    QCOMPARE(QCoro::waitFor(first.get(hang, kSmall)).error(), NetworkFailure::cancelled);
    // The two requests are those made before the teardown; a third would have come from the late
    // call above.
    QCOMPARE(server.requestsTo(QStringLiteral("/hang")).size(), 2);
}

QTEST_GUILESS_MAIN(NetworkAccessTest)
#include "tst_networkaccess.moc"
