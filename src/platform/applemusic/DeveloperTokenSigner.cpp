/*
 * Builds and signs an ES256 developer token with OpenSSL, and checks whether a text has the shape
 * of such a token. signDeveloperToken validates the ids and lifetime, reads the PEM key, confirms
 * its curve, then signs the encoded header and claims. OpenSSL answers in DER, which rawSignature
 * converts before the three parts are joined with dots. Each failure returns its own
 * DeveloperTokenError, for which developerTokenErrorText has the wording.
 */
#include "platform/applemusic/DeveloperTokenSigner.h"

#include "core/Clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace lirn::applemusic {

namespace {

// These deleters let unique_ptr release the OpenSSL objects on every early return.
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct SignatureFree {
    void operator()(ECDSA_SIG *signature) const { ECDSA_SIG_free(signature); }
};

QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool isIdentifier(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    return pattern.match(text).hasMatch();
}

std::unique_ptr<EVP_PKEY, KeyFree> readKey(const QByteArray &pem) {
    // The BIO reads straight from the bytes of pem without copying them, so pem must stay alive
    // until the key is parsed. The returned key no longer depends on it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    // Null when the text holds no readable private key, which the caller reports as unreadableKey.
    return std::unique_ptr<EVP_PKEY, KeyFree>(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

bool isP256(EVP_PKEY *key) {
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC)
        return false;
    char group[64] = {};
    size_t length = 0;
    if (EVP_PKEY_get_group_name(key, group, sizeof group, &length) != 1)
        return false;
    const QByteArray name(group, qsizetype(length));
    // One curve goes by three names, so each of them is accepted.
    return name == "prime256v1" || name == "P-256" || name == "secp256r1";
}

/// The DER signature of OpenSSL turned into the fixed-width R‖S form of JWS.
std::optional<QByteArray> rawSignature(const QByteArray &der) {
    // d2i_ECDSA_SIG moves the pointer it is given, hence a separate cursor.
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<ECDSA_SIG, SignatureFree> signature(d2i_ECDSA_SIG(nullptr, &cursor, long(der.size())));
    if (!signature)
        return std::nullopt;
    const BIGNUM *r = nullptr;
    const BIGNUM *s = nullptr;
    // r and s still belong to signature and must not be freed here.
    ECDSA_SIG_get0(signature.get(), &r, &s);
    QByteArray raw(64, '\0');
    auto *out = reinterpret_cast<unsigned char *>(raw.data());
    // DER integers vary in length, but each half here must fill 32 bytes. A 31-byte r gets one
    // leading zero, so s still starts at byte 32 of the 64.
    if (BN_bn2binpad(r, out, 32) != 32 || BN_bn2binpad(s, out + 32, 32) != 32)
        return std::nullopt;
    return raw;
}

} // namespace

QString developerTokenErrorText(DeveloperTokenError error) {
    switch (error) {
    case DeveloperTokenError::unreadableKey:
        return QStringLiteral(
            "The key file could not be read. Choose the .p8 file you downloaded for your MusicKit key.");
    case DeveloperTokenError::wrongKeyType:
        return QStringLiteral(
            "The key file does not hold a MusicKit key (an elliptic-curve P-256 private key).");
    case DeveloperTokenError::missingKeyID:
        return QStringLiteral("Enter the key id of your MusicKit key (letters and digits).");
    case DeveloperTokenError::missingTeamID:
        return QStringLiteral("Enter the team id of your developer account (letters and digits).");
    case DeveloperTokenError::badLifetime:
        return QStringLiteral("A developer token may be valid for at most six months.");
    case DeveloperTokenError::signingFailed:
        return QStringLiteral("The developer token could not be signed with this key.");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

Result<QString, DeveloperTokenError> signDeveloperToken(const DeveloperTokenRequest &request) {
    // The trimmed ids are both checked and written into the token, so pasted spaces do no harm.
    const QString keyID = request.keyID.trimmed();
    const QString teamID = request.teamID.trimmed();
    if (!isIdentifier(keyID))
        return DeveloperTokenError::missingKeyID;
    if (!isIdentifier(teamID))
        return DeveloperTokenError::missingTeamID;
    if (request.lifetime.count() <= 0 || request.lifetime > DeveloperTokenRequest::maximumLifetime)
        return DeveloperTokenError::badLifetime;

    const auto key = readKey(request.privateKeyPEM);
    if (!key)
        return DeveloperTokenError::unreadableKey;
    if (!isP256(key.get()))
        return DeveloperTokenError::wrongKeyType;

    // Without a valid issuedAt the current time is used. Times are whole seconds: issued at 1000
    // with a lifetime of 3600, the token expires at 4600.
    const QDateTime issued = request.issuedAt.isValid() ? request.issuedAt : Clock::now();
    const qint64 iat = issued.toSecsSinceEpoch();
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("ES256")},
                             {QStringLiteral("kid"), keyID}};
    const QJsonObject claims{{QStringLiteral("iss"), teamID},
                             {QStringLiteral("iat"), iat},
                             {QStringLiteral("exp"), iat + qint64(request.lifetime.count())}};
    // These exact bytes are signed and also returned as the first two parts. Serialising the JSON
    // again for the result could break the match with the signature.
    const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                                    base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));

    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return DeveloperTokenError::signingFailed;
    const auto *input = reinterpret_cast<const unsigned char *>(signingInput.constData());
    size_t length = 0;
    // The call without a buffer only asks for the largest possible length; the second call signs
    // and sets the length really used.
    if (EVP_DigestSign(context.get(), nullptr, &length, input, size_t(signingInput.size())) != 1)
        return DeveloperTokenError::signingFailed;
    QByteArray der(qsizetype(length), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(der.data()), &length, input,
                       size_t(signingInput.size())) != 1)
        return DeveloperTokenError::signingFailed;
    // A DER signature may be shorter than that maximum, so the unused tail is cut off before
    // parsing.
    der.resize(qsizetype(length));
    const auto raw = rawSignature(der);
    if (!raw)
        return DeveloperTokenError::signingFailed;
    return QString::fromLatin1(signingInput + '.' + base64Url(*raw));
}

// Looks at the form only: a true result says nothing about the signature or the expiry time.
bool looksLikeJsonWebToken(const QString &token) {
    const QStringList parts = token.trimmed().split(QLatin1Char('.'));
    // split keeps empty parts, so "a.b." has three and is turned away by its empty last one.
    if (parts.size() != 3 || parts[2].isEmpty())
        return false;
    static const QRegularExpression base64UrlText(QStringLiteral("^[A-Za-z0-9_-]+$"));
    for (const QString &part : parts)
        if (!base64UrlText.match(part).hasMatch())
            return false;
    // Only the header and claims must decode to JSON objects. The third part is a binary
    // signature, so its alphabet is all that is checked.
    for (int i = 0; i < 2; ++i) {
        const auto decoded = QByteArray::fromBase64Encoding(
            parts[i].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !QJsonDocument::fromJson(*decoded).isObject())
            return false;
    }
    return true;
}

} // namespace lirn::applemusic
