// Runs inside a private session bus with a throwaway keyring (see with-keyring.sh).
#include "ai/AISettingsKeys.h"
#include "ai/AISettingsStore.h"
#include "ai/APIKeyStore.h"
#include "core/Defaults.h"
#include "platform/Keychain.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lirn;

namespace {

// Waits until no keychain work is pending. The early return matters: an idle store emits no
// further signal, and the wait would run its full ten seconds and report failure.
bool settle(AISettingsStore &store) {
    if (!store.keychainBusy())
        return true;
    QSignalSpy spy(&store, &AISettingsStore::keychainSettled);
    return spy.wait(10000);
}

// Reads the keyring directly under the current service, past the settings store. No item gives
// nullopt, while a failed read gives a marker text, so a comparison with nullopt cannot pass
// because of an error.
std::optional<QString> currentItem(const QString &account) {
    auto read = QCoro::waitFor(Keychain::readPassword(APIKeyStore::currentService(), account));
    return read.ok() ? read.value() : std::optional<QString>(QStringLiteral("<read failed>"));
}

} // namespace

class AISettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void creation_data();
    void creation();
    void providerSwitchesKeepEachModelAndKey();
    void keyIsStoredTrimmedAndConfigurationTrims();
    void reassigningTheSameProvider();
    void keyOnlyUnderEarlierServiceIsMoved();
    void isConfigured_data();
    void isConfigured();

private:
    // Needs the folder made by init(). A second call within one test would open the same file.
    std::unique_ptr<Defaults> makeDefaults() {
        return std::make_unique<Defaults>(m_dir->filePath(QStringLiteral("Lirn.conf")));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The keyring outlives each test, unlike the folder, so keys left by the test or data row before
// must be deleted here.
void AISettingsStoreTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QCoro::waitFor(APIKeyStore::deleteAllAPIKeys()).ok());
}

// The first column is written to the defaults before the store is created; the other three are
// what the new store must report.
void AISettingsStoreTest::creation_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("customBaseURL");
    // The model is kept per provider, under a key formed from that provider's keychain account
    // name.
    const QString gemini = AISettingsKeys::model(QStringLiteral("gemini_api_key"));
    QTest::newRow("nothing stored") << QVariantMap() << AIProviderKind::openRouter << "google/gemini-4-neon"
                                    << AISettingsDefaults::customBaseURL();
    // Stored provider names are matched with their exact case, so this one is unknown and the
    // default provider applies.
    QTest::newRow("raw value in other case")
        << QVariantMap{{AISettingsKeys::provider(), QStringLiteral("anthropic api")}}
        << AIProviderKind::openRouter << "google/gemini-4-neon" << AISettingsDefaults::customBaseURL();
    // The store hands the model back with its blanks; trimming is left to configuration().
    QTest::newRow("gemini with its model")
        << QVariantMap{{AISettingsKeys::provider(), QStringLiteral("Google Gemini API")},
                       {gemini, QStringLiteral("  my-model ")}}
        << AIProviderKind::gemini << "  my-model " << AISettingsDefaults::customBaseURL();
    // An empty model counts as unset, which is not how the endpoint in the next row is treated.
    QTest::newRow("empty stored model gives the default")
        << QVariantMap{{AISettingsKeys::provider(), QStringLiteral("Google Gemini API")}, {gemini, QString()}}
        << AIProviderKind::gemini << "gemini-4-neon" << AISettingsDefaults::customBaseURL();
    // An endpoint the user emptied is kept empty and does not turn back into the default address.
    QTest::newRow("empty endpoint stays empty")
        << QVariantMap{{AISettingsKeys::provider(), QStringLiteral("OpenAI-Compatible (Ollama / LM Studio)")},
                       {AISettingsKeys::customBaseURL(), QString()}}
        << AIProviderKind::customOpenAI << "llama3.3" << QString();
}

void AISettingsStoreTest::creation() {
    QFETCH(QVariantMap, stored);
    QFETCH(AIProviderKind, provider);
    QFETCH(QString, model);
    QFETCH(QString, customBaseURL);
    auto defaults = makeDefaults();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        defaults->setValue(it.key(), it.value());
    // Taken before the store exists, so that anything its constructor or first key read writes
    // shows up as a difference.
    const QStringList keysBefore = defaults->allKeys();

    AISettingsStore store(*defaults);
    QCOMPARE(store.provider(), provider);
    QCOMPARE(store.model(), model);
    QCOMPARE(store.customBaseURL(), customBaseURL);
    QVERIFY(settle(store));
    QVERIFY(store.keyLoaded());
    QCOMPARE(store.apiKey(), QString());
    // Creation writes nothing.
    QCOMPARE(defaults->allKeys(), keysBefore);
    // The text stays even when it was not understood: "anthropic api" is still stored although the
    // store fell back to OpenRouter.
    QCOMPARE(defaults->string(AISettingsKeys::provider()),
             stored.value(AISettingsKeys::provider()).toString());
}

