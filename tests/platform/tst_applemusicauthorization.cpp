// Tokens in a throwaway keyring (see with-keyring.sh) and the authorization derived from them.
#include "platform/Keychain.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace lirn;
using namespace lirn::applemusic;

// Needed for the status column of the data table and for reading the status back out of the
// recorded signal arguments.
Q_DECLARE_METATYPE(lirn::applemusic::MusicAuthorizationStatus)

class AppleMusicAuthorizationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void statusFollowsTheStoredTokens_data();
    void statusFollowsTheStoredTokens();
    void tokensRoundTripThroughTheKeychain();
    void requestReadsTokensStoredElsewhere();
};

// Qt Test calls this before every check and every data row, so none sees tokens left by the one
// before. It empties the store's real keyring entries, which is why the tests need a keyring of
// their own. waitFor runs the event loop until the coroutine ends, as test slots are ordinary
// functions.
void AppleMusicAuthorizationTest::init() {
    AppleMusicTokenStore store;
    QVERIFY(QCoro::waitFor(store.clear()).ok());
}

void AppleMusicAuthorizationTest::statusFollowsTheStoredTokens_data() {
    QTest::addColumn<QString>("developer");
    QTest::addColumn<QString>("user");
    QTest::addColumn<MusicAuthorizationStatus>("status");
    QTest::newRow("none") << QString() << QString() << MusicAuthorizationStatus::notDetermined;
    QTest::newRow("developer only") << QStringLiteral("dev") << QString()
                                    << MusicAuthorizationStatus::notDetermined;
    QTest::newRow("user only") << QString() << QStringLiteral("user")
                               << MusicAuthorizationStatus::notDetermined;
    // The user token is trimmed before it is judged, so spaces and a newline leave nothing and the
    // pair stays incomplete.
    QTest::newRow("white space is no token")
        << QStringLiteral("dev") << QStringLiteral("  \n") << MusicAuthorizationStatus::notDetermined;
    QTest::newRow("both") << QStringLiteral("dev") << QStringLiteral("user")
                          << MusicAuthorizationStatus::authorized;
}

void AppleMusicAuthorizationTest::statusFollowsTheStoredTokens() {
    QFETCH(QString, developer);
    QFETCH(QString, user);
    QFETCH(MusicAuthorizationStatus, status);

    AppleMusicTokenStore tokens;
    // Loading comes first, so that authorization starts from an empty, loaded store and the
    // changes counted below come from the setters.
    QVERIFY(QCoro::waitFor(tokens.load()).ok());
    MusicAuthorization authorization(&tokens);
    QCOMPARE(authorization.currentStatus(), MusicAuthorizationStatus::notDetermined);
    QCOMPARE(authorization.subscription().canPlayCatalogContent, false);
    // Both spies are attached before any token is set; a change made earlier would go uncounted.
    QSignalSpy statusChanges(&authorization, &MusicAuthorization::statusChanged);
    QSignalSpy subscriptionChanges(&authorization, &MusicAuthorization::subscriptionChanged);

    QVERIFY(QCoro::waitFor(tokens.setDeveloperToken(developer)).ok());
    // In the "both" row the developer token alone leaves the status as it was, and this call
    // completes the pair. That is why one status change is expected for two stored tokens.
    QVERIFY(QCoro::waitFor(tokens.setMusicUserToken(user)).ok());
    QCOMPARE(authorization.currentStatus(), status);
    const bool authorized = status == MusicAuthorizationStatus::authorized;
    QCOMPARE(authorization.subscription().canPlayCatalogContent, authorized);
    QCOMPARE(statusChanges.size(), authorized ? 1 : 0);
    QCOMPARE(subscriptionChanges.size(), authorized ? 1 : 0);

    // Signing out takes both away again.
    QVERIFY(QCoro::waitFor(tokens.clear()).ok());
    QCOMPARE(authorization.currentStatus(), MusicAuthorizationStatus::notDetermined);
    QCOMPARE(authorization.subscription().canPlayCatalogContent, false);
    // Signing in and out makes two changes. In the other rows the status never moved, so clearing
    // the tokens must not signal one either.
    QCOMPARE(statusChanges.size(), authorized ? 2 : 0);
}

