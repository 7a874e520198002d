#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace lirn::test {

/// A self-signed certificate for 127.0.0.1, made afresh for one run (a new key each time), so a
/// loopback fake can speak TLS without any certificate stored in the tree. Nothing trusts it by
/// itself: whoever talks to the fake decides to, by this certificate alone.
class LoopbackCertificate {
public:
    /// Makes the key and certificate; isValid() says whether that worked.
    LoopbackCertificate();

    bool isValid() const { return !m_certificate.isNull() && !m_key.isNull(); }
    const QSslCertificate &certificate() const { return m_certificate; }
    /// The SHA-256 digest of the certificate's DER form.
    QByteArray fingerprint() const { return m_certificate.digest(QCryptographicHash::Sha256); }
    /// A server configuration presenting this certificate.
    QSslConfiguration serverConfiguration() const;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace lirn::test
