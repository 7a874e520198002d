/*
 * Carries a KnowledgeRequest to the network layer and turns the outcome into a response or an
 * error code. send() supplies the session's network access and current limits to sendOnce(), which
 * keeps no state of its own and so also serves callers with another NetworkAccess. Limits and
 * sleeper are read when a call starts, so replacing them affects later calls only.
 */
#include "knowledge/KnowledgeSession.h"

#include "platform/network/NetworkAccess.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QNetworkRequest>

#include <algorithm>

namespace lirn {

namespace {

// The real wait: short slices, so a cancelled caller is let go at once instead of after the
// whole wait.
QCoro::Task<bool> sleepInSlices(std::chrono::nanoseconds duration, CancelToken cancel) {
    using namespace std::chrono;
    // A wait of 250 ms runs as slices of 100, 100 and 50 ms, with the token checked before each,
    // so a cancel is noticed after about 100 ms at most.
    auto remaining = duration;
    while (remaining > nanoseconds::zero()) {
        if (cancel.isCancelled())
            co_return false;
        const auto slice = std::min<nanoseconds>(remaining, milliseconds(100));
        co_await QCoro::sleepFor(duration_cast<milliseconds>(slice));
        remaining -= slice;
    }
    // Catches a cancel during the last slice; a zero or negative duration comes straight here.
    co_return !cancel.isCancelled();
}

} // namespace

KnowledgeSession &KnowledgeSession::shared() {
    static KnowledgeSession session;
    return session;
}

// release() gives up the smart pointer's ownership, and the QPointer does not own the object
// either. It turns null when the object is destroyed, and a later call would then create a new
// one.
NetworkAccess *KnowledgeSession::network() {
    // Owned by the application object so it goes before the event loop's end.
    if (!m_network)
        m_network = NetworkAccess::onApplicationNetwork(QCoreApplication::instance()).release();
    return m_network;
}

QCoro::Task<Result<KnowledgeResponse, KnowledgeAPIError>> KnowledgeSession::send(KnowledgeRequest request,
                                                                                 CancelToken cancel) {
    NetworkAccess *access = network();
    auto sent = sendOnce(access, std::move(request), m_limits, cancel);
    co_return co_await sent;
}

QCoro::Task<bool> KnowledgeSession::sleep(std::chrono::nanoseconds duration, CancelToken cancel) {
    if (m_sleeper) {
        auto waited = m_sleeper(duration, cancel);
        co_return co_await waited;
    }
    auto waited = sleepInSlices(duration, cancel);
    co_return co_await waited;
}

void KnowledgeSession::setSleeper(Sleeper sleeper) {
    m_sleeper = std::move(sleeper);
}

QCoro::Task<Result<KnowledgeResponse, KnowledgeAPIError>>
sendOnce(NetworkAccess *network, KnowledgeRequest request, NetworkLimits limits, CancelToken cancel) {
    const KnowledgeRequest sending = request;
    const CancelToken token = cancel;
    // A null network access is reported as cancelled too, and nothing is sent.
    if (token.isCancelled() || !network)
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::cancelled);
    QNetworkRequest prepared(sending.url);
    for (const auto &[name, value] : sending.headers)
        prepared.setRawHeader(name, value);

    auto exchange =
        network->send(prepared, sending.method, sending.body, limits.withSilence(sending.timeout), token);
    const NetworkResult sent = co_await std::move(exchange);
    if (!sent) {
        // A refused redirect counts as a transport error. The cancelled case leaves the switch for
        // the return below it.
        switch (sent.error()) {
        case NetworkFailure::tooLarge:
            co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::tooLarge);
        case NetworkFailure::timedOut:
            co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::timedOut);
        case NetworkFailure::redirectRefused:
            co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::transport);
        case NetworkFailure::cancelled:
            break;
        }
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::cancelled);
    }
    // The token may have been set while the answer was arriving; even a complete answer is then
    // dropped.
    if (token.isCancelled())
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::cancelled);
    // Codes below 200 are the transport's own (refused, closed, TLS, proxy); an answer cut
    // short by one of them is no answer.
    if (sent->error > 0 && sent->error < 200)
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::transport);
    // Error codes from 200 up get this far: a 404, which Qt also reports as ContentNotFoundError
    // (203), has a status and becomes an ordinary response. Without a status the answer was not
    // HTTP.
    if (!sent->status)
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::badServerResponse);
    KnowledgeResponse response;
    response.status = *sent->status;
    response.headers = sent->headers;
    response.body = sent->body;
    co_return response;
}

} // namespace lirn
