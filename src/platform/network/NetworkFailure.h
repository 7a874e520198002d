#pragma once

#include <QNetworkReply>
#include <QString>

namespace lirn {

/// Why an exchange gave no answer to use; each client turns it into its own typed error with a
/// fixed text. Transport errors (refused, closed, TLS) are not among these: they come back on
/// the answer, for each client to word in its own terms.
enum class NetworkFailure {
    tooLarge,        ///< the body passed the cap, or said it would
    timedOut,        ///< not over by the deadline, or silent too long
    redirectRefused, ///< a redirect to another host, or from https down to http
    cancelled,       ///< the caller's token was set, or the network access went away
};

/// What a transport error means, naming at most the host (never an address with its query),
/// e.g. "the connection to example.com was refused.".
QString transportErrorText(QNetworkReply::NetworkError error, const QString &host);

} // namespace lirn
