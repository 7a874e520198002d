// Runs inside a private session bus with a throwaway keyring (see with-keyring.sh).
#include "platform/Keychain.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace lirn;

// Every keychain call is a coroutine that QCoro::waitFor drives to its end, running the event loop
// meanwhile, so the steps of a test happen strictly in order. The tests use different service
// names and therefore cannot see each other's entries.
class KeychainTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void entriesAreKeyedByServiceAndAccount();
    void missingEntries();
};

void KeychainTest::roundTrip_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("ascii") << QStringLiteral("sk-test-123") << QStringLiteral("sk-test-456");
    // Characters outside ASCII, some of them outside Latin-1 as well, must come back unchanged.
    QTest::newRow("unicode and spaces") << QStringLiteral("pässwörd ✓ with spaces") << QStringLiteral("ключ");
    // A signed developer token is a long text with dots and dashes.
    QTest::newRow("long token") << QString(QStringLiteral("eyJhbGciOiJFUzI1NiJ9.") + QString(3000, u'x') +
                                           u".sig-_")
                                << QStringLiteral("short");
}

// Takes one entry through its whole life: written, read, replaced, read, deleted and read again.
// The second value differs from the first in each row, so a write that left the old entry in place
// would be noticed.
void KeychainTest::roundTrip() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString service = QStringLiteral("lirn.test.roundtrip");
    // The row's name serves as the account, which gives each row an entry of its own.
    const QString account = QString::fromLatin1(QTest::currentDataTag());

    QVERIFY(QCoro::waitFor(Keychain::writePassword(service, account, first)).ok());
    auto read = QCoro::waitFor(Keychain::readPassword(service, account));
    QVERIFY(read.ok());
    // The result has two layers: ok() tells whether the keyring answered, and the optional inside
    // tells whether there was an entry.
    QCOMPARE(read.value(), std::optional<QString>(first));

    // Writing again replaces the entry.
    QVERIFY(QCoro::waitFor(Keychain::writePassword(service, account, second)).ok());
    read = QCoro::waitFor(Keychain::readPassword(service, account));
    QVERIFY(read.ok());
    QCOMPARE(read.value(), std::optional<QString>(second));

    QVERIFY(QCoro::waitFor(Keychain::deletePassword(service, account)).ok());
    read = QCoro::waitFor(Keychain::readPassword(service, account));
    QVERIFY(read.ok());
    QCOMPARE(read.value(), std::nullopt);
}

// Fills three of the four combinations of two services and two accounts. If the service alone were
// the key, A2 would overwrite A1; if the account alone were, B1 would overwrite A1. The values
// differ, so either mix-up shows in the reads.
void KeychainTest::entriesAreKeyedByServiceAndAccount() {
    const QString serviceA = QStringLiteral("lirn.test.a");
    const QString serviceB = QStringLiteral("lirn.test.b");
    QVERIFY(
        QCoro::waitFor(Keychain::writePassword(serviceA, QStringLiteral("one"), QStringLiteral("A1"))).ok());
    QVERIFY(
        QCoro::waitFor(Keychain::writePassword(serviceA, QStringLiteral("two"), QStringLiteral("A2"))).ok());
    QVERIFY(
        QCoro::waitFor(Keychain::writePassword(serviceB, QStringLiteral("one"), QStringLiteral("B1"))).ok());

    QCOMPARE(QCoro::waitFor(Keychain::readPassword(serviceA, QStringLiteral("one"))).value(),
             QStringLiteral("A1"));
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(serviceA, QStringLiteral("two"))).value(),
             QStringLiteral("A2"));
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(serviceB, QStringLiteral("one"))).value(),
             QStringLiteral("B1"));
    // The fourth combination was not written, although its service and its account each occur in
    // another entry.
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(serviceB, QStringLiteral("two"))).value(), std::nullopt);

    // Deleting one entry leaves its neighbours.
    QVERIFY(QCoro::waitFor(Keychain::deletePassword(serviceA, QStringLiteral("one"))).ok());
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(serviceA, QStringLiteral("one"))).value(), std::nullopt);
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(serviceA, QStringLiteral("two"))).value(),
             QStringLiteral("A2"));
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(serviceB, QStringLiteral("one"))).value(),
             QStringLiteral("B1"));
}

// An entry that does not exist is an ordinary answer for reading and deleting alike: a read
// succeeds with an empty optional, and a delete succeeds with nothing to remove.
void KeychainTest::missingEntries() {
    const QString service = QStringLiteral("lirn.test.missing");
    const auto read = QCoro::waitFor(Keychain::readPassword(service, QStringLiteral("never-written")));
    QVERIFY2(read.ok(), "a missing entry is not an error");
    QCOMPARE(read.value(), std::nullopt);
    QVERIFY(QCoro::waitFor(Keychain::deletePassword(service, QStringLiteral("never-written"))).ok());
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
