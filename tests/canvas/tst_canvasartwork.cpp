// The cards' artwork in the real page: a board shown again finds its artwork still loaded, so
// the engine neither fetches nor decodes it again (each new decode stays in its cache).

#include "CanvasHost.h"
#include "RecordingJavaScriptRunner.h"
#include "WaitUntil.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "store/CanvasBoard.h"
#include "support/BuiltCanvasPage.h"
#include "support/LoopbackCertificate.h"
#include "support/LoopbackHttpServer.h"
#include "support/PinnedCertificateTrust.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

/// A board of songs with their artwork from the image host.
CanvasBoard boardOfSongs(const QString &title, const QStringList &ids, const LoopbackHttpServer &images) {
    QJsonArray nodes;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QJsonObject data{{QStringLiteral("kind"), QStringLiteral("song")},
                         {QStringLiteral("title"), ids.at(i)},
                         {QStringLiteral("subtitle"), QStringLiteral("Ana Reyes")},
                         {QStringLiteral("musicKitId"), ids.at(i)},
                         {QStringLiteral("artworkUrl"),
                          images.url(QStringLiteral("/cover/%1.png").arg(ids.at(i))).toString()}};
        nodes.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("n%1").arg(i)},
                                 {QStringLiteral("type"), QStringLiteral("music")},
                                 {QStringLiteral("position"),
                                  QJsonObject{{QStringLiteral("x"), 260 * i}, {QStringLiteral("y"), 40}}},
                                 {QStringLiteral("data"), data}});
    }
    CanvasBoard board(title, QString(), QStringLiteral("music.note"));
    board.tldrawSnapshotJSON = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("version"), QStringLiteral("reactflow-1")},
                                  {QStringLiteral("nodes"), nodes},
                                  {QStringLiteral("edges"), QJsonArray()}})
            .toJson(QJsonDocument::Compact));
    return board;
}

} // namespace

class CanvasArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void boardShownAgainKeepsItsArtwork();

private:
    QString m_root;
};

void CanvasArtworkTest::initTestCase() {
    m_root = builtCanvasPageRoot();
    if (m_root.isEmpty())
        QFAIL(canvasPageNotBuiltMessage);
}

void CanvasArtworkTest::boardShownAgainKeepsItsArtwork() {
    // Over https, as the service's image host answers: plain http from a secure page is upgraded.
    const LoopbackCertificate certificate;
    QVERIFY(certificate.isValid());
    LoopbackHttpServer images(certificate.serverConfiguration());
    QVERIFY(images.isListening());
    images.routePrefix("GET", QStringLiteral("/cover/"),
                       [bytes = pngBytes(QSize(60, 60), Qt::darkCyan)](const RecordedRequest &) {
                           return CannedResponse::bytes(bytes, "image/png");
                       });
    Host host(m_root);
    PinnedCertificateTrust trust(certificate.fingerprint());
    trust.watch(host.view->webPage());
    const QStringList ids{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    const CanvasBoard songs = boardOfSongs(QStringLiteral("Songs"), ids, images);
    const CanvasBoard other = boardOfSongs(QStringLiteral("Elsewhere"), {}, images);
    const QString loadedImages = QStringLiteral(
        "[...document.images].filter(i => i.complete && i.naturalWidth > 0 && i.closest('.card')).length");
    host.view->setBoard(songs);
    host.view->show();
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return host.evaluate(loadedImages).toInt() == ids.size(); }, 20000));
    const int fetched = images.requestCount();
    QCOMPARE(fetched, ids.size());

    host.view->setBoard(other);
    QVERIFY(waitUntil([&] { return host.evaluate(QStringLiteral("document.images.length")).toInt() == 0; },
                      20000));
    // What nothing holds any more is collected now, not at some later moment of the engine's.
    host.evaluate(QStringLiteral("gc(); gc(); true"));

    host.view->setBoard(songs);
    QVERIFY(waitUntil([&] { return host.evaluate(loadedImages).toInt() == ids.size(); }, 20000));
    QCOMPARE(images.requestCount(), fetched);
}

int main(int argc, char **argv) {
    prepareWebEngineEnvironment();
    // gc() for the page's scripts, so the test decides when unheld images are collected.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--expose-gc");
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    CanvasArtworkTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvasartwork.moc"
