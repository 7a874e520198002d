#pragma once

#include "core/CancelToken.h"
#include "core/Result.h"
#include "knowledge/KnowledgeAPIError.h"
#include "knowledge/KnowledgeRequest.h"
#include "knowledge/KnowledgeResponse.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace lirn {

/// The one HTTP session of the shared knowledge client: created on first use, kept for the
/// life of the process, used from the main thread. It keeps nothing between launches (no disk
/// cache, cookies or credentials) and never follows a redirect: a 3xx answer is what the
/// caller gets, so the bearer token cannot travel to another address.
class KnowledgeSession {
public:
    /// How the request runner waits between answers "202 Accepted": resolves to false when
    /// the token was cancelled before the time was up.
    using Sleeper = std::function<QCoro::Task<bool>(std::chrono::nanoseconds, CancelToken)>;

    static KnowledgeSession &shared();

    /// Sends the request once, exactly as given. Any HTTP answer is a response (whatever its
    /// status); no answer is a transport error, a non-HTTP answer badServerResponse, a token
    /// cancelled by the time the answer arrives cancelled.
    QCoro::Task<Result<KnowledgeResponse, KnowledgeAPIError>> send(KnowledgeRequest request,
                                                                   CancelToken cancel = {});

    /// Waits with the current sleeper.
    QCoro::Task<bool> sleep(std::chrono::nanoseconds duration, CancelToken cancel);
    /// Replaces the sleeper (tests record the waits instead of spending them); an empty
    /// function restores the real one, which wakes early when the token is cancelled.
    void setSleeper(Sleeper sleeper);

private:
    KnowledgeSession() = default;
    QNetworkAccessManager *network();

    QPointer<QNetworkAccessManager> m_network;
    Sleeper m_sleeper;
};

/// Sends a request once through the manager, following at most `redirects` redirects of the
/// same origin (0: none). Shared by the knowledge session and the encyclopedia client.
QCoro::Task<Result<KnowledgeResponse, KnowledgeAPIError>>
sendOnce(QNetworkAccessManager *network, KnowledgeRequest request, int redirects, CancelToken cancel);

} // namespace lirn
