#pragma once

#include "ai/AIProviderKind.h"
#include "ai/LLMConfiguration.h"
#include "platform/KeychainError.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>

#include <deque>
#include <optional>

namespace lirn {

class Defaults;

/// The AI provider settings: the chosen provider, a model per provider, the local server's
/// address (user defaults) and the chosen provider's API key (keychain only, through
/// APIKeyStore). Every assignment persists at once; there is no save. Used on the main thread.
///
/// Keychain access is asynchronous: the key of the chosen provider is read when the store is
/// created and on every provider change, and each assignment of apiKey is written in the
/// background, one keychain operation at a time in the order they were asked for. keyLoaded()
/// tells whether the shown key is the stored one yet; a keychain failure sets keychainError()
/// (a fixed text, never the key) for the settings screen to show.
class AISettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(lirn::AIProviderKind provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString customBaseURL READ customBaseURL WRITE setCustomBaseURL NOTIFY customBaseURLChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
public:
    /// Reads the defaults at once and starts reading the provider's key; writes nothing.
    explicit AISettingsStore(Defaults &defaults, QObject *parent = nullptr);
    ~AISettingsStore() override;

    AIProviderKind provider() const { return m_provider; }
    /// Switches provider (also to the one already chosen): stores the choice, reads that
    /// provider's key and restores its model (writing it back, so the key always holds one).
    void setProvider(AIProviderKind provider);

    /// The model of the chosen provider, as typed.
    QString model() const { return m_model; }
    /// Stores the text unchanged under the chosen provider's model key.
    void setModel(const QString &model);

    /// The local server's chat-completions address, as typed.
    QString customBaseURL() const { return m_customBaseURL; }
    void setCustomBaseURL(const QString &url);

    /// The chosen provider's key, as typed (the stored copy is trimmed).
    QString apiKey() const { return m_apiKey; }
    /// Keeps the text and saves it trimmed for the chosen provider; an empty key clears it.
    void setApiKey(const QString &key);

    /// True once the chosen provider's key has been read from the keychain.
    bool keyLoaded() const { return m_keyLoaded; }
    /// True while keychain reads or writes are still under way.
    bool keychainBusy() const { return m_running || !m_pending.empty(); }
    /// The last keychain failure's text, empty after a later success.
    QString keychainError() const { return m_keychainError; }

    /// True when the last save of the shown key failed: the key is not in the keychain, so it
    /// must not be shown as saved.
    bool keySaveFailed() const { return m_keySaveFailed; }

    /// Why an endpoint may not be used, or nothing: it must be an http(s) address, and plain
    /// http with a key (or a password in the address) is allowed only to this machine
    /// (localhost, 127.0.0.0/8, ::1), so a key never travels in clear; without one any host will do.
    static std::optional<QString> endpointProblem(const QString &url, bool sendsKey);
    /// endpointProblem() of the current endpoint with the current key; nothing for an empty one.
    std::optional<QString> customBaseURLProblem() const;

    /// Whether research can be offered: a usable endpoint for the local server, else a key.
    bool isConfigured() const;
    /// A snapshot of the settings for one run: trimmed, blank model replaced by the default.
    LLMConfiguration configuration() const;

signals:
    void providerChanged();
    void modelChanged();
    void customBaseURLChanged();
    void apiKeyChanged();
    void keyLoadedChanged();
    void keychainErrorChanged();
    /// Every queued keychain operation has finished.
    void keychainSettled();

private:
    struct KeyOperation {
        enum class Kind { load, save } kind;
        QString account;
        QString value;
        quint64 generation = 0;
    };
    struct KeyOutcome {
        bool ok = true;
        KeychainError error = KeychainError::otherError;
        QString key;
    };
    static QCoro::Task<KeyOutcome> runOperation(bool load, QString account, QString value);

    QString storedModel(AIProviderKind provider) const;
    void assignApiKey(const QString &key);
    void setKeyLoaded(bool loaded);
    void setKeychainError(const QString &text);
    void enqueue(KeyOperation operation);
    void runNext();
    void finish(const KeyOperation &operation, const KeyOutcome &outcome);

    Defaults &m_defaults;
    AIProviderKind m_provider = AIProviderKind::openRouter;
    QString m_model;
    QString m_customBaseURL;
    QString m_apiKey;
    bool m_keyLoaded = false;
    bool m_keySaveFailed = false;
    QString m_keychainError;
    // Bumped whenever the shown key stops being the one a read in flight would return (a
    // provider change or an edit), so a late read never overwrites it.
    quint64 m_keyGeneration = 0;
    std::deque<KeyOperation> m_pending;
    bool m_running = false;
};

} // namespace lirn
