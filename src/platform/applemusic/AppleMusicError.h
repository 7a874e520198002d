#pragma once

#include <QString>

namespace lirn::applemusic {

/// Why an Apple Music operation failed. Texts are fixed and never carry a token or a link.
enum class AppleMusicError {
    notAuthorized,          ///< No developer token or no music user token is stored.
    developerTokenRejected, ///< HTTP 401: the developer token is invalid or expired.
    userTokenRejected,      ///< HTTP 403 on a "/v1/me" request: the music user token is invalid.
    forbidden,              ///< HTTP 403 on a catalog request.
    notFound,               ///< HTTP 404: the resource does not exist.
    rateLimited,            ///< HTTP 429.
    requestRejected,        ///< Another 4xx status.
    serverError,            ///< A 5xx status or any other unexpected status.
    network,                ///< The request did not get an HTTP answer (offline, DNS, TLS).
    timedOut,               ///< The exchange was not over by its deadline.
    decoding,               ///< The reply was not the JSON the API promises.
    invalidAddress,         ///< The address is not on the configured web API host, or not https.
    repeatedPage,           ///< A "next" link pointed back at a page already read.
    tooManyPages,           ///< A listing went on past the most pages one read may take.
    insecureLink,           ///< A preview or artwork link that is neither https nor http to a loopback host.
    tooLarge,               ///< A reply or download exceeded its size cap.
    noPreview,              ///< The item has no preview clip.
    playbackFailed,         ///< The preview clip could not be played.
    endOfQueue,             ///< There is no next (or previous) entry to skip to.
    emptyQueue,             ///< There is no entry at all to play.
    keychain,               ///< The tokens could not be read from the keychain.
    cancelled,              ///< The operation was abandoned.
};

/// The fixed user-facing text of an error.
QString appleMusicErrorText(AppleMusicError error);

} // namespace lirn::applemusic
