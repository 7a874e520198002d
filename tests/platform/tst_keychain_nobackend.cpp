// Without any reachable keyring, every operation reports an error and nothing is written in
// clear text anywhere.
#include "platform/Keychain.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::applemusic;

class KeychainNoBackendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyOperationFails();
    void aStoreThatGoesBeforeTheKeyringAnswersIsLeftAlone_data();
    void aStoreThatGoesBeforeTheKeyringAnswersIsLeftAlone();

private:
    QTemporaryDir m_home;
};

void KeychainNoBackendTest::initTestCase() {
    QVERIFY(m_home.isValid());
    // Point the session bus at nothing, and home at an empty folder a fallback file would land in.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + m_home.filePath(QStringLiteral("no-bus")).toLocal8Bit());
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
}

void KeychainNoBackendTest::everyOperationFails() {
    const QString service = QStringLiteral("lirn.test.nobackend");
    const QString secret = QStringLiteral("secret-value-4711");
    const auto write = QCoro::waitFor(Keychain::writePassword(service, QStringLiteral("acct"), secret));
    QVERIFY2(!write.ok(), "a write without a keyring must not report success");
    QCOMPARE(write.error(), KeychainError::noBackend);
    const auto read = QCoro::waitFor(Keychain::readPassword(service, QStringLiteral("acct")));
    QVERIFY(!read.ok());
    QCOMPARE(read.error(), KeychainError::noBackend);
    const auto sweep = QCoro::waitFor(Keychain::deleteAllPasswords(service));
    QVERIFY(!sweep.ok());
    QCOMPARE(sweep.error(), KeychainError::noBackend);

    // The Apple Music sign-in cannot be read, and says why.
    AppleMusicTokenStore tokens;
    QVERIFY(!QCoro::waitFor(tokens.load()).ok());
    QCOMPARE(tokens.lastError(), KeychainError::noBackend);
    MusicAuthorization authorization(&tokens);
    QCOMPARE(authorization.currentStatus(), MusicAuthorizationStatus::restricted);
    QVERIFY(!authorization.subscription().canPlayCatalogContent);

    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
}

void KeychainNoBackendTest::aStoreThatGoesBeforeTheKeyringAnswersIsLeftAlone_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("loading the tokens") << "load";
    QTest::newRow("storing a token") << "store";
    QTest::newRow("clearing the tokens") << "clear";
}

// The app that owns the store may end while the keyring has not answered yet (a start cut
// short): the answer must find nothing of the store to write into.
void KeychainNoBackendTest::aStoreThatGoesBeforeTheKeyringAnswersIsLeftAlone() {
    QFETCH(QString, operation);
    for (int round = 0; round < 20; ++round) {
        auto *tokens = new AppleMusicTokenStore;
        auto task = operation == QLatin1String("load")    ? tokens->load()
                    : operation == QLatin1String("store") ? tokens->setDeveloperToken(QStringLiteral("token"))
                                                          : tokens->clear();
        delete tokens;
        // Whatever the memory now holds is written over, so a late write shows.
        auto *other = new QByteArray(4096, '\xff');
        QVERIFY(!QCoro::waitFor(std::move(task)).ok());
        delete other;
    }
}

QTEST_GUILESS_MAIN(KeychainNoBackendTest)
#include "tst_keychain_nobackend.moc"
