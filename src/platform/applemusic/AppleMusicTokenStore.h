#pragma once

#include "core/Result.h"
#include "platform/KeychainError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace lirn::applemusic {

/// The two Apple Music tokens, kept only in the keychain (service "lirn.applemusic", accounts
/// "developer_token" and "music_user_token") and in memory once loaded. Never logged.
class AppleMusicTokenStore : public QObject {
    Q_OBJECT
public:
    static QString keychainService();
    static QString developerTokenAccount();
    static QString musicUserTokenAccount();

    /// service names the keychain service (tests may use their own).
    explicit AppleMusicTokenStore(QObject *parent = nullptr);
    AppleMusicTokenStore(QString service, QObject *parent);

    /// Reads both tokens from the keychain. On failure the tokens in memory are cleared and
    /// lastError() tells why.
    QCoro::Task<Result<void, KeychainError>> load();
    bool isLoaded() const { return m_loaded; }
    /// The error of the last load or write; absent after a successful one.
    std::optional<KeychainError> lastError() const { return m_lastError; }

    /// The tokens in memory (empty when absent or not loaded).
    QString developerToken() const { return m_developerToken; }
    QString musicUserToken() const { return m_musicUserToken; }
    bool hasDeveloperToken() const { return !m_developerToken.isEmpty(); }
    bool hasMusicUserToken() const { return !m_musicUserToken.isEmpty(); }

    /// Stores a token (trimmed); an empty token deletes the entry.
    QCoro::Task<Result<void, KeychainError>> setDeveloperToken(QString token);
    QCoro::Task<Result<void, KeychainError>> setMusicUserToken(QString token);
    /// Deletes both entries (log-out).
    QCoro::Task<Result<void, KeychainError>> clear();

signals:
    /// A token in memory changed (load, set or clear).
    void tokensChanged();

private:
    QCoro::Task<Result<void, KeychainError>> store(QString account, QString token, QString *slot);

    QString m_service;
    QString m_developerToken;
    QString m_musicUserToken;
    bool m_loaded = false;
    std::optional<KeychainError> m_lastError;
};

} // namespace lirn::applemusic
