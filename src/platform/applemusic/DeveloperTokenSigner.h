#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>

namespace lirn::applemusic {

/// Why a developer token could not be signed; each has a text for the sign-in dialog.
enum class DeveloperTokenError {
    unreadableKey,
    wrongKeyType,
    missingKeyID,
    missingTeamID,
    badLifetime,
    signingFailed
};

/// The user-facing text of an error (never contains key material).
QString developerTokenErrorText(DeveloperTokenError error);

/// What a developer token is signed from: the user's own MusicKit private key (the ".p8" file,
/// a PEM-encoded P-256 key), its key id and the team id of the developer account.
struct DeveloperTokenRequest {
    QByteArray privateKeyPEM;
    QString keyID;
    QString teamID;
    QDateTime issuedAt;
    std::chrono::seconds lifetime = defaultLifetime;

    /// 180 days: the service refuses tokens that live longer than about six months.
    static constexpr std::chrono::seconds defaultLifetime{180LL * 24 * 3600};
    /// The longest lifetime the service accepts (15,777,000 s).
    static constexpr std::chrono::seconds maximumLifetime{15777000};
};

/// Signs an ES256 JSON web token ({"alg":"ES256","kid":…} / {"iss":…,"iat":…,"exp":…}) with
/// the raw 64-byte R‖S signature the JWS form needs (not OpenSSL's DER form).
Result<QString, DeveloperTokenError> signDeveloperToken(const DeveloperTokenRequest &request);

/// True when a text has the shape of a JSON web token (three base64url parts, the first two
/// decoding to JSON objects); pasted tokens are checked with it before they are stored.
bool looksLikeJsonWebToken(const QString &token);

} // namespace lirn::applemusic
