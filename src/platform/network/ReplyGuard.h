#pragma once

#include "core/CancelToken.h"
#include "platform/network/NetworkAnswer.h"
#include "platform/network/NetworkLimits.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkReply;

namespace lirn {

/// Holds one running reply to its limits; a child of the reply, so it goes with it.
///
/// The body is read as it arrives, through a read buffer a little larger than one chunk: the
/// network thread cannot run far ahead of what is checked here, so a body past the cap is
/// aborted after at most a buffer's worth more, however fast the server sends. The deadline
/// covers the whole exchange; a cancelled token aborts it within a tenth of a second.
class ReplyGuard : public QObject {
    Q_OBJECT
public:
    ReplyGuard(QNetworkReply *reply, const NetworkLimits &limits, CancelToken cancel);

    /// Aborts the reply with the given reason, unless a reason is already recorded.
    void refuse(NetworkFailure reason);
    /// The outcome once the reply has finished.
    NetworkResult finish();

    /// The read buffer given to a reply with this cap.
    static qint64 readBufferFor(qint64 maxBytes);

private:
    void drain();
    void checkRedirect(const QUrl &target);

    QNetworkReply *m_reply;
    NetworkLimits m_limits;
    CancelToken m_cancel;
    QTimer m_deadline;
    QTimer m_cancelPoll;
    QByteArray m_body;
    std::optional<NetworkFailure> m_refusal;
    QUrl m_lastHop;
};

} // namespace lirn
