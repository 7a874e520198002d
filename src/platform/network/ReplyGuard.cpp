/*
 * Watches one reply through its signals and ends it when a limit is broken. The size, redirect,
 * deadline and token checks all lead to refuse(), which keeps the first reason and aborts.
 * finish(), called once the reply has ended, returns that reason or builds the answer from the
 * body drain() collected.
 */
#include "platform/network/ReplyGuard.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace lirn {

namespace {

constexpr int cancelPollMs = 100;
constexpr qint64 smallestReadBuffer = 16 * 1024;
constexpr qint64 largestReadBuffer = 256 * 1024;

// Ports are compared as written, with -1 for none: http to https on one host passes when neither
// names a port, but a written 443 against none is refused.
bool isAllowedHop(const QUrl &from, const QUrl &to) {
    if (!to.isValid() || !to.userInfo().isEmpty() ||
        to.host().compare(from.host(), Qt::CaseInsensitive) != 0 || to.port(-1) != from.port(-1))
        return false;
    const QString scheme = to.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && from.scheme().compare(u"http", Qt::CaseInsensitive) == 0;
}

} // namespace

qint64 ReplyGuard::readBufferFor(qint64 maxBytes) {
    // A cap of 64 KiB gives 65537 bytes; a cap of 1 MiB is held to 256 KiB and a cap of 0 raised
    // to 16 KiB.
    return std::clamp(maxBytes + 1, smallestReadBuffer, largestReadBuffer);
}

ReplyGuard::ReplyGuard(QNetworkReply *reply, const NetworkLimits &limits, CancelToken cancel)
    : QObject(reply), m_reply(reply), m_limits(limits), m_cancel(cancel), m_lastHop(reply->url()) {
    reply->setReadBufferSize(readBufferFor(limits.maxBytes));
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > m_limits.maxBytes)
            refuse(NetworkFailure::tooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::drain);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > m_limits.maxBytes)
            refuse(NetworkFailure::tooLarge);
    });
    connect(reply, &QNetworkReply::redirected, this, &ReplyGuard::checkRedirect);

    m_deadline.setSingleShot(true);
    // A coarse timer may fire a little early; a deadline is a promise not to end before it.
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this] { refuse(NetworkFailure::timedOut); });
    if (limits.deadline.count() > 0)
        m_deadline.start(limits.deadline);
    m_cancelPoll.setInterval(cancelPollMs);
    connect(&m_cancelPoll, &QTimer::timeout, this, [this] {
        if (m_cancel.isCancelled())
            refuse(NetworkFailure::cancelled);
    });
    m_cancelPoll.start();
    // A token that is already set ends the reply now, not at the first poll 100 ms later.
    if (m_cancel.isCancelled())
        refuse(NetworkFailure::cancelled);
}

void ReplyGuard::refuse(NetworkFailure reason) {
    if (m_refusal)
        return;
    // Recorded before abort(), which can emit the reply's signals at once and lead back here; the
    // first reason must stand.
    m_refusal = reason;
    m_deadline.stop();
    m_cancelPoll.stop();
    m_body.clear();
    if (m_reply->isRunning())
        m_reply->abort();
}

// With a cap of 10 and 8 bytes held, up to 3 are read: two fill the cap, a third refuses the
// reply.
void ReplyGuard::drain() {
    if (m_refusal)
        return;
    const qint64 room = m_limits.maxBytes - m_body.size();
    // One byte more than fits tells a body past the cap from one that fills it exactly.
    m_body += m_reply->read(std::max<qint64>(0, room) + 1);
    if (m_body.size() > m_limits.maxBytes)
        refuse(NetworkFailure::tooLarge);
}

void ReplyGuard::checkRedirect(const QUrl &target) {
    // The reply already names the target by now: each hop is checked against the one before.
    const QUrl next = m_lastHop.resolved(target);
    if (m_limits.redirects == RedirectRule::sameHost && isAllowedHop(m_lastHop, next)) {
        m_lastHop = next;
        emit m_reply->redirectAllowed();
    } else {
        refuse(NetworkFailure::redirectRefused);
    }
}

NetworkResult ReplyGuard::finish() {
    // Takes in what arrived since the last readyRead. It can still refuse the body as too large,
    // so it comes before the check of m_refusal.
    drain();
    m_deadline.stop();
    m_cancelPoll.stop();
    // Must precede the error check: an abort by refuse() leaves OperationCanceledError, which
    // would be reported as timedOut below.
    if (m_refusal)
        return *m_refusal;
    const QNetworkReply::NetworkError error = m_reply->error();
    // A transfer time-out aborts the reply on its own; nothing else here cancels it.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return NetworkFailure::timedOut;
    NetworkAnswer answer;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        answer.status = status.toInt();
    answer.error = error;
    answer.headers = m_reply->rawHeaderPairs();
    // Moved out, so the body can be had from finish() only once.
    answer.body = std::move(m_body);
    answer.url = m_reply->url();
    return answer;
}

} // namespace lirn
