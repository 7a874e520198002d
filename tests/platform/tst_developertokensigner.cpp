/*
 * Checks token signing from outside, using keys made at run time. A fresh P-256 key is turned into
 * PEM text and given to the signer, and the token that comes back is taken apart and verified with
 * OpenSSL directly, so the signer is not used to confirm its own work. The same key also serves
 * the table of refused inputs, where it stands for the part of the request that is in order. The
 * check of a token's outer shape needs no key at all.
 */
#include "platform/applemusic/DeveloperTokenSigner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

using namespace lirn::applemusic;

namespace {

// Returns the private key as unencrypted PEM text: no cipher and no passphrase are passed. The key
// stays the caller's to free.
QByteArray pemOf(EVP_PKEY *key) {
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); // PKCS#8, like a .p8 file
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own buffer, so the bytes must be copied before BIO_free
    // releases it.
    QByteArray pem(data, length);
    BIO_free(bio);
    return pem;
}

// Decodes one dot-separated part of a token. Text that is not a JSON object gives an empty object,
// so a malformed part shows up as a failed comparison in the caller.
QJsonObject part(const QString &text) {
    return QJsonDocument::fromJson(QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}

/// Verifies a JWS R‖S signature with the key's public half, as the service would.
bool verifies(EVP_PKEY *key, const QString &token) {
    // The signature covers the header and payload together with the dot between them, so the cut
    // is made at the last dot and not the first.
    const int cut = int(token.lastIndexOf(QLatin1Char('.')));
    const QByteArray input = token.left(cut).toLatin1();
    const QByteArray raw =
        QByteArray::fromBase64(token.mid(cut + 1).toLatin1(), QByteArray::Base64UrlEncoding);
    // R and S of a P-256 signature take 32 bytes each. The size is checked first because the code
    // below reads two halves at fixed offsets.
    if (raw.size() != 64)
        return false;
    ECDSA_SIG *signature = ECDSA_SIG_new();
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    // The signature object takes ownership of both numbers, so ECDSA_SIG_free releases them too
    // and they must not be freed separately.
    ECDSA_SIG_set0(signature, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    unsigned char *der = nullptr;
    // OpenSSL verifies ECDSA signatures in DER form, so the raw pair is encoded again. With a null
    // pointer passed in, the call allocates the buffer, which is why OPENSSL_free is needed below.
    const int derLength = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key);
    const int ok =
        EVP_DigestVerify(context, der, size_t(derLength),
                         reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
    EVP_MD_CTX_free(context);
    OPENSSL_free(der);
    // A mismatch gives 0 and other failures may give a negative number, which would count as true
    // if it were used as a bool.
    return ok == 1;
}

} // namespace

class DeveloperTokenSignerTest : public QObject {
    Q_OBJECT
    EVP_PKEY *m_key = nullptr;

private slots:
    void initTestCase() {
        m_key = EVP_EC_gen("P-256");
        QVERIFY(m_key);
    }
    void cleanupTestCase() { EVP_PKEY_free(m_key); }

    void signsAVerifiableToken() {
        DeveloperTokenRequest request;
        request.privateKeyPEM = pemOf(m_key);
        request.keyID = QStringLiteral("ABC123DEFG");
        // The spaces around the team are deliberate: the iss claim below must come out without
        // them.
        request.teamID = QStringLiteral(" TEAM456XYZ ");
        request.issuedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        const auto token = signDeveloperToken(request);
        QVERIFY(token.ok());
        const QStringList parts = token->split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 3);
        // The whole header is compared, so an additional field would fail the test as surely as a
        // wrong one.
        QCOMPARE(part(parts[0]), (QJsonObject{{"alg", "ES256"}, {"kid", "ABC123DEFG"}}));
        const QJsonObject claims = part(parts[1]);
        QCOMPARE(claims.value("iss").toString(), QStringLiteral("TEAM456XYZ"));
        QCOMPARE(claims.value("iat").toInteger(), 1700000000);
        // The request sets no lifetime, so this measures the default one, which has to stay
        // strictly below the maximum.
        const qint64 lifetime = claims.value("exp").toInteger() - claims.value("iat").toInteger();
        QVERIFY(lifetime > 0 && lifetime < DeveloperTokenRequest::maximumLifetime.count());
        QVERIFY(verifies(m_key, *token));
        QVERIFY(looksLikeJsonWebToken(*token));
    }

    void refusesBadInput_data() {
        QTest::addColumn<QByteArray>("pem");
        QTest::addColumn<QString>("keyID");
        QTest::addColumn<QString>("teamID");
        QTest::addColumn<qint64>("lifetime");
        QTest::addColumn<DeveloperTokenError>("error");
        // Qt Test runs initTestCase before it asks for data rows, so the shared key already exists
        // here.
        const QByteArray good = pemOf(m_key);
        // RSA and P-384 keys are well-formed PEM, unlike "hello", so they get past reading and
        // must be refused for their type instead.
        EVP_PKEY *rsa = EVP_RSA_gen(2048);
        const QByteArray rsaPem = pemOf(rsa);
        EVP_PKEY_free(rsa);
        EVP_PKEY *p384 = EVP_EC_gen("P-384");
        const QByteArray p384Pem = pemOf(p384);
        EVP_PKEY_free(p384);
        const qint64 fine = DeveloperTokenRequest::defaultLifetime.count();
        QTest::newRow("not a key") << QByteArray("hello") << "K1"
                                   << "T1" << fine << DeveloperTokenError::unreadableKey;
        QTest::newRow("rsa key") << rsaPem << "K1"
                                 << "T1" << fine << DeveloperTokenError::wrongKeyType;
        QTest::newRow("other curve") << p384Pem << "K1"
                                     << "T1" << fine << DeveloperTokenError::wrongKeyType;
        QTest::newRow("no key id") << good << ""
                                   << "T1" << fine << DeveloperTokenError::missingKeyID;
        // A key ID that is present but holds a quote reports the same error as an empty one.
        QTest::newRow("key id with quote") << good << "K\"1"
                                           << "T1" << fine << DeveloperTokenError::missingKeyID;
        QTest::newRow("no team id") << good << "K1"
                                    << "  " << fine << DeveloperTokenError::missingTeamID;
        // 210 days are 210 * 24 * 3600 = 18,144,000 seconds. All other fields of the row are in
        // order, so only the lifetime can be the cause.
        QTest::newRow("seven months") << good << "K1"
                                      << "T1" << qint64(210 * 24 * 3600) << DeveloperTokenError::badLifetime;
    }
    void refusesBadInput() {
        QFETCH(QByteArray, pem);
        QFETCH(QString, keyID);
        QFETCH(QString, teamID);
        QFETCH(qint64, lifetime);
        QFETCH(DeveloperTokenError, error);
        // The empty braces leave the issue time default-constructed; the rows do not set one.
        DeveloperTokenRequest request{pem, keyID, teamID, {}, std::chrono::seconds(lifetime)};
        const auto token = signDeveloperToken(request);
        QVERIFY(!token.ok());
        QCOMPARE(token.error(), error);
        QVERIFY(!developerTokenErrorText(error).isEmpty());
    }

    void recognisesTokenShape_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("three parts") << "eyJhbGciOiJFUzI1NiJ9.eyJpc3MiOiJUIn0.c2ln" << true;
        QTest::newRow("two parts") << "eyJhbGciOiJFUzI1NiJ9.eyJpc3MiOiJUIn0" << false;
        // This row has the right number of parts, so counting dots is not enough to pass it.
        QTest::newRow("not json") << "aGVsbG8.aGVsbG8.c2ln" << false;
        QTest::newRow("spaces inside") << "eyJhbGciOiJFUzI1NiJ9.eyJpc3Mi OiJUIn0.c2ln" << false;
        QTest::newRow("empty") << "" << false;
    }
    void recognisesTokenShape() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(looksLikeJsonWebToken(text), expected);
    }
};

QTEST_GUILESS_MAIN(DeveloperTokenSignerTest)
#include "tst_developertokensigner.moc"
