/*
 * Maps each KeychainError to its message; the switch has no default, so compilers that warn about
 * unhandled enumerators point here when one is added, while otherError shares the final return.
 */
#include "platform/KeychainError.h"

namespace lirn {

QString keychainErrorText(KeychainError error) {
    switch (error) {
    case KeychainError::accessDenied:
        return QStringLiteral("The keychain refused access. Unlock it and try again.");
    case KeychainError::noBackend:
        return QStringLiteral(
            "No keychain is available. Start a Secret Service (such as GNOME Keyring) and try again.");
    case KeychainError::writeFailed:
        return QStringLiteral("The keychain could not save the change.");
    case KeychainError::otherError:
        break;
    }
    return QStringLiteral("The keychain reported an error.");
}

} // namespace lirn
