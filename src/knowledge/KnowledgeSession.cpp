#include "knowledge/KnowledgeSession.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace lirn {

namespace {

// How often a request under way looks at its cancel token.
constexpr std::chrono::milliseconds kCancelPoll(100);

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }
};

// The real wait: short slices, so a cancelled caller is let go at once instead of after the
// whole wait.
QCoro::Task<bool> sleepInSlices(std::chrono::nanoseconds duration, CancelToken cancel) {
    using namespace std::chrono;
    auto remaining = duration;
    while (remaining > nanoseconds::zero()) {
        if (cancel.isCancelled())
            co_return false;
        const auto slice = std::min<nanoseconds>(remaining, milliseconds(100));
        co_await QCoro::sleepFor(duration_cast<milliseconds>(slice));
        remaining -= slice;
    }
    co_return !cancel.isCancelled();
}

} // namespace

KnowledgeSession &KnowledgeSession::shared() {
    static KnowledgeSession session;
    return session;
}

QNetworkAccessManager *KnowledgeSession::network() {
    if (!m_network) {
        // Owned by the application object so it goes before the event loop's end; nothing is
        // persisted: no disk cache is set, the cookie jar lives in memory.
        m_network = new QNetworkAccessManager(QCoreApplication::instance());
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_network->setStrictTransportSecurityEnabled(false);
    }
    return m_network;
}

QCoro::Task<Result<KnowledgeResponse, KnowledgeAPIError>> KnowledgeSession::send(KnowledgeRequest request,
                                                                                 CancelToken cancel) {
    QNetworkAccessManager *manager = network();
    auto sent = sendOnce(manager, std::move(request), 0, cancel);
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
sendOnce(QNetworkAccessManager *network, KnowledgeRequest request, int redirects, CancelToken cancel) {
    if (cancel.isCancelled())
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::cancelled);
    QNetworkRequest prepared(request.url);
    for (const auto &[name, value] : request.headers)
        prepared.setRawHeader(name, value);
    if (redirects > 0) {
        prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::SameOriginRedirectPolicy);
        prepared.setMaximumRedirectsAllowed(redirects);
    } else {
        prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
    }
    prepared.setTransferTimeout(int(request.timeout.count()));

    QPointer<QNetworkAccessManager> guard(network);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        network->sendCustomRequest(prepared, request.method, request.body));
    // A caller that lets go (its view went) ends the request within a look, not when the
    // server answers or the transfer times out.
    QTimer watch;
    watch.setInterval(kCancelPoll);
    QObject::connect(&watch, &QTimer::timeout, reply.get(), [sent = reply.get(), cancel] {
        if (cancel.isCancelled())
            sent->abort();
    });
    watch.start();
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    if (!guard || cancel.isCancelled())
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::cancelled);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are the transport's own (refused, closed, timed out, aborted, TLS,
    // proxy); an answer cut short by one of them is no answer.
    const int error = int(reply->error());
    if (error > 0 && error < 200)
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::transport);
    if (!status.isValid())
        co_return KnowledgeAPIError::of(KnowledgeAPIError::Code::badServerResponse);
    KnowledgeResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    co_return response;
}

} // namespace lirn
