#pragma once

#include "platform/applemusic/AppleMusicError.h"

#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace lirn::applemusic {

/// Holds one running reply to an overall deadline and a size cap. A transfer time-out only fires
/// when nothing arrives, so a body that trickles in would never end; here the whole exchange must
/// be over by the deadline, and a body (or a stated Content-Length) past the cap is aborted at
/// once instead of being read into memory. The first limit passed is kept as the refusal.
///
/// Lives in the awaiting coroutine's frame next to the reply and must go before the reply does.
class ReplyLimits {
public:
    ReplyLimits(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes);
    ~ReplyLimits();
    ReplyLimits(const ReplyLimits &) = delete;
    ReplyLimits &operator=(const ReplyLimits &) = delete;

    /// Aborts the reply with the given reason, unless a reason is already recorded.
    void refuse(AppleMusicError reason);
    /// timedOut or tooLarge when a limit stopped the reply (or another reason given to refuse()).
    std::optional<AppleMusicError> refusal() const { return m_refusal; }

private:
    void checkSize(qint64 bytes);

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    QTimer m_deadline;
    std::optional<AppleMusicError> m_refusal;
    QMetaObject::Connection m_headers;
    QMetaObject::Connection m_progress;
};

} // namespace lirn::applemusic
