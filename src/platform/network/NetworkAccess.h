#pragma once

#include "core/CancelToken.h"
#include "platform/network/NetworkAnswer.h"
#include "platform/network/NetworkLimits.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QObject>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace lirn {

/// The one way the application sends a request to an outside service. Every exchange carries
/// its limits (a size cap enforced while reading, an overall deadline, the redirects it may
/// follow); nothing is kept between launches (no disk cache, no stored cookies, no HSTS list).
///
/// Each client owns one (or is handed one): when it goes, every exchange still running is
/// aborted and its caller resumed at once with NetworkFailure::cancelled. Main thread.
class NetworkAccess : public QObject {
    Q_OBJECT
public:
    explicit NetworkAccess(QObject *parent = nullptr);
    ~NetworkAccess() override;

    /// Sends one request ("GET", "HEAD", "POST" or any other method) under the limits. The
    /// redirect rule of the limits replaces whatever the request says.
    QCoro::Task<NetworkResult> send(QNetworkRequest request, QByteArray method, QByteArray body,
                                    NetworkLimits limits, CancelToken cancel = {});
    /// A GET without a body.
    QCoro::Task<NetworkResult> get(QNetworkRequest request, NetworkLimits limits, CancelToken cancel = {});
    /// The same for callers without coroutines: done runs once, on this thread, and not at all
    /// once context is gone.
    void fetch(QNetworkRequest request, NetworkLimits limits, QObject *context,
               std::function<void(NetworkResult)> done);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    bool m_closing = false;
};

} // namespace lirn
