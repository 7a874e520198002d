/*
 * Waits for network replies under limits of time, size and cancellation, and puts their failures
 * into words. Cancel tokens are polled by timers, so both the waiting and the forwarding need a
 * running event loop. Each limit acts by aborting the reply, which ends the wait through the
 * reply's own finish; the caller then learns the outcome from the reply.
 */
#include "sonicmap/ReplyWait.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QTimer>

namespace lirn {

namespace {
constexpr int kCancelPollMs = 100;
}

QCoro::Task<void> waitForReply(QNetworkReply *reply, CancelToken cancel, qint64 maxBytes, int totalMs) {
    QNetworkReply *watched = reply;
    const CancelToken token = cancel;
    const qint64 cap = maxBytes;
    const int total = totalMs;
    if (!watched || watched->isFinished())
        co_return;
    // Both timers live in the coroutine and go when it ends, so neither can abort the reply after
    // the wait.
    QTimer poll;
    poll.setInterval(kCancelPollMs);
    QObject::connect(&poll, &QTimer::timeout, watched, [watched, token] {
        if (token.isCancelled())
            watched->abort();
    });
    // The announced length can stop a reply early, but it may be absent, so the received bytes are
    // checked too. With a cap of 1000, exactly 1000 bytes pass and 1001 abort.
    if (cap > 0) {
        QObject::connect(watched, &QNetworkReply::metaDataChanged, watched, [watched, cap] {
            bool ok = false;
            const qint64 length = watched->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
            if (ok && length > cap)
                watched->abort();
        });
        QObject::connect(watched, &QNetworkReply::downloadProgress, watched,
                         [watched, cap](qint64 received, qint64) {
                             if (received > cap)
                                 watched->abort();
                         });
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, watched, [watched] { watched->abort(); });
    if (total > 0)
        deadline.start(total);
    poll.start();
    // Catches a token cancelled before the first poll, without waiting out the interval.
    if (token.isCancelled())
        watched->abort();
    // abort() can finish the reply at once, so its state is read again before waiting. The -1 sets
    // no timeout here; the deadline timer does that.
    if (!watched->isFinished())
        co_await qCoro(watched).waitForFinished(std::chrono::milliseconds(-1));
}

QString transportDescription(const QNetworkReply &reply) {
    const QString host = reply.url().host();
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the connection to %1 was refused.").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the host %1 was not found.").arg(host);
    case QNetworkReply::TimeoutError:
        return QStringLiteral("%1 did not answer in time.").arg(host);
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("the request to %1 was stopped.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 closed the connection before the reply was complete.").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection to %1 failed.").arg(host);
    default:
        return QStringLiteral("the request to %1 failed (network error %2).")
            .arg(host)
            .arg(int(reply.error()));
    }
}

} // namespace lirn

namespace lirn {

// A token already cancelled is passed on at once, a later one at the next poll. Destroying the
// forwarder stops its timer and with it the forwarding.
CancelForwarder::CancelForwarder(CancelToken from, CancelToken to) {
    if (from.isCancelled())
        to.cancel();
    m_timer.setInterval(kCancelPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [from, to] {
        if (from.isCancelled())
            to.cancel();
    });
    m_timer.start();
}

} // namespace lirn
