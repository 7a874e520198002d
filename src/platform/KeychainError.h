#pragma once

#include <QString>

namespace lirn {

/// Why a keychain operation failed.
enum class KeychainError {
    accessDenied, ///< The keyring refused access (locked, or the user said no).
    noBackend,    ///< No Secret Service is running on this session.
    writeFailed,  ///< The secret could not be stored or removed.
    otherError,   ///< Anything else the keyring reported.
};

/// The fixed user-facing text of an error.
QString keychainErrorText(KeychainError error);

} // namespace lirn
