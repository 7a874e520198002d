#pragma once

#include "core/Result.h"
#include "platform/KeychainError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace lirn {

/// Generic passwords in the desktop keyring (Secret Service), addressed by service and account.
/// Every failure comes back as a KeychainError; nothing is ever written anywhere in clear text.
/// The coroutines must run on a thread with an event loop (the main thread).
class Keychain {
public:
    /// The stored password, or nothing when the entry does not exist or does not hold valid
    /// UTF-8 (a damaged entry is skipped, never decoded into replacement characters).
    static QCoro::Task<Result<std::optional<QString>, KeychainError>> readPassword(QString service,
                                                                                   QString account);
    /// Stores (or replaces) the password.
    static QCoro::Task<Result<void, KeychainError>> writePassword(QString service, QString account,
                                                                  QString password);
    /// Removes the entry; removing an entry that does not exist succeeds.
    static QCoro::Task<Result<void, KeychainError>> deletePassword(QString service, QString account);
    /// Removes every entry of the service, whatever its account (also accounts nobody here
    /// knows of), through the Secret Service.
    static QCoro::Task<Result<void, KeychainError>> deleteAllPasswords(QString service);
};

} // namespace lirn