// Switches Gemini, Anthropic and back to Gemini, then starts a second store on the same defaults.
// Models come from the defaults and keys from the keyring, both kept separately for each provider.
void AISettingsStoreTest::providerSwitchesKeepEachModelAndKey() {
    auto defaults = makeDefaults();
    {
        AISettingsStore store(*defaults);
        QVERIFY(settle(store));
        // There is no settle between here and the next switch, so the key is set and left behind
        // while keychain work may still be running. It must nevertheless end up under Gemini's
        // account, which the switch back checks.
        store.setProvider(AIProviderKind::gemini);
        store.setModel(QStringLiteral("gemini-custom"));
        store.setApiKey(QStringLiteral("g-key"));
        store.setProvider(AIProviderKind::anthropic);
        QCOMPARE(store.apiKey(), QString()); // never the previous provider's key
        // The field is empty both before and after the read: first because the switch clears it at
        // once, then because Anthropic has no key yet.
        QVERIFY(settle(store));
        QCOMPARE(store.model(), QStringLiteral("claude-sonnet-5-5"));
        QCOMPARE(store.apiKey(), QString());
        store.setApiKey(QStringLiteral("a-key"));
        store.setProvider(AIProviderKind::gemini);
        QVERIFY(settle(store));
        QCOMPARE(store.model(), QStringLiteral("gemini-custom"));
        QCOMPARE(store.apiKey(), QStringLiteral("g-key"));
        // A provider change writes the model back, so the key always holds one.
        QCOMPARE(defaults->string(AISettingsKeys::model(QStringLiteral("anthropic_api_key"))),
                 QStringLiteral("claude-sonnet-5-5"));
    }
    // A new store (the next start) comes back to the same state.
    AISettingsStore again(*defaults);
    // Provider and model are there straight after construction; only the key has to wait for the
    // keychain.
    QCOMPARE(again.provider(), AIProviderKind::gemini);
    QCOMPARE(again.model(), QStringLiteral("gemini-custom"));
    QVERIFY(settle(again));
    QCOMPARE(again.apiKey(), QStringLiteral("g-key"));
    // The key of the provider that is not selected stays stored under its own account.
    QCOMPARE(currentItem(QStringLiteral("anthropic_api_key")),
             std::optional<QString>(QStringLiteral("a-key")));
    // The key never reaches the defaults.
    for (const QString &key : defaults->allKeys()) {
        // Both keys used here end in "-key" and neither model name contains that text, so a hit
        // means a key was written to the settings file.
        const QString value = defaults->string(key);
        QVERIFY2(!value.contains(QLatin1String("-key")), qPrintable(key));
    }
}

// The field keeps what was typed, while the keyring and the configuration get the trimmed text.
void AISettingsStoreTest::keyIsStoredTrimmedAndConfigurationTrims() {
    auto defaults = makeDefaults();
    AISettingsStore store(*defaults);
    QVERIFY(settle(store));
    store.setProvider(AIProviderKind::openAI);
    QVERIFY(settle(store));
    store.setModel(QStringLiteral("   "));
    // Edits of a bound text field arrive one keystroke at a time.
    store.setApiKey(QStringLiteral(" s"));
    // These edits follow each other without waiting, so saves can overlap; the keyring must end
    // with the last text and not with "s" or "sk".
    store.setApiKey(QStringLiteral(" sk"));
    store.setApiKey(QStringLiteral(" sk-1\n"));
    QCOMPARE(store.apiKey(), QStringLiteral(" sk-1\n"));
    QVERIFY(settle(store));
    QCOMPARE(currentItem(QStringLiteral("openai_api_key")), std::optional<QString>(QStringLiteral("sk-1")));
    const LLMConfiguration config = store.configuration();
    QCOMPARE(config.provider, AIProviderKind::openAI);
    QCOMPARE(config.apiKey, QStringLiteral("sk-1"));
    // A model of blanks trims to nothing, so the configuration uses the provider's default while
    // the field keeps its three spaces.
    QCOMPARE(config.model, QStringLiteral("gpt-6.2-sol"));
    QCOMPARE(store.model(), QStringLiteral("   "));
    // A snapshot does not follow later edits.
    store.setApiKey(QString());
    QCOMPARE(config.apiKey, QStringLiteral("sk-1"));
    QVERIFY(settle(store));
    // Emptying the key removes the item; an item holding an empty text would compare as a value,
    // not as nullopt.
    QCOMPARE(currentItem(QStringLiteral("openai_api_key")), std::nullopt);
    QVERIFY(store.keychainError().isEmpty());
}

// Setting the provider that is already selected must not emit a change or drop the key, but it
// still writes the model back.
void AISettingsStoreTest::reassigningTheSameProvider() {
    auto defaults = makeDefaults();
    defaults->setValue(AISettingsKeys::provider(), QStringLiteral("Anthropic API"));
    AISettingsStore store(*defaults);
    QVERIFY(settle(store));
    store.setApiKey(QStringLiteral("k"));
    QSignalSpy providerSpy(&store, &AISettingsStore::providerChanged);
    // Removing the stored model makes the write by the next call visible; otherwise an older value
    // could satisfy the last check.
    defaults->remove(AISettingsKeys::model(QStringLiteral("anthropic_api_key")));
    store.setProvider(AIProviderKind::anthropic);
    QVERIFY(settle(store));
    QCOMPARE(providerSpy.count(), 0);
    QCOMPARE(store.apiKey(), QStringLiteral("k"));
    QCOMPARE(defaults->string(AISettingsKeys::model(QStringLiteral("anthropic_api_key"))),
             QStringLiteral("claude-sonnet-5-5"));
}

