// Runs inside a private session bus with a throwaway keyring (see with-keyring.sh).
#include "ai/APIKeyStore.h"
#include "platform/Keychain.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QTest>
#include <qt6keychain/keychain.h>

using namespace lirn;

namespace {

// Reads one item directly, without the search through earlier services that loadAPIKey does. The
// marker text keeps a failed read apart from a missing item.
std::optional<QString> item(const QString &service, const QString &account) {
    auto read = QCoro::waitFor(Keychain::readPassword(service, account));
    return read.ok() ? read.value() : std::optional<QString>(QStringLiteral("<read failed>"));
}

// A failing QVERIFY only leaves this helper; the failure is recorded, but the calling test runs
// on.
void put(const QString &service, const QString &account, const QString &value) {
    QVERIFY(QCoro::waitFor(Keychain::writePassword(service, account, value)).ok());
}

// An item holding these bytes as they are, as a damaged keyring or another program may leave.
void putBytes(const QString &service, const QString &account, const QByteArray &bytes) {
    QKeychain::WritePasswordJob job(service);
    // Jobs delete themselves once finished by default, which must not happen to one on the stack.
    job.setAutoDelete(false);
    // Without a usable keyring the job must fail and not fall back to storing the bytes in plain
    // form.
    job.setInsecureFallback(false);
    job.setKey(account);
    job.setBinaryData(bytes);
    job.start();
    QCoro::waitFor(qCoro(&job, &QKeychain::Job::finished));
    QCOMPARE(job.error(), QKeychain::NoError);
}

// Loads as the app does, so the call itself can move a key from an earlier service to the current
// one. A missing key is a success with an empty text, unlike the marker.
QString load(const QString &account) {
    auto loaded = QCoro::waitFor(APIKeyStore::loadAPIKey(account));
    return loaded.ok() ? loaded.value() : QStringLiteral("<load failed>");
}

} // namespace

class APIKeyStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void saveOverwriteClear();
    void migration_data();
    void migration();
    void damagedItemsAreSkipped_data();
    void damagedItemsAreSkipped();
    void clearingRemovesEarlierServicesToo();
    void deleteAllRemovesEveryService();

private:
    const QString m_current = APIKeyStore::currentService();
    // The earlier services are listed newest first, and the migration rows rely on this order. At
    // least two must exist for these members to be initialised.
    const QString m_earlier1 = APIKeyStore::earlierServices().at(0);
    const QString m_earlier2 = APIKeyStore::earlierServices().at(1);
};

// All tests share one keyring, so each test and data row starts by emptying it.
void APIKeyStoreTest::init() {
    QVERIFY(QCoro::waitFor(APIKeyStore::deleteAllAPIKeys()).ok());
}

void APIKeyStoreTest::saveOverwriteClear() {
    const QString account = QStringLiteral("gemini_api_key");
    QCOMPARE(load(account), QString());
    QVERIFY(QCoro::waitFor(APIKeyStore::saveAPIKey(QStringLiteral("key-one"), account)).ok());
    QCOMPARE(item(m_current, account), std::optional<QString>(QStringLiteral("key-one")));
    QVERIFY(QCoro::waitFor(APIKeyStore::saveAPIKey(QStringLiteral("key-two"), account)).ok());
    QCOMPARE(load(account), QStringLiteral("key-two"));
    // Other accounts are untouched.
    QCOMPARE(load(QStringLiteral("anthropic_api_key")), QString());
    // Saving an empty key is how a key is deleted: the item itself goes, which the direct read
    // confirms.
    QVERIFY(QCoro::waitFor(APIKeyStore::saveAPIKey(QString(), account)).ok());
    QCOMPARE(item(m_current, account), std::nullopt);
    QCOMPARE(load(account), QString());
}

// The first three columns are the items to create, the last two the key that must be found and
// whether it has to be moved.
void APIKeyStoreTest::migration_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("earlier1");
    QTest::addColumn<QString>("earlier2");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("migrated");
    QTest::newRow("only the oldest service") << QString() << QString() << "old-2"
                                             << "old-2" << true;
    // The current item exists but is empty, so the search goes on. The newer of the two earlier
    // keys wins, and "old-2" must still be removed with it.
    QTest::newRow("empty current, earlier 1") << ""
                                              << "old-1"
                                              << "old-2"
                                              << "old-1" << true;
    // A key under the current service ends the search, so nothing needs moving.
    QTest::newRow("current wins") << "cur"
                                  << "old-1" << QString() << "cur" << false;
    QTest::newRow("nothing anywhere") << QString() << QString() << QString() << "" << false;
}

