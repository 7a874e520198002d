/*
 * Turns an error code into the fixed English sentence shown to the user. The text depends on the
 * code alone, so no address, token or server message can slip into it. Each enumerator has its own
 * case that returns directly, and a last line after the switch covers values outside the
 * enumeration.
 */
#include "platform/applemusic/AppleMusicError.h"

namespace lirn::applemusic {

QString appleMusicErrorText(AppleMusicError error) {
    // There is no default case on purpose of coverage: compilers that check switches over
    // enumerations can then warn when a new enumerator has no text.
    switch (error) {
    case AppleMusicError::notAuthorized:
        return QStringLiteral("Connect Apple Music first.");
    case AppleMusicError::developerTokenRejected:
        return QStringLiteral("Apple Music rejected the developer token. Enter a valid developer token in "
                              "the Apple Music sign-in.");
    // Kept apart from forbidden below, because here signing in again can help, while a refused
    // catalog request offers the user no such step.
    case AppleMusicError::userTokenRejected:
        return QStringLiteral("Apple Music rejected your sign-in. Sign in to Apple Music again.");
    case AppleMusicError::forbidden:
        return QStringLiteral("Apple Music refused the request.");
    case AppleMusicError::notFound:
        return QStringLiteral("Apple Music could not find that item.");
    case AppleMusicError::rateLimited:
        return QStringLiteral("Apple Music is receiving too many requests. Try again in a moment.");
    case AppleMusicError::requestRejected:
        return QStringLiteral("Apple Music could not handle the request.");
    case AppleMusicError::serverError:
        return QStringLiteral("Apple Music is not available right now. Try again later.");
    case AppleMusicError::network:
        return QStringLiteral("Could not reach Apple Music. Check your connection.");
    // Differs from network above: there no HTTP answer came at all, here the exchange was not
    // finished by its deadline.
    case AppleMusicError::timedOut:
        return QStringLiteral("Apple Music did not answer in time. Try again later.");
    case AppleMusicError::decoding:
        return QStringLiteral("Apple Music sent a reply that could not be read.");
    case AppleMusicError::invalidAddress:
        return QStringLiteral("The address is not an Apple Music web API address.");
    case AppleMusicError::repeatedPage:
        return QStringLiteral("Apple Music sent the same page twice.");
    case AppleMusicError::tooManyPages:
        return QStringLiteral("Apple Music kept sending more pages than a list can hold.");
    case AppleMusicError::insecureLink:
        return QStringLiteral("The link is not a secure address.");
    case AppleMusicError::tooLarge:
        return QStringLiteral("The download is too large.");
    case AppleMusicError::noPreview:
        return QStringLiteral("This item has no preview clip.");
    case AppleMusicError::playbackFailed:
        return QStringLiteral("The preview clip could not be played.");
    case AppleMusicError::endOfQueue:
        return QStringLiteral("There is no other track in the queue.");
    case AppleMusicError::emptyQueue:
        return QStringLiteral("Nothing is queued to play.");
    case AppleMusicError::keychain:
        return QStringLiteral("The Apple Music sign-in could not be read from the keychain.");
    case AppleMusicError::cancelled:
        return QStringLiteral("The request was cancelled.");
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer;
    // without it the function would end without returning a string.
    return QStringLiteral("Apple Music reported an error.");
}

} // namespace lirn::applemusic
