#pragma once

#include "core/CancelToken.h"

#include <QCoro/QCoroTask>

class QNetworkReply;

namespace lirn {

/// Waits until the reply has finished; aborts it once cancel is cancelled, once it has taken
/// longer than totalMs in all (when positive) or, when maxBytes is positive, once more than
/// maxBytes have been announced or received.
QCoro::Task<void> waitForReply(QNetworkReply *reply, CancelToken cancel, qint64 maxBytes = -1,
                               int totalMs = -1);

/// What went wrong with a reply, naming at most the host: never the address with its query.
QString transportDescription(const QNetworkReply &reply);

} // namespace lirn

#include <QTimer>

namespace lirn {

/// Cancels `to` soon after `from` is cancelled, for as long as it lives: lets a group of
/// requests be stopped on its own or together with the work it belongs to.
class CancelForwarder {
public:
    CancelForwarder(CancelToken from, CancelToken to);

private:
    QTimer m_timer;
};

} // namespace lirn