void AppleMusicAuthorizationTest::tokensRoundTripThroughTheKeychain() {
    {
        // This store goes out of scope before the reads below, so the values found there can only
        // come from the keyring.
        AppleMusicTokenStore tokens;
        QSignalSpy changes(&tokens, &AppleMusicTokenStore::tokensChanged);
        QVERIFY(QCoro::waitFor(tokens.setDeveloperToken(QStringLiteral("  eyJ.dev.token \n"))).ok());
        QVERIFY(QCoro::waitFor(tokens.setMusicUserToken(QStringLiteral("user-token"))).ok());
        QCOMPARE(changes.size(), 2);
        // Storing the same token again changes nothing.
        QVERIFY(QCoro::waitFor(tokens.setMusicUserToken(QStringLiteral("user-token"))).ok());
        QCOMPARE(changes.size(), 2);
    }
    // Under the documented service and account names, trimmed.
    const QString service = AppleMusicTokenStore::keychainService();
    // Stored tokens are looked up under this name, so changing it would leave tokens saved earlier
    // unfound.
    QCOMPARE(service, QStringLiteral("lirn.applemusic"));
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(service, QStringLiteral("developer_token"))).value(),
             QStringLiteral("eyJ.dev.token"));
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(service, QStringLiteral("music_user_token"))).value(),
             QStringLiteral("user-token"));

    // A new store holds nothing until load() has finished; constructing it does not read the
    // keyring.
    AppleMusicTokenStore reloaded;
    QVERIFY(!reloaded.isLoaded());
    QVERIFY(QCoro::waitFor(reloaded.load()).ok());
    QVERIFY(reloaded.isLoaded());
    QCOMPARE(reloaded.developerToken(), QStringLiteral("eyJ.dev.token"));
    QCOMPARE(reloaded.musicUserToken(), QStringLiteral("user-token"));

    // An empty token removes the entry.
    QVERIFY(QCoro::waitFor(reloaded.setMusicUserToken(QString())).ok());
    // The read itself succeeds and yields no value, which is how a missing entry differs from a
    // failed read.
    QCOMPARE(QCoro::waitFor(Keychain::readPassword(service, QStringLiteral("music_user_token"))).value(),
             std::nullopt);
    QVERIFY(!reloaded.hasMusicUserToken());
}

void AppleMusicAuthorizationTest::requestReadsTokensStoredElsewhere() {
    AppleMusicTokenStore tokens;
    QVERIFY(QCoro::waitFor(tokens.load()).ok());
    MusicAuthorization authorization(&tokens);
    // With nothing stored, a request ends as notDetermined and not as a denial.
    QCOMPARE(QCoro::waitFor(authorization.request()), MusicAuthorizationStatus::notDetermined);

    // The sign-in stored the tokens through another store; asking again finds them.
    AppleMusicTokenStore signIn;
    QVERIFY(QCoro::waitFor(signIn.setDeveloperToken(QStringLiteral("dev"))).ok());
    QVERIFY(QCoro::waitFor(signIn.setMusicUserToken(QStringLiteral("user"))).ok());
    // Each store keeps its own copy in memory, so writing through signIn does not reach the store
    // behind this authorization until it reads the keyring again.
    QCOMPARE(authorization.currentStatus(), MusicAuthorizationStatus::notDetermined);
    // Attached just before the second request, so the single change counted below belongs to that
    // request.
    QSignalSpy statusChanges(&authorization, &MusicAuthorization::statusChanged);
    QCOMPARE(QCoro::waitFor(authorization.request()), MusicAuthorizationStatus::authorized);
    QCOMPARE(statusChanges.size(), 1);
    // The signal carries the new status as its first argument, so a listener need not ask for it.
    QCOMPARE(statusChanges.first().first().value<MusicAuthorizationStatus>(),
             MusicAuthorizationStatus::authorized);
    QVERIFY(authorization.subscription().canPlayCatalogContent);
}

QTEST_GUILESS_MAIN(AppleMusicAuthorizationTest)
#include "tst_applemusicauthorization.moc"
