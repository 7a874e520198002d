#pragma once

#include "core/Result.h"
#include "platform/KeychainError.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirn {

/// Provider API keys in the keychain: one generic password per provider account under the
/// service "fm.lirn.macos.apikeys". Keys saved by earlier versions under two older services are
/// moved into the current one when first read. Every keychain failure comes back typed; the
/// key itself never appears in an error. The coroutines run on the main thread.
class APIKeyStore {
public:
    /// "fm.lirn.macos.apikeys".
    static QString currentService();
    /// The older services, in the order they are read: "com.dremik.lirn.apikeys",
    /// "com.personal.pelvo.apikeys".
    static QStringList earlierServices();

    /// One item's text; nothing when there is no item.
    static QCoro::Task<Result<std::optional<QString>, KeychainError>> readKeychainItem(QString account,
                                                                                       QString service);
    /// The account's key, empty when none is stored. An empty item counts as absent. A key
    /// found only under an earlier service is copied into the current one and, once the copy
    /// is stored, deleted from the earlier services, so it cannot come back after a clear.
    static QCoro::Task<Result<QString, KeychainError>> loadAPIKey(QString account);
    /// Stores the (already trimmed) key in place; an empty key clears the account.
    static QCoro::Task<Result<void, KeychainError>> saveAPIKey(QString key, QString account);
    /// Removes the account's key under the current and the earlier services.
    static QCoro::Task<Result<void, KeychainError>> deleteAPIKey(QString account);
    /// Removes every item of the current and the earlier services, whatever its account (the
    /// log-out reset).
    static QCoro::Task<Result<void, KeychainError>> deleteAllAPIKeys();
};

} // namespace lirn
