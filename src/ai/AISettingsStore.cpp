/*
 * Keeps the AI settings in memory, writes provider, model and address to the defaults at once, and
 * passes key reads and writes through a queue. enqueue() starts runNext() when idle; runNext()
 * takes one operation, runOperation() performs it, finish() applies the outcome, and runNext()
 * goes on until the queue is empty. m_keyGeneration ties a read to the key shown when it was asked
 * for, so the result of an outdated read is not shown.
 */
#include "ai/AISettingsStore.h"

#include "ai/AISettingsKeys.h"
#include "ai/APIKeyStore.h"
#include "core/Defaults.h"

#include <QCoro/QCoroTask>

#include <QHostAddress>
#include <QUrl>

namespace lirn {

AISettingsStore::AISettingsStore(Defaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults) {
    // The provider comes first, because the model and the keychain account below are both looked
    // up by it. A missing or unknown stored name gives OpenRouter.
    m_provider = aiProviderFromRawValue(m_defaults.string(AISettingsKeys::provider()))
                     .value_or(AIProviderKind::openRouter);
    m_model = storedModel(m_provider);
    // Tests for the entry rather than for empty text, so an address the user cleared stays empty
    // instead of turning back into the default.
    m_customBaseURL = m_defaults.contains(AISettingsKeys::customBaseURL())
                          ? m_defaults.string(AISettingsKeys::customBaseURL())
                          : AISettingsDefaults::customBaseURL();
    enqueue({KeyOperation::Kind::load, aiProviderKeychainAccount(m_provider), QString(), m_keyGeneration});
}

AISettingsStore::~AISettingsStore() = default;

QString AISettingsStore::storedModel(AIProviderKind provider) const {
    const QString stored = m_defaults.string(AISettingsKeys::model(aiProviderKeychainAccount(provider)));
    return stored.isEmpty() ? aiProviderDefaultModel(provider) : stored;
}

// The order matters: m_provider changes before setModel(), which files the model under the current
// provider's account.
void AISettingsStore::setProvider(AIProviderKind provider) {
    const bool changed = provider != m_provider;
    m_provider = provider;
    m_defaults.setValue(AISettingsKeys::provider(), aiProviderRawValue(provider));
    if (changed)
        emit providerChanged();

    // The old provider's key must not be shown, or saved, as the new one's while it is read.
    ++m_keyGeneration;
    assignApiKey(QString());
    setKeyLoaded(false);
    // Queued behind saves still waiting, so switching away and straight back reads the key just
    // typed, not the one before it.
    enqueue({KeyOperation::Kind::load, aiProviderKeychainAccount(provider), QString(), m_keyGeneration});

    setModel(storedModel(provider));
}

void AISettingsStore::setModel(const QString &model) {
    const bool changed = model != m_model;
    m_model = model;
    m_defaults.setValue(AISettingsKeys::model(aiProviderKeychainAccount(m_provider)), model);
    if (changed)
        emit modelChanged();
}

void AISettingsStore::setCustomBaseURL(const QString &url) {
    const bool changed = url != m_customBaseURL;
    m_customBaseURL = url;
    m_defaults.setValue(AISettingsKeys::customBaseURL(), url);
    if (changed)
        emit customBaseURLChanged();
}

void AISettingsStore::setApiKey(const QString &key) {
    // An edit outdates a read in flight: finish() sees the older generation and leaves the typed
    // text alone.
    ++m_keyGeneration;
    assignApiKey(key);
    setKeyLoaded(true);
    const QString account = aiProviderKeychainAccount(m_provider);
    const QString trimmed = key.trimmed();
    // Each keystroke of a bound field assigns the key: only the newest text of a run of edits
    // needs writing.
    if (!m_pending.empty() && m_pending.back().kind == KeyOperation::Kind::save &&
        m_pending.back().account == account) {
        m_pending.back().value = trimmed;
        return;
    }
    enqueue({KeyOperation::Kind::save, account, trimmed, m_keyGeneration});
}

void AISettingsStore::assignApiKey(const QString &key) {
    if (key == m_apiKey)
        return;
    m_apiKey = key;
    emit apiKeyChanged();
}

void AISettingsStore::setKeyLoaded(bool loaded) {
    if (loaded == m_keyLoaded)
        return;
    m_keyLoaded = loaded;
    emit keyLoadedChanged();
}

void AISettingsStore::setKeychainError(const QString &text) {
    if (text == m_keychainError)
        return;
    m_keychainError = text;
    emit keychainErrorChanged();
}

std::optional<QString> AISettingsStore::endpointProblem(const QString &url, bool sendsKey) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return tr("The endpoint must be an http:// or https:// address.");
    if (scheme == QLatin1String("http") && (sendsKey || !parsed.password().isEmpty())) {
        const QString host = parsed.host().toLower();
        const QHostAddress address(host);
        // QHostAddress parses only numeric addresses and stays null for names, so localhost needs
        // its own test. The leading dot in ".localhost" keeps a name like "notlocalhost" from
        // matching.
        const bool loopback = host == QLatin1String("localhost") ||
                              host.endsWith(QLatin1String(".localhost")) ||
                              (!address.isNull() && address.isLoopback());
        if (!loopback)
            return tr("Plain http with an API key is allowed only to this machine (localhost). Use https "
                      "for other hosts, or leave the key empty.");
    }
    return std::nullopt;
}

