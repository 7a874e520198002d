/*
 * Keeps two tokens in memory in step with their keychain entries. load reads both and replaces the
 * members together, while the setters and clear go through store, which changes the keychain first
 * and the member after. Each coroutine holds a QPointer to the store and checks it after an await,
 * before touching members. tokensChanged tells listeners to read the tokens again.
 */
#include "platform/applemusic/AppleMusicTokenStore.h"

#include "platform/Keychain.h"

#include <QPointer>

namespace lirn::applemusic {

QString AppleMusicTokenStore::keychainService() {
    return QStringLiteral("lirn.applemusic");
}
QString AppleMusicTokenStore::developerTokenAccount() {
    return QStringLiteral("developer_token");
}
QString AppleMusicTokenStore::musicUserTokenAccount() {
    return QStringLiteral("music_user_token");
}

AppleMusicTokenStore::AppleMusicTokenStore(QObject *parent)
    : AppleMusicTokenStore(keychainService(), parent) {}

AppleMusicTokenStore::AppleMusicTokenStore(QString service, QObject *parent)
    : QObject(parent), m_service(std::move(service)) {}

QCoro::Task<Result<void, KeychainError>> AppleMusicTokenStore::load() {
    // The keyring answers later; a store that went meanwhile (its owner ended) is not touched.
    QPointer<AppleMusicTokenStore> self(this);
    // Compared with the result at the end to see whether either token changed.
    const QString before = m_developerToken + u'\n' + m_musicUserToken;
    std::optional<KeychainError> error;
    QString developerToken;
    QString userToken;
    // A local copy lives in the coroutine's frame and stays valid if the store is destroyed during
    // a read.
    const QString service = m_service;
    const auto developer = co_await Keychain::readPassword(service, developerTokenAccount());
    if (!self)
        co_return KeychainError::otherError;
    if (developer) {
        // An entry without a value reads as an empty token, not as an error. The second read is
        // made only when the first succeeded.
        developerToken = developer->value_or(QString()).trimmed();
        const auto user = co_await Keychain::readPassword(service, musicUserTokenAccount());
        if (!self)
            co_return KeychainError::otherError;
        if (user)
            userToken = user->value_or(QString()).trimmed();
        else
            error = user.error();
    } else {
        error = developer.error();
    }
    m_lastError = error;
    // A failed read leaves no half-loaded state behind.
    m_developerToken = error ? QString() : developerToken;
    m_musicUserToken = error ? QString() : userToken;
    // Set after a failed read too: it says that a load has finished, not that tokens are there.
    m_loaded = true;
    // An error is announced even when the tokens stayed the same, so listeners can look at
    // lastError.
    if (before != m_developerToken + u'\n' + m_musicUserToken || m_lastError)
        emit tokensChanged();
    if (m_lastError)
        co_return *m_lastError;
    co_return Result<void, KeychainError>();
}

// account and token are taken by value so they survive the awaits. slot points at a member of this
// store, so it may be used only after the self check.
QCoro::Task<Result<void, KeychainError>> AppleMusicTokenStore::store(QString account, QString token,
                                                                     QString *slot) {
    QPointer<AppleMusicTokenStore> self(this);
    token = token.trimmed();
    const QString service = m_service;
    auto result = token.isEmpty() ? co_await Keychain::deletePassword(service, account)
                                  : co_await Keychain::writePassword(service, account, token);
    if (!self)
        co_return result;
    // On failure the token in memory keeps its old value, matching the keychain entry that was not
    // changed.
    if (!result) {
        m_lastError = result.error();
        co_return result;
    }
    m_lastError.reset();
    if (*slot != token) {
        *slot = token;
        emit tokensChanged();
    }
    co_return result;
}

QCoro::Task<Result<void, KeychainError>> AppleMusicTokenStore::setDeveloperToken(QString token) {
    co_return co_await store(developerTokenAccount(), std::move(token), &m_developerToken);
}

QCoro::Task<Result<void, KeychainError>> AppleMusicTokenStore::setMusicUserToken(QString token) {
    co_return co_await store(musicUserTokenAccount(), std::move(token), &m_musicUserToken);
}

QCoro::Task<Result<void, KeychainError>> AppleMusicTokenStore::clear() {
    QPointer<AppleMusicTokenStore> self(this);
    auto user = co_await store(musicUserTokenAccount(), QString(), &m_musicUserToken);
    if (!self)
        co_return user;
    // The second deletion is tried even when the first failed; the user token's error is then the
    // one returned.
    auto developer = co_await store(developerTokenAccount(), QString(), &m_developerToken);
    if (!user)
        co_return user;
    co_return developer;
}

} // namespace lirn::applemusic