void APIKeyStoreTest::migration() {
    QFETCH(QString, current);
    QFETCH(QString, earlier1);
    QFETCH(QString, earlier2);
    QFETCH(QString, expected);
    QFETCH(bool, migrated);
    const QString account = QStringLiteral("openai_api_key");
    // A null text means "no item"; an empty one is an item holding the empty text.
    if (!current.isNull())
        put(m_current, account, current);
    if (!earlier1.isNull())
        put(m_earlier1, account, earlier1);
    if (!earlier2.isNull())
        put(m_earlier2, account, earlier2);

    QCOMPARE(load(account), expected);
    // Both earlier services must be empty afterwards, not just the one that supplied the key;
    // otherwise a stale key could return later.
    if (migrated) {
        QCOMPARE(item(m_current, account), std::optional<QString>(expected));
        QCOMPARE(item(m_earlier1, account), std::nullopt);
        QCOMPARE(item(m_earlier2, account), std::nullopt);
    }
    // A second load reads the same key from the current service.
    QCOMPARE(load(account), expected);
}

// Each row stores bytes under the current service that a strict UTF-8 decoder rejects, with or
// without a good key under the newer earlier service.
void APIKeyStoreTest::damagedItemsAreSkipped_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bytes that are no UTF-8, a good key under an earlier service")
        << QByteArray("\xff\xfe\xfd") << "older-key"
        << "older-key";
    // The last two bytes begin a three-byte character whose third byte is missing. With no other
    // key to find, the load succeeds with an empty text.
    QTest::newRow("a key cut inside a character, nothing earlier")
        << QByteArray("sk-live-\xe2\x82") << QString() << "";
    // Surrogates are reserved for UTF-16 and are not valid in UTF-8, even when the bit pattern
    // looks well formed.
    QTest::newRow("an encoded surrogate") << QByteArray("sk-\xed\xa0\x80") << "older-key"
                                          << "older-key";
    // A slash written in two bytes where one is enough; UTF-8 permits only the shortest form.
    QTest::newRow("an overlong slash") << QByteArray("sk-\xc0\xaf") << "older-key"
                                       << "older-key";
}

void APIKeyStoreTest::damagedItemsAreSkipped() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, earlier);
    QFETCH(QString, expected);
    const QString account = QStringLiteral("anthropic_api_key");
    putBytes(m_current, account, bytes);
    if (!earlier.isNull())
        put(m_earlier1, account, earlier);
    // A damaged item reads as a success without a value, the same as no item. As an error it could
    // stop the load before the earlier services are tried.
    auto read = QCoro::waitFor(APIKeyStore::readKeychainItem(account, m_current));
    QVERIFY(read.ok());
    QCOMPARE(read.value(), std::nullopt);
    QCOMPARE(load(account), expected);
}

// All three services hold a key, so a clear that only touched the current one would let the next
// load bring back "older".
void APIKeyStoreTest::clearingRemovesEarlierServicesToo() {
    const QString account = QStringLiteral("anthropic_api_key");
    put(m_current, account, QStringLiteral("new"));
    put(m_earlier1, account, QStringLiteral("older"));
    put(m_earlier2, account, QStringLiteral("oldest"));
    QVERIFY(QCoro::waitFor(APIKeyStore::saveAPIKey(QString(), account)).ok());
    // A key the user deleted must not come back from an earlier service.
    QCOMPARE(load(account), QString());
    QCOMPARE(item(m_earlier1, account), std::nullopt);
    QCOMPARE(item(m_earlier2, account), std::nullopt);
}

void APIKeyStoreTest::deleteAllRemovesEveryService() {
    // Each service gets a different account, so deleting by one service or one account alone would
    // leave something behind.
    put(m_current, QStringLiteral("openrouter_api_key"), QStringLiteral("a"));
    put(m_earlier1, QStringLiteral("gemini_api_key"), QStringLiteral("b"));
    put(m_earlier2, QStringLiteral("custom_openai_api_key"), QStringLiteral("c"));
    // Accounts that no provider uses go too, under every service.
    const QString unknown = QStringLiteral("mistral_api_key");
    for (const QString &service : {m_current, m_earlier1, m_earlier2})
        put(service, unknown, QStringLiteral("left-behind"));
    // Another service keeps its items.
    const QString other = QStringLiteral("lirn.test.another.service");
    put(other, unknown, QStringLiteral("not ours"));
    QVERIFY(QCoro::waitFor(APIKeyStore::deleteAllAPIKeys()).ok());
    // Checks all twelve pairs of service and account, including those that never held an item.
    for (const QString &service : {m_current, m_earlier1, m_earlier2}) {
        for (const QString &account : {QStringLiteral("openrouter_api_key"), QStringLiteral("gemini_api_key"),
                                       QStringLiteral("custom_openai_api_key"), unknown})
            QCOMPARE(item(service, account), std::nullopt);
    }
    // Deletion goes by service name, so the same account name under a foreign service survives.
    // init() does not remove this item either.
    QCOMPARE(item(other, unknown), std::optional<QString>(QStringLiteral("not ours")));
}

QTEST_GUILESS_MAIN(APIKeyStoreTest)
#include "tst_apikeystore.moc"
