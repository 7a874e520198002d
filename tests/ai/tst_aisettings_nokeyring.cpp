// Without any reachable keyring a key cannot be kept: the store says so instead of pretending.
#include "ai/AISettingsStore.h"
#include "core/Defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;

class AISettingsNoKeyringTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failuresAreReported();

private:
    QTemporaryDir m_home;
};

// Both variables must be set before the first store is created, because its constructor already
// starts reading the key.
void AISettingsNoKeyringTest::initTestCase() {
    QVERIFY(m_home.isValid());
    // Nothing listens at this path inside the fresh folder, so a connection to the session bus
    // fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + m_home.filePath(QStringLiteral("no-bus")).toLocal8Bit());
    qputenv("HOME", m_home.path().toLocal8Bit());
}

void AISettingsNoKeyringTest::failuresAreReported() {
    Defaults defaults(m_home.filePath(QStringLiteral("Lirn.conf")));
    AISettingsStore store(defaults);
    QSignalSpy settled(&store, &AISettingsStore::keychainSettled);
    // Waits for the read begun by the constructor; the spy only sees it because the result arrives
    // later, through the event loop.
    QVERIFY(settled.wait(10000));
    // Loaded means the attempt is over, even when it failed.
    QVERIFY(store.keyLoaded());
    QVERIFY(store.keychainError().startsWith(QLatin1String("Could not read the API key")));

    store.setApiKey(QStringLiteral("secret-4711"));
    QVERIFY(settled.wait(10000));
    QVERIFY(store.keychainError().startsWith(QLatin1String("Could not save the API key")));
    // The error is shown to people, so it must not quote the key.
    QVERIFY(!store.keychainError().contains(QLatin1String("secret-4711")));
    // The typed key stays in the field so the user can retry.
    QCOMPARE(store.apiKey(), QStringLiteral("secret-4711"));
    QVERIFY(defaults.allKeys().isEmpty() ||
            !defaults.string(defaults.allKeys().first()).contains(QLatin1String("4711")));
}

QTEST_GUILESS_MAIN(AISettingsNoKeyringTest)
#include "tst_aisettings_nokeyring.moc"
