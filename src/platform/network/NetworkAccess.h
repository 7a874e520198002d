#pragma once

#include "core/CancelToken.h"
#include "platform/network/NetworkAnswer.h"
#include "platform/network/NetworkLimits.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QNetworkReply;

namespace lirn {

class SharedNetwork;

/// The one way the application sends a request to an outside service. Every exchange carries
/// its limits (a size cap enforced while reading, an overall deadline, the redirects it may
/// follow); nothing is kept between launches (no disk cache, no stored cookies, no HSTS list).
///
/// Each client holds one on the application's one SharedNetwork: when it goes, every exchange it
/// still has running is aborted and its caller resumed at once with NetworkFailure::cancelled;
/// other clients' exchanges go on. Main thread.
class NetworkAccess : public QObject {
    Q_OBJECT
public:
    /// Sends through the given network; when that goes, whatever is still running ends as
    /// cancelled and nothing more is sent.
    explicit NetworkAccess(SharedNetwork &network, QObject *parent = nullptr);
    /// Sends through SharedNetwork::application(), looked up at each request, for a client that
    /// may outlive the network it was made beside (a cache with one shared instance).
    static std::unique_ptr<NetworkAccess> onApplicationNetwork(QObject *parent = nullptr);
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
    explicit NetworkAccess(std::function<SharedNetwork *()> network, QObject *parent);

    std::function<SharedNetwork *()> m_network;
    /// The replies of this client's exchanges still running.
    QList<QPointer<QNetworkReply>> m_running;
    bool m_closing = false;
};

} // namespace lirn