// The account is OpenRouter's because empty defaults select that provider. Loading the key must
// also copy it to the current service.
void AISettingsStoreTest::keyOnlyUnderEarlierServiceIsMoved() {
    QVERIFY(QCoro::waitFor(Keychain::writePassword(APIKeyStore::earlierServices().at(1),
                                                   QStringLiteral("openrouter_api_key"),
                                                   QStringLiteral("legacy")))
                .ok());
    auto defaults = makeDefaults();
    AISettingsStore store(*defaults);
    QVERIFY(settle(store));
    QCOMPARE(store.apiKey(), QStringLiteral("legacy"));
    QCOMPARE(currentItem(QStringLiteral("openrouter_api_key")),
             std::optional<QString>(QStringLiteral("legacy")));
    store.setApiKey(QString());
    QVERIFY(settle(store));
    // A second store proves that clearing removed the older copy as well; a remaining one would be
    // picked up again by this load.
    AISettingsStore again(*defaults);
    QVERIFY(settle(again));
    QCOMPARE(again.apiKey(), QString());
}

// Hosted providers depend on the key alone, the custom one on its endpoint and on whether
// credentials would travel unencrypted.
void AISettingsStoreTest::isConfigured_data() {
    QTest::addColumn<AIProviderKind>("provider");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("configured");
    // The endpoint is filled in to show that it does not make up for the missing key.
    QTest::newRow("hosted without key") << AIProviderKind::anthropic << ""
                                        << "x" << false;
    // A key of white space trims to nothing and counts as missing.
    QTest::newRow("hosted with blank key") << AIProviderKind::gemini << "  \n"
                                           << "" << false;
    QTest::newRow("hosted with key") << AIProviderKind::openRouter << "k"
                                     << "" << true;
    // The reverse case: a key does not make up for a blank endpoint.
    QTest::newRow("local without endpoint") << AIProviderKind::customOpenAI << "k"
                                            << " " << false;
    QTest::newRow("local without key") << AIProviderKind::customOpenAI << ""
                                       << "http://127.0.0.1:1/x" << true;
    // Plain http with a key only to this machine; without one any host will do.
    QTest::newRow("local by name") << AIProviderKind::customOpenAI << ""
                                   << "http://localhost:11434/v1/chat/completions" << true;
    QTest::newRow("loopback v6") << AIProviderKind::customOpenAI << ""
                                 << "http://[::1]:1234/v1/chat/completions" << true;
    QTest::newRow("plain http elsewhere without a key")
        << AIProviderKind::customOpenAI << ""
        << "http://studio.lan:11434/v1/chat/completions" << true;
    QTest::newRow("plain http elsewhere with a key")
        << AIProviderKind::customOpenAI << "k"
        << "http://studio.lan:11434/v1/chat/completions" << false;
    // Credentials in the address count like a key, so this host is refused although the key field
    // is empty.
    QTest::newRow("plain http with a password in the address")
        << AIProviderKind::customOpenAI << ""
        << "http://me:pw@studio.lan:11434/v1/chat/completions" << false;
    QTest::newRow("plain http to this machine with a key")
        << AIProviderKind::customOpenAI << "k"
        << "http://127.0.0.1:11434/v1/chat/completions" << true;
    QTest::newRow("https elsewhere") << AIProviderKind::customOpenAI << ""
                                     << "https://models.example.net/v1/chat/completions" << true;
    // The host is local, but only web schemes are accepted.
    QTest::newRow("not a web address") << AIProviderKind::customOpenAI << ""
                                       << "ftp://localhost/v1" << false;
}

void AISettingsStoreTest::isConfigured() {
    QFETCH(AIProviderKind, provider);
    QFETCH(QString, key);
    QFETCH(QString, endpoint);
    QFETCH(bool, configured);
    auto defaults = makeDefaults();
    AISettingsStore store(*defaults);
    store.setProvider(provider);
    // The switch has to finish reading before the key is set, so that each row starts from a
    // settled store.
    QVERIFY(settle(store));
    store.setApiKey(key);
    store.setCustomBaseURL(endpoint);
    // Asked before the save has settled, so the answer rests on the key in memory and not on the
    // keyring.
    QCOMPARE(store.isConfigured(), configured);
    QCOMPARE(store.configuration().customBaseURL, endpoint.trimmed());
    // Lets the save finish before the store goes away, so that no write is still running when
    // init() empties the keyring for the next row.
    QVERIFY(settle(store));
}

QTEST_GUILESS_MAIN(AISettingsStoreTest)
#include "tst_aisettingsstore.moc"
