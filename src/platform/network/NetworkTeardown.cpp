#include "platform/network/NetworkTeardown.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace lirn {

void endReplies(const QList<QPointer<QNetworkReply>> &replies) {
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply)
            reply->abort();
    }
    // A reply may report its end with a queued call of its own, which then queues the wake-up
    // of its waiter: two rounds deliver both.
    for (int round = 0; round < 2; ++round) {
        for (const QPointer<QNetworkReply> &reply : replies) {
            if (reply)
                QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
        }
    }
}

void closeNetworkAccess(std::unique_ptr<QNetworkAccessManager> &network) {
    if (!network)
        return;
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply *reply : network->findChildren<QNetworkReply *>())
        replies.append(reply);
    endReplies(replies);
    network.release()->deleteLater();
}

} // namespace lirn
