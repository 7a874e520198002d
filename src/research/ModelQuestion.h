#pragma once

#include "core/CancelToken.h"
#include "core/Result.h"
#include "research/OmbrelResearchService.h"
#include "research/ResearchReplyError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

namespace lirn {

class ResearchSession;

// The ask / cancel / report / decode steps every flow takes around its model call, so a
// failure reads the same whichever flow met it.

/// The model's reply to one question of a flow; none when the job was cancelled meanwhile or
/// the call failed. A failure is shown in the service's lastError; a call abandoned by a board
/// switch ends as quietly as a cancel.
QCoro::Task<std::optional<QByteArray>> askModel(OmbrelResearchService &jobs, ResearchSession &session,
                                                QString system, QString objective, CancelToken token);

/// The reply read as Reply; none when it does not decode (which is shown in lastError).
template <class Reply>
std::optional<Reply> decodeReply(OmbrelResearchService &jobs, const QByteArray &bytes) {
    Result<Reply, ResearchReplyFailure> decoded = Reply::decode(bytes);
    if (!decoded) {
        jobs.setLastError(decoded.error().message());
        return std::nullopt;
    }
    return std::move(decoded.value());
}

/// askModel() and decodeReply() in one: the reply read as Reply, or none (a failure is shown
/// as those two show it).
template <class Reply>
QCoro::Task<std::optional<Reply>> askModelFor(OmbrelResearchService &jobs, ResearchSession &session,
                                              QString system, QString objective, CancelToken token) {
    const QPointer<OmbrelResearchService> self(&jobs);
    QCoro::Task<std::optional<QByteArray>> asking = askModel(jobs, session, system, objective, token);
    const std::optional<QByteArray> reply = co_await asking;
    if (!reply || !self)
        co_return std::nullopt;
    std::optional<Reply> decoded = decodeReply<Reply>(*self, *reply);
    co_return decoded;
}

} // namespace lirn