std::optional<QString> AISettingsStore::customBaseURLProblem() const {
    // A blank address gets no message here; isConfigured() rejects it by its own test.
    if (m_customBaseURL.trimmed().isEmpty())
        return std::nullopt;
    return endpointProblem(m_customBaseURL, !m_apiKey.trimmed().isEmpty());
}

bool AISettingsStore::isConfigured() const {
    // The local server needs no key, but typing one can still make it unconfigured, when the
    // address is plain http to another machine.
    if (m_provider == AIProviderKind::customOpenAI)
        return !m_customBaseURL.trimmed().isEmpty() && !customBaseURLProblem();
    return !m_apiKey.trimmed().isEmpty();
}

LLMConfiguration AISettingsStore::configuration() const {
    LLMConfiguration config;
    config.provider = m_provider;
    config.apiKey = m_apiKey.trimmed();
    config.model = m_model.trimmed();
    // storedModel() replaces only empty text, so a model of mere spaces gets this far and is
    // replaced after trimming.
    if (config.model.isEmpty())
        config.model = aiProviderDefaultModel(m_provider);
    config.customBaseURL = m_customBaseURL.trimmed();
    return config;
}

void AISettingsStore::enqueue(KeyOperation operation) {
    m_pending.push_back(std::move(operation));
    if (!m_running)
        runNext();
}

void AISettingsStore::runNext() {
    if (m_pending.empty()) {
        // Cleared before the signal, so a listener sees keychainBusy() as false, and an operation
        // it queues starts at once.
        m_running = false;
        emit keychainSettled();
        return;
    }
    m_running = true;
    const KeyOperation operation = m_pending.front();
    m_pending.pop_front();
    // The callback runs only while the store exists; the operation itself touches no member.
    QCoro::connect(
        runOperation(operation.kind == KeyOperation::Kind::load, operation.account, operation.value), this,
        [this, operation](const KeyOutcome &outcome) {
            // The outcome is applied before the next operation starts, so keychainSettled() comes
            // after the last result is in place.
            finish(operation, outcome);
            runNext();
        });
}

// A save counts by account and a read by generation. A failed save for a provider the user has
// since left does not mark the current key as unsaved, though its error text is still shown.
void AISettingsStore::finish(const KeyOperation &operation, const KeyOutcome &outcome) {
    const bool failedBefore = m_keySaveFailed;
    if (operation.kind == KeyOperation::Kind::save &&
        operation.account == aiProviderKeychainAccount(m_provider))
        m_keySaveFailed = !outcome.ok;
    else if (operation.kind == KeyOperation::Kind::load && operation.generation == m_keyGeneration)
        m_keySaveFailed = false;
    // keychainErrorChanged() also announces a change of keySaveFailed().
    if (failedBefore != m_keySaveFailed && outcome.ok == failedBefore)
        emit keychainErrorChanged();
    if (!outcome.ok) {
        const QString what = operation.kind == KeyOperation::Kind::load
                                 ? tr("Could not read the API key from the keyring: ")
                                 : tr("Could not save the API key in the keyring: ");
        setKeychainError(what + keychainErrorText(outcome.error));
    } else {
        setKeychainError(QString());
    }
    // If the provider changes while the first read runs, that read carries generation 0 against a
    // current 1, and its key is dropped.
    if (operation.kind == KeyOperation::Kind::load && operation.generation == m_keyGeneration) {
        if (outcome.ok)
            assignApiKey(outcome.key);
        // Also set after a failed read, so the wait for the key ends; the shown key then stays
        // empty.
        setKeyLoaded(true);
    }
}

// Static and given its arguments by value: the coroutine outlives the call that started it, so it
// must not depend on the caller's variables or on the store.
QCoro::Task<AISettingsStore::KeyOutcome> AISettingsStore::runOperation(bool load, QString account,
                                                                       QString value) {
    const QString acct = account;
    const QString key = value;
    KeyOutcome outcome;
    if (load) {
        auto readTask = APIKeyStore::loadAPIKey(acct);
        auto read = co_await readTask;
        outcome.ok = read.ok();
        if (read)
            outcome.key = read.value();
        else
            outcome.error = read.error();
    } else {
        auto savedTask = APIKeyStore::saveAPIKey(key, acct);
        auto saved = co_await savedTask;
        outcome.ok = saved.ok();
        if (!saved)
            outcome.error = saved.error();
    }
    co_return outcome;
}

} // namespace lirn
