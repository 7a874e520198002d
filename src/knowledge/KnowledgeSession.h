#pragma once

#include "core/CancelToken.h"
#include "core/Result.h"
#include "knowledge/KnowledgeAPIError.h"
#include "knowledge/KnowledgeRequest.h"
#include "knowledge/KnowledgeResponse.h"
#include "platform/network/ServiceLimits.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>

namespace lirn {

class NetworkAccess;

/// The one HTTP session of the shared knowledge client: created on first use, kept for the
/// life of the process, used from the main thread. It keeps nothing between launches (no disk
/// cache, cookies or credentials) and never follows a redirect: a 3xx answer is what the
/// caller gets, so the bearer token cannot travel to another address. Every answer is capped
/// in size and has one deadline (ServiceLimits::knowledgeReply).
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
    /// Replaces the size cap and the deadline of every answer (tests use short ones).
    void setLimits(NetworkLimits limits) { m_limits = limits; }

private:
    KnowledgeSession() = default;
    NetworkAccess *network();

    QPointer<NetworkAccess> m_network;
    Sleeper m_sleeper;
    NetworkLimits m_limits = ServiceLimits::knowledgeReply;
};

/// Sends a request once through the network access under the limits (the request's own
/// time-out as the longest silence). Shared by the knowledge session and the encyclopedia
/// client.
QCoro::Task<Result<KnowledgeResponse, KnowledgeAPIError>>
sendOnce(NetworkAccess *network, KnowledgeRequest request, NetworkLimits limits, CancelToken cancel);

} // namespace lirn
