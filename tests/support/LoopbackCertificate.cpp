/*
 * Builds a P-256 key and a self-signed certificate with OpenSSL in memory, then hands both to Qt
 * as PEM text. The constructor does all the work in one pass; any failing step returns early and
 * leaves both members null, which is how isValid() learns of it. serverConfiguration() then only
 * combines the two finished members.
 */
#include "support/LoopbackCertificate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace lirn::test {

namespace {

// The function to call is part of the type, so a smart pointer built on this stores no deleter.
// unique_ptr skips it for null, so a failed allocation needs no special case.
template <auto Free> struct Freer {
    template <typename T> void operator()(T *pointer) const { Free(pointer); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509_free>>;
using Memory = std::unique_ptr<BIO, Freer<BIO_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION_free>>;

// Yields an empty array when the BIO can't be made or the writer returns anything but 1.
QByteArray pemOf(const std::function<int(BIO *)> &write) {
    const Memory bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's own buffer, which goes away with bio on return, so the bytes are
    // copied here.
    return QByteArray(data, int(size));
}

// The host name checks of TLS clients read the subject's alternative names, not its common name.
bool addExtension(X509 *certificate, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so the extension is still freed here; -1 appends it after those
    // already there.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

} // namespace

LoopbackCertificate::LoopbackCertificate() {
    const Key key(EVP_EC_gen("P-256"));
    const Certificate certificate(X509_new());
    if (!key || !certificate)
        return;
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return;
    serial[0] &= 0x7f; // a positive serial number
    // The bytes are read big-endian, so serial[0] is the most significant one and clearing its top
    // bit (0xff becomes 0x7f) settles the sign.
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    const bool serialSet = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    const auto host = reinterpret_cast<const unsigned char *>("127.0.0.1");
    // The order matters: the issuer is a copy of the name, so the CN must be in it first, and the
    // signature covers all other fields, so it comes last. Version 2 is X.509 v3, the one that
    // allows extensions. Validity runs from an hour ago to 7 * 24 * 3600 = 604800 seconds ahead.
    const bool made = serialSet && X509_set_version(certificate.get(), 2) == 1 &&
                      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) &&
                      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600) &&
                      X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, host, -1, -1, 0) == 1 &&
                      X509_set_issuer_name(certificate.get(), name) == 1 &&
                      X509_set_pubkey(certificate.get(), key.get()) == 1 &&
                      addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1") &&
                      addExtension(certificate.get(), NID_ext_key_usage, "serverAuth") &&
                      X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    if (!made)
        return;
    m_certificate =
        QSslCertificate(pemOf([&](BIO *bio) { return PEM_write_bio_X509(bio, certificate.get()); }));
    m_key =
        QSslKey(pemOf([&](BIO *bio) {
                    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
                }),
                QSsl::Ec);
}

QSslConfiguration LoopbackCertificate::serverConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(m_key);
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace lirn::test
