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
    auto readTask = Keychain::readPassword(svc, acct);
    auto read = co_await readTask;
    co_return read;
}

QCoro::Task<Result<QString, KeychainError>> APIKeyStore::loadAPIKey(QString account) {
    const QString acct = account;
    auto currentTask = Keychain::readPassword(currentService(), acct);
    auto current = co_await currentTask;
    if (!current)
        co_return current.error();
    if (current.value() && !current.value()->isEmpty())
        co_return *current.value();

    const QStringList earlier = earlierServices();
    for (int i = 0; i < earlier.size(); ++i) {
        auto olderTask = Keychain::readPassword(earlier.at(i), acct);
        auto older = co_await olderTask;
        // An unreadable older item is treated as absent: the current service is what counts.
        if (!older || !older.value() || older.value()->isEmpty())
            continue;
        const QString key = *older.value();
        auto copiedTask = Keychain::writePassword(currentService(), acct, key);
        auto copied = co_await copiedTask;
        if (!copied)
            co_return copied.error();
        // Only once the copy is stored are the older items removed; a failure there leaves a
        // duplicate, never a lost key.
        for (const QString &service : earlier) {
            auto removedTask = Keychain::deletePassword(service, acct);
            auto removed = co_await removedTask;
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
        auto clearedTask = deleteAPIKey(acct);
        auto cleared = co_await clearedTask;
        co_return cleared;
    }
    // Written in place: the item is replaced, never deleted first, so a failed write keeps
    // the key that was there.
    auto writtenTask = Keychain::writePassword(currentService(), acct, value);
    auto written = co_await writtenTask;
    co_return written;
}

QCoro::Task<Result<void, KeychainError>> APIKeyStore::deleteAPIKey(QString account) {
    const QString acct = account;
    QStringList services = earlierServices();
    services.prepend(currentService());
    for (const QString &service : services) {
        auto removedTask = Keychain::deletePassword(service, acct);
        auto removed = co_await removedTask;
        if (!removed)
            co_return removed.error();
    }
    co_return Result<void, KeychainError>();
}

QCoro::Task<Result<void, KeychainError>> APIKeyStore::deleteAllAPIKeys() {
    std::optional<KeychainError> firstError;
    QStringList services = earlierServices();
    services.prepend(currentService());
    // Every item of the three services goes, also accounts that no provider uses (a key left
    // by another version, say); the services are searched, not only the known accounts.
    for (const QString &service : services) {
        auto sweptTask = Keychain::deleteAllPasswords(service);
        auto swept = co_await sweptTask;
        if (!swept && !firstError)
            firstError = swept.error();
    }
    // The known accounts once more by name, for a keyring the search does not reach.
    for (AIProviderKind kind : allAIProviderKinds()) {
        const QString account = aiProviderKeychainAccount(kind);
        auto removedTask = deleteAPIKey(account);
        auto removed = co_await removedTask;
        if (!removed && !firstError)
            firstError = removed.error();
    }
    if (firstError)
        co_return *firstError;
    co_return Result<void, KeychainError>();
}

} // namespace lirn
