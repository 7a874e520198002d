// The bridge with the real music service over HTTP against the loopback Apple Music fake.

#include "BridgeFixture.h"
#include "canvas/MusicServiceCanvasSource.h"
#include "store/CanvasBoard.h"
#include "support/SignedInMusicService.h"

#include <QTest>

using namespace lirn;
using namespace lirn::applemusic;
using namespace lirn::test;

namespace {

// The arguments go into the JSON unescaped, so they must hold no quotes or backslashes. The id is
// left empty, so a card can get one only from the catalog lookup.
QString manifestItem(const QString &shape, const QString &kind, const QString &title,
                     const QString &subtitle) {
    return QStringLiteral(
               R"({"shapeId":"%1","musicKitId":"","kind":"%2","title":"%3","subtitle":"%4","x":0,"y":0,"w":1,"h":1})")
        .arg(shape, kind, title, subtitle);
}

} // namespace

class BridgeMusicTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hydrationFindsCardsInTheCatalog();
    void previewClipsAndErrorsPassThrough();
    void sourceLapsesWithTheService();

private:
    // The service is started on the fixture's defaults, so the fixture is built first and, in
    // cleanup(), released last.
    std::unique_ptr<BridgeFixture> m_fixture;
    std::unique_ptr<SignedInMusicService> m_music;
};

void BridgeMusicTest::init() {
    m_fixture = std::make_unique<BridgeFixture>();
    m_music = std::make_unique<SignedInMusicService>();
    m_music->start(*m_fixture->defaults, QStringLiteral("lirn.test.canvasbridge"));
}

void BridgeMusicTest::cleanup() {
    m_music.reset();
    m_fixture.reset();
}

void BridgeMusicTest::hydrationFindsCardsInTheCatalog() {
    TldrawCanvasBridge &bridge = *m_fixture->bridge;
    CanvasBoard board(QStringLiteral("B"), QString(), QStringLiteral("square.grid.2x2"));
    bridge.loadBoard(board);
    // Every script gets this same manifest, whatever it asks for, so the test depends only on the
    // last script sent.
    m_fixture->runner->answer = [](const QString &) {
        return JavaScriptResult{false, QStringLiteral("[%1,%2]").arg(
                                           manifestItem("s1", "song", "Harbour Lights", "Nova Quartet"),
                                           manifestItem("s2", "song", "No Such Song Anywhere", "Nobody"))};
    };
    // No delete follows: the source goes away with the service, as sourceLapsesWithTheService()
    // checks.
    auto *source = new MusicServiceCanvasSource(m_music->service.get());
    QCoro::waitFor(bridge.hydrateCards(source));

    const QString prefix = QStringLiteral("window.lirnBridge?.hydrateCards(");
    const QString script = m_fixture->runner->scripts.last();
    QVERIFY2(script.startsWith(prefix), qPrintable(script));
    // Cuts the call down to its argument: "window.lirnBridge?.hydrateCards([...])" becomes "[...]"
    // once the prefix and the closing parenthesis are gone. Text that does not parse gives an
    // empty array, which the size check then catches.
    const QJsonArray entries = QJsonDocument::fromJson(script.mid(prefix.size()).chopped(1).toUtf8()).array();
    // Two cards went in; the one without a catalog match is left out, not sent with an empty id.
    QCOMPARE(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    QCOMPARE(entry.value("shapeId").toString(), QStringLiteral("s1"));
    QCOMPARE(entry.value("musicKitId").toString(), QStringLiteral("1001"));
    QVERIFY(!entry.value("artworkUrl").toString().isEmpty());
}

void BridgeMusicTest::previewClipsAndErrorsPassThrough() {
    auto *source = new MusicServiceCanvasSource(m_music->service.get());
    m_music->fake->setMediaFile(QStringLiteral("1001.wav"), QByteArray(64, 'x'), QByteArray());
    const auto clip = QCoro::waitFor(source->previewAudio(QStringLiteral("1001"), CanvasNodeKind::song));
    // QVERIFY returns from the test on failure, so an empty clip is never dereferenced below.
    QVERIFY(clip);
    QCOMPARE(clip->data.size(), 64);
    // The expected type is audio/mp4 although the fake's file is named 1001.wav, so the extension
    // does not decide it.
    QCOMPARE(clip->mimeType, QStringLiteral("audio/mp4"));
    QVERIFY(!QCoro::waitFor(source->previewAudio(QStringLiteral("pl.5001"), CanvasNodeKind::playlist)));

    // The error is set on the source but read back from the service, which shows that the source
    // keeps no separate copy.
    source->setLastError(QStringLiteral("Could not match both recordings in Apple Music."));
    QCOMPARE(m_music->service->lastError(),
             std::optional<QString>(QStringLiteral("Could not match both recordings in Apple Music.")));
    QVERIFY(source->isAuthorized());
    QVERIFY(!source->isPlaying());
}

void BridgeMusicTest::sourceLapsesWithTheService() {
    // QPointer turns null when its object is destroyed, which makes the source's lifetime visible
    // without owning it.
    QPointer<CanvasMusicSource> source = new MusicServiceCanvasSource(m_music->service.get());
    m_fixture->bridge->setPreviewService(source);
    QCOMPARE(m_fixture->bridge->previewService(), source.data());
    // Only the service is destroyed here; the bridge lives on and must drop its reference to the
    // source by itself.
    m_music->service.reset();
    QVERIFY(!source);
    QVERIFY(!m_fixture->bridge->previewService());
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(BridgeMusicTest)
#include "tst_bridgemusic.moc"
