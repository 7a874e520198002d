// The bridge with the real music service over HTTP against the loopback Apple Music fake.

#include "BridgeFixture.h"
#include "canvas/MusicServiceCanvasSource.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "store/CanvasBoard.h"
#include "support/AppleMusicFake.h"

#include <QTest>

using namespace lirn;
using namespace lirn::applemusic;
using namespace lirn::test;

namespace {

QString manifestItem(const QString &shape, const QString &kind, const QString &title,
                     const QString &subtitle) {
    return QStringLiteral(
               R"({"shapeId":"%1","musicKitId":"","kind":"%2","title":"%3","subtitle":"%4","x":0,"y":0,"w":1,"h":1})")
        .arg(shape, kind, title, subtitle);
}

} // namespace

class TestBridgeMusic : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hydrationFindsCardsInTheCatalog();
    void previewClipsAndErrorsPassThrough();
    void sourceLapsesWithTheService();

private:
    std::unique_ptr<BridgeFixture> m_fixture;
    std::unique_ptr<AppleMusicFake> m_fake;
    std::unique_ptr<AppleMusicTokenStore> m_tokens;
    std::unique_ptr<AppleMusicClient> m_client;
    std::unique_ptr<AppleMusicPlayer> m_player;
    std::unique_ptr<MusicAuthorization> m_authorization;
    std::unique_ptr<MusicService> m_service;
};

void TestBridgeMusic::init() {
    m_fixture = std::make_unique<BridgeFixture>();
    m_fake = std::make_unique<AppleMusicFake>();
    QVERIFY(m_fake->isListening());
    Defaults &defaults = *m_fixture->defaults;
    defaults.setValue(AppleMusicClient::baseUrlKey(), m_fake->baseUrl().toString());
    m_tokens = std::make_unique<AppleMusicTokenStore>(QStringLiteral("lirn.test.canvasbridge"), nullptr);
    QVERIFY(QCoro::waitFor(m_tokens->setDeveloperToken(AppleMusicFake::developerToken())).ok());
    QVERIFY(QCoro::waitFor(m_tokens->setMusicUserToken(AppleMusicFake::musicUserToken())).ok());
    m_client = std::make_unique<AppleMusicClient>(m_tokens.get());
    m_client->applySettings(defaults);
    m_player = std::make_unique<AppleMusicPlayer>(m_client.get());
    m_player->setVolume(0);
    m_authorization = std::make_unique<MusicAuthorization>(m_tokens.get());
    m_service =
        std::make_unique<MusicService>(m_client.get(), m_player.get(), m_authorization.get(), &defaults);
    QCoro::waitFor(m_service->requestAuthorization());
    QVERIFY(m_service->isAuthorized());
}

void TestBridgeMusic::cleanup() {
    m_service.reset();
    m_authorization.reset();
    m_player.reset();
    m_client.reset();
    if (m_tokens)
        QCoro::waitFor(m_tokens->clear());
    m_tokens.reset();
    m_fake.reset();
    m_fixture.reset();
}

void TestBridgeMusic::hydrationFindsCardsInTheCatalog() {
    TldrawCanvasBridge &bridge = *m_fixture->bridge;
    CanvasBoard board(QStringLiteral("B"), QString(), QStringLiteral("square.grid.2x2"));
    bridge.loadBoard(board);
    m_fixture->runner->answer = [](const QString &) {
        return JavaScriptResult{false, QStringLiteral("[%1,%2]").arg(
                                           manifestItem("s1", "song", "Harbour Lights", "Nova Quartet"),
                                           manifestItem("s2", "song", "No Such Song Anywhere", "Nobody"))};
    };
    auto *source = new MusicServiceCanvasSource(m_service.get());
    QCoro::waitFor(bridge.hydrateCards(source));

    const QString prefix = QStringLiteral("window.lirnBridge?.hydrateCards(");
    const QString script = m_fixture->runner->scripts.last();
    QVERIFY2(script.startsWith(prefix), qPrintable(script));
    const QJsonArray entries = QJsonDocument::fromJson(script.mid(prefix.size()).chopped(1).toUtf8()).array();
    QCOMPARE(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    QCOMPARE(entry.value("shapeId").toString(), QStringLiteral("s1"));
    QCOMPARE(entry.value("musicKitId").toString(), QStringLiteral("1001"));
    QVERIFY(!entry.value("artworkUrl").toString().isEmpty());
}

void TestBridgeMusic::previewClipsAndErrorsPassThrough() {
    auto *source = new MusicServiceCanvasSource(m_service.get());
    m_fake->setMediaFile(QStringLiteral("1001.wav"), QByteArray(64, 'x'), QByteArray());
    const auto clip = QCoro::waitFor(source->previewAudio(QStringLiteral("1001"), CanvasNodeKind::Song));
    QVERIFY(clip);
    QCOMPARE(clip->data.size(), 64);
    QCOMPARE(clip->mimeType, QStringLiteral("audio/mp4"));
    QVERIFY(!QCoro::waitFor(source->previewAudio(QStringLiteral("pl.5001"), CanvasNodeKind::Playlist)));

    source->setLastError(QStringLiteral("Could not match both recordings in Apple Music."));
    QCOMPARE(m_service->lastError(),
             std::optional<QString>(QStringLiteral("Could not match both recordings in Apple Music.")));
    QVERIFY(source->isAuthorized());
    QVERIFY(!source->isPlaying());
}

void TestBridgeMusic::sourceLapsesWithTheService() {
    QPointer<CanvasMusicSource> source = new MusicServiceCanvasSource(m_service.get());
    m_fixture->bridge->setPreviewService(source);
    QCOMPARE(m_fixture->bridge->previewService(), source.data());
    m_service.reset();
    QVERIFY(!source);
    QVERIFY(!m_fixture->bridge->previewService());
}

QTEST_MAIN(TestBridgeMusic)
#include "tst_bridgemusic.moc"
