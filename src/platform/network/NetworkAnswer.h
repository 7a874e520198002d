#pragma once

#include "core/Result.h"
#include "platform/network/NetworkFailure.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

#include <optional>

namespace lirn {

/// What came back for one exchange that ended within its limits.
struct NetworkAnswer {
    /// The HTTP status; absent when no HTTP answer arrived.
    std::optional<int> status;
    /// How the reply ended: NoError, an HTTP error code (>= 200) or a transport error (< 200,
    /// for a connection refused or broken off).
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// Where the request went last (after the redirects followed).
    QUrl url;

    /// The first header of that name (compared without case); empty when missing.
    QByteArray header(const QByteArray &name) const;
    /// True when the connection failed or broke off: no answer, or only part of one.
    bool isTransportFailure() const { return !status || (error > 0 && error < 200); }
};

using NetworkResult = Result<NetworkAnswer, NetworkFailure>;

} // namespace lirn
