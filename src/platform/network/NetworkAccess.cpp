/*
 * Runs each request as a coroutine that starts a reply on the shared manager, lists it in
 * m_running, puts a ReplyGuard on it and sleeps until the reply ends. get() and fetch() both go
 * through send(), so its limits hold for them too. The destructor sets m_closing and then aborts
 * the listed replies, which wakes the sleeping coroutines while the object still exists.
 */
#include "platform/network/NetworkAccess.h"

#include "platform/network/NetworkTeardown.h"
#include "platform/network/ReplyGuard.h"
#include "platform/network/SharedNetwork.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace lirn {

namespace {

// A waiting coroutine is resumed by a call delivered to the reply itself, so deleting the reply
// directly there would destroy it inside its own event.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const {
        if (reply)
            reply->deleteLater();
    }
};

QNetworkReply *start(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method,
                     const QByteArray &body) {
    // HEAD goes through its own call: as a custom verb the reply would wait for a body.
    if (method == "GET" && body.isEmpty())
        return manager.get(request);
    if (method == "HEAD")
        return manager.head(request);
    return manager.sendCustomRequest(request, method, body);
}

} // namespace

// The QPointer turns null when the network goes, so a later send() ends as cancelled instead of
// following a dangling reference.
NetworkAccess::NetworkAccess(SharedNetwork &network, QObject *parent)
    : NetworkAccess([network = QPointer<SharedNetwork>(&network)]() -> SharedNetwork * { return network; },
                    parent) {}

NetworkAccess::NetworkAccess(std::function<SharedNetwork *()> network, QObject *parent)
    : QObject(parent), m_network(std::move(network)) {}

std::unique_ptr<NetworkAccess> NetworkAccess::onApplicationNetwork(QObject *parent) {
    return std::unique_ptr<NetworkAccess>(
        new NetworkAccess([]() -> SharedNetwork * { return &SharedNetwork::application(); }, parent));
}

NetworkAccess::~NetworkAccess() {
    // Every coroutine of this client still waiting wakes up now and, seeing m_closing, ends as
    // cancelled; the network and the other clients' exchanges go on.
    m_closing = true;
    // endReplies() walks m_running by reference; the woken coroutines leave at the m_closing
    // check, before removeAll(), so the list does not change under the loop.
    endReplies(m_running);
}

QCoro::Task<NetworkResult> NetworkAccess::send(QNetworkRequest request, QByteArray method, QByteArray body,
                                               NetworkLimits limits, CancelToken cancel) {
    // Copied before the first suspension: the frame's parameters are not reliable after it.
    QNetworkRequest prepared = request;
    // start() compares with "GET" and "HEAD" exactly, so "head" must become "HEAD" to get its own
    // call.
    const QByteArray verb = method.toUpper();
    const QByteArray payload = body;
    const NetworkLimits bounds = limits;
    const CancelToken token = cancel;
    if (m_closing || token.isCancelled())
        co_return NetworkFailure::cancelled;

    if (bounds.redirects == RedirectRule::none) {
        prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
    } else {
        // Under this policy a reply holds at each hop until redirectAllowed() is emitted, which
        // ReplyGuard does once the hop has passed its check.
        prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::UserVerifiedRedirectPolicy);
        prepared.setMaximumRedirectsAllowed(bounds.maxRedirects);
    }
    // Zero switches the transfer time-out off.
    prepared.setTransferTimeout(int(bounds.silence.count()));

    QPointer<SharedNetwork> network(m_network());
    if (!network || network->closing())
        co_return NetworkFailure::cancelled;

    QPointer<NetworkAccess> self(this);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(start(network->manager(), prepared, verb, payload));
    const QPointer<QNetworkReply> running(reply.get());
    m_running.removeIf([](const QPointer<QNetworkReply> &gone) { return !gone; });
    m_running.append(running);
    auto *guard = new ReplyGuard(reply.get(), bounds, token);
    // The guard's constructor may already have aborted the reply. The -1 gives the wait no time
    // limit of its own; the deadline is the guard's.
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    // self comes first: m_closing may be read only while the client exists.
    if (!self || m_closing)
        co_return NetworkFailure::cancelled;
    m_running.removeAll(running);
    if (!network || network->closing())
        co_return NetworkFailure::cancelled;
    co_return guard->finish();
}

QCoro::Task<NetworkResult> NetworkAccess::get(QNetworkRequest request, NetworkLimits limits,
                                              CancelToken cancel) {
    const QNetworkRequest prepared = request;
    const NetworkLimits bounds = limits;
    const CancelToken token = cancel;
    auto sending = send(prepared, QByteArrayLiteral("GET"), QByteArray(), bounds, token);
    co_return co_await sending;
}

void NetworkAccess::fetch(QNetworkRequest request, NetworkLimits limits, QObject *context,
                          std::function<void(NetworkResult)> done) {
    QCoro::connect(get(std::move(request), limits), context,
                   [done = std::move(done)](NetworkResult result) { done(std::move(result)); });
}

} // namespace lirn
