#pragma once

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

namespace lirn::test {

/// Lets the pages it watches load from a server presenting one certificate, named by its SHA-256
/// fingerprint, that no authority signed (a loopback fake's, made for the run); every other
/// certificate error is refused, as the engine would refuse it. For tests and benchmarks only:
/// the app itself never overrides a certificate. Header only, so the support library needs no
/// web engine.
class PinnedCertificateTrust : public QObject {
public:
    explicit PinnedCertificateTrust(QByteArray fingerprint, QObject *parent = nullptr)
        : QObject(parent), m_fingerprint(std::move(fingerprint)) {}

    /// Decides the page's certificate errors from now on.
    void watch(QWebEnginePage *page) {
        connect(page, &QWebEnginePage::certificateError, this,
                [this](QWebEngineCertificateError error) { decide(error); });
    }
    /// The certificate errors accepted and refused so far.
    int acceptedCount() const { return m_accepted; }
    int refusedCount() const { return m_refused; }

private:
    void decide(QWebEngineCertificateError &error) {
        // The server's own certificate comes first in the chain; only that one is vouched for.
        const QList<QSslCertificate> chain = error.certificateChain();
        const bool pinned = !m_fingerprint.isEmpty() && !chain.isEmpty() &&
                            chain.first().digest(QCryptographicHash::Sha256) == m_fingerprint;
        if (pinned && error.isOverridable()) {
            ++m_accepted;
            error.acceptCertificate();
        } else {
            ++m_refused;
            error.rejectCertificate();
        }
    }

    QByteArray m_fingerprint;
    int m_accepted = 0;
    int m_refused = 0;
};

} // namespace lirn::test
