/*
 * Words a transport error as a sentence, with the host as the one detail of the request. Errors
 * without a case of their own share the default, which adds Qt's number: UnknownNetworkError ends
 * in "failed (network error 99).".
 */
#include "platform/network/NetworkFailure.h"

namespace lirn {

QString transportErrorText(QNetworkReply::NetworkError error, const QString &host) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the connection to %1 was refused.").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the host %1 was not found.").arg(host);
    case QNetworkReply::TimeoutError:
        return QStringLiteral("%1 did not answer in time.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 closed the connection before the reply was complete.").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection to %1 failed.").arg(host);
    default:
        return QStringLiteral("the request to %1 failed (network error %2).").arg(host).arg(int(error));
    }
}

} // namespace lirn
