/*
 * Sends one question through a session and turns the outcome into reply bytes, a reported failure
 * or a silent stop.
 */
#include "research/ModelQuestion.h"

#include "ai/ResearchError.h"
#include "ai/ResearchSession.h"

#include <QPointer>

namespace lirn {

QCoro::Task<std::optional<QByteArray>> askModel(OmbrelResearchService &jobs, ResearchSession &session,
                                                QString system, QString objective, CancelToken token) {
    const CancelToken cancel = token;
    // The service can be destroyed while this coroutine waits, so after the await it is reached
    // only through this guarded pointer.
    const QPointer<OmbrelResearchService> self(&jobs);
    QCoro::Task<Result<QByteArray, ResearchError>> asking = session.ask(system, objective);
    const Result<QByteArray, ResearchError> reply = co_await asking;
    // A cancel outranks the outcome: once the token is set, even a failed call goes unreported.
    if (!self || cancel.isCancelled())
        co_return std::nullopt;
    if (!reply) {
        if (!reply.error().isAbandoned())
            self->reportResearchError(reply.error());
        co_return std::nullopt;
    }
    std::optional<QByteArray> bytes = reply.value();
    co_return bytes;
}

} // namespace lirn
