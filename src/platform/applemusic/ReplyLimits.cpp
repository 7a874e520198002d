/*
 * Watches one running reply through a timer and two reply signals, which all end in refuse(). The
 * first reason is stored and the reply aborted, so the awaiting code can tell a limit from a
 * network failure through refusal().
 */
#include "platform/applemusic/ReplyLimits.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace lirn::applemusic {

ReplyLimits::ReplyLimits(QNetworkReply *reply, std::chrono::milliseconds deadline, qint64 maxBytes)
    : m_reply(reply), m_maxBytes(maxBytes) {
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, &m_deadline,
                     [this] { refuse(AppleMusicError::timedOut); });
    m_deadline.start(deadline);
    m_headers = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
        // A stated length past the cap stops the reply before its body is read; without the
        // header, the progress signal alone enforces the cap.
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    m_progress = QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                                  [this](qint64 received, qint64) { checkSize(received); });
}

ReplyLimits::~ReplyLimits() {
    // The lambdas above point at this object, which lives in a coroutine frame.
    QObject::disconnect(m_headers);
    QObject::disconnect(m_progress);
}

void ReplyLimits::refuse(AppleMusicError reason) {
    if (m_refusal)
        return;
    // Recorded before abort(), which emits finished() synchronously, so whoever reacts to that
    // signal already finds the reason.
    m_refusal = reason;
    m_deadline.stop();
    if (m_reply->isRunning())
        m_reply->abort();
}

void ReplyLimits::checkSize(qint64 bytes) {
    if (bytes > m_maxBytes)
        refuse(AppleMusicError::tooLarge);
}

} // namespace lirn::applemusic
