#include "ai/APIKeyStore.h"

#include "ai/AIProviderKind.h"
#include "platform/Keychain.h"

namespace lirn {

QString APIKeyStore::currentService() {
    return QStringLiteral("fm.lirn.macos.apikeys");
}

QStringList APIKeyStore::earlierServices() {
    return {QStringLiteral("com.dremik.lirn.apikeys"), QStringLiteral("com.personal.pelvo.apikeys")};
}

QCoro::Task<Result<std::optional<QString>, KeychainError>> APIKeyStore::readKeychainItem(QString account,
                                                                                         QString service) {
    const QString acct = account;
    const QString svc = service;
    auto read = co_await Keychain::readPassword(svc, acct);
    co_return read;
}

QCoro::Task<Result<QString, KeychainError>> APIKeyStore::loadAPIKey(QString account) {
    const QString acct = account;
    auto current = co_await Keychain::readPassword(currentService(), acct);
    if (!current)
        co_return current.error();
    if (current.value() && !current.value()->isEmpty())
        co_return *current.value();

    const QStringList earlier = earlierServices();
    for (int i = 0; i < earlier.size(); ++i) {
        auto older = co_await Keychain::readPassword(earlier.at(i), acct);
        // An unreadable older item is treated as absent: the current service is what counts.
        if (!older || !older.value() || older.value()->isEmpty())
            continue;
        const QString key = *older.value();
        auto copied = co_await Keychain::writePassword(currentService(), acct, key);
        if (!copied)
            co_return copied.error();
        // Only once the copy is stored are the older items removed; a failure there leaves a
        // duplicate, never a lost key.
        for (const QString &service : earlier) {
            auto removed = co_await Keychain::deletePassword(service, acct);
            if (!removed)
                co_return removed.error();
        }
        co_return key;
    }
    co_return QString();
}

QCoro::Task<Result<void, KeychainError>> APIKeyStore::saveAPIKey(QString key, QString account) {
    const QString value = key;
    const QString acct = account;
    if (value.isEmpty()) {
        auto cleared = co_await deleteAPIKey(acct);
        co_return cleared;
    }
    // Written in place: the item is replaced, never deleted first, so a failed write keeps
    // the key that was there.
    auto written = co_await Keychain::writePassword(currentService(), acct, value);
    co_return written;
}

QCoro::Task<Result<void, KeychainError>> APIKeyStore::deleteAPIKey(QString account) {
    const QString acct = account;
    QStringList services = earlierServices();
    services.prepend(currentService());
    for (const QString &service : services) {
        auto removed = co_await Keychain::deletePassword(service, acct);
        if (!removed)
            co_return removed.error();
    }
    co_return Result<void, KeychainError>();
}

QCoro::Task<Result<void, KeychainError>> APIKeyStore::deleteAllAPIKeys() {
    std::optional<KeychainError> firstError;
    for (AIProviderKind kind : allAIProviderKinds()) {
        const QString account = aiProviderKeychainAccount(kind);
        auto removed = co_await deleteAPIKey(account);
        if (!removed && !firstError)
            firstError = removed.error();
    }
    if (firstError)
        co_return *firstError;
    co_return Result<void, KeychainError>();
}

} // namespace lirn
