#pragma once

#include "core/Defaults.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "platform/network/SharedNetwork.h"
#include "support/AppleMusicFake.h"
#include "support/TempXdg.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTest>

#include <memory>

namespace lirn::test {

/// The real music service, signed in, over real HTTP against the loopback Apple Music fake. The
/// tokens the fake accepts are stored in the keyring (the test runs under KEYRING) under the
/// given service name and cleared again when the fixture goes. Header-only, so that only the
/// tests that link the music layer need it.
///
///     m_music = std::make_unique<SignedInMusicService>();
///     m_music->start(defaults, QStringLiteral("lirn.test.x"));
///     if (QTest::currentTestFailed())
///         return;
struct SignedInMusicService {
    std::unique_ptr<AppleMusicFake> fake;
    std::unique_ptr<applemusic::AppleMusicTokenStore> tokens;
    std::unique_ptr<applemusic::AppleMusicClient> client;
    std::unique_ptr<applemusic::AppleMusicPlayer> player;
    std::unique_ptr<applemusic::MusicAuthorization> authorization;
    std::unique_ptr<MusicService> service;

    /// Fails the running test (QVERIFY) when a step does not succeed. defaults must outlive
    /// the fixture.
    void start(Defaults &defaults, const QString &keychainService) {
        using namespace lirn::applemusic;
        fake = std::make_unique<AppleMusicFake>();
        QVERIFY(fake->isListening());
        // Pointed at the fake exactly as a user would change the setting.
        defaults.setValue(AppleMusicClient::baseUrlKey(), fake->baseURL().toString());
        tokens = std::make_unique<AppleMusicTokenStore>(keychainService, nullptr);
        QVERIFY(QCoro::waitFor(tokens->setDeveloperToken(AppleMusicFake::developerToken())).ok());
        QVERIFY(QCoro::waitFor(tokens->setMusicUserToken(AppleMusicFake::musicUserToken())).ok());
        client = std::make_unique<AppleMusicClient>(tokens.get(), SharedNetwork::application());
        client->applySettings(defaults);
        player = std::make_unique<AppleMusicPlayer>(client.get());
        player->setVolume(0);
        authorization = std::make_unique<MusicAuthorization>(tokens.get());
        service = std::make_unique<MusicService>(client.get(), player.get(), authorization.get(), &defaults);
        // Signed in, with the library not imported yet (requestAuthorization would import it).
        const MusicAuthorizationStatus status = QCoro::waitFor(authorization->request());
        service->setAuthorizationStatus(status);
        QCoro::waitFor(service->startSubscriptionObservation());
        QVERIFY(service->isAuthorized());
    }

    ~SignedInMusicService() {
        service.reset();
        authorization.reset();
        player.reset();
        client.reset();
        // Best effort: the throwaway keyring goes away with the test's bus anyway.
        if (tokens)
            (void)QCoro::waitFor(tokens->clear());
        tokens.reset();
        fake.reset();
    }
};

/// The ids of the summaries, in their order: what a test of a list compares.
inline QStringList itemIDs(const QList<MusicItemSummary> &items) {
    QStringList out;
    for (const MusicItemSummary &item : items)
        out.append(item.id);
    return out;
}

/// The whole world of a test of the user's library: temporary XDG folders, defaults of its own
/// in them, and a signed-in music service against the fake.
struct SignedInLibrary {
    TempXdg xdg;
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    SignedInMusicService music;

    /// Fails the running test when signing in does not succeed.
    void start(const QString &keychainService) { music.start(defaults, keychainService); }
};

} // namespace lirn::test
