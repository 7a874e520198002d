#include "platform/network/SharedNetwork.h"

#include "platform/network/NetworkTeardown.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>

namespace lirn {

namespace {

QPointer<SharedNetwork> &applicationNetwork() {
    static QPointer<SharedNetwork> network;
    return network;
}

} // namespace

SharedNetwork::SharedNetwork(QObject *parent)
    : QObject(parent), m_manager(std::make_unique<QNetworkAccessManager>()) {
    m_manager->setCookieJar(nullptr);
    m_manager->setCache(nullptr);
    m_manager->setStrictTransportSecurityEnabled(false);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

SharedNetwork::~SharedNetwork() {
    // Every coroutine still waiting wakes up now and, seeing closing(), ends as cancelled.
    m_closing = true;
    closeNetworkAccess(m_manager);
}

SharedNetwork &SharedNetwork::application() {
    QPointer<SharedNetwork> &network = applicationNetwork();
    // Owned by the application object so it goes before the event loop's end.
    if (!network)
        network = new SharedNetwork(QCoreApplication::instance());
    return *network;
}

void SharedNetwork::setApplication(SharedNetwork &network) {
    applicationNetwork() = &network;
}

} // namespace lirn
