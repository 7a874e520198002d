// The cards' artwork in the real page: a board shown again finds its artwork still loaded, so
// the engine neither fetches nor decodes it again (each new decode stays in its cache), and
// artwork the host could not find is not asked for again at once, nor drawn as a broken image.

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

/// A board of songs with their artwork from the image host, or without an image link (the page
/// then asks the host for the item's artwork).
CanvasBoard boardOfSongs(const QString &title, const QStringList &ids, const LoopbackHttpServer *images) {
    QJsonArray nodes;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QJsonObject data{{QStringLiteral("kind"), QStringLiteral("song")},
                         {QStringLiteral("title"), ids.at(i)},
                         {QStringLiteral("subtitle"), QStringLiteral("Ana Reyes")},
                         {QStringLiteral("musicKitId"), ids.at(i)}};
        if (images)
            data.insert(QStringLiteral("artworkUrl"),
                        images->url(QStringLiteral("/cover/%1.png").arg(ids.at(i))).toString());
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
    void artworkTheHostCannotFindIsNotAskedForAgainAtOnce();
    void artworkTheHostCannotFindNeverComesOnACard();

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
    const CanvasBoard songs = boardOfSongs(QStringLiteral("Songs"), ids, &images);
    const CanvasBoard other = boardOfSongs(QStringLiteral("Elsewhere"), {}, &images);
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

void CanvasArtworkTest::artworkTheHostCannotFindIsNotAskedForAgainAtOnce() {
    // The host finds no artwork for these items and keeps no such answer: each request asks again.
    QStringList asked;
    Host host(m_root, [&asked](const QString &id) -> std::optional<QUrl> {
        asked.append(id);
        return std::nullopt;
    });
    const QStringList ids{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")};
    const CanvasBoard songs = boardOfSongs(QStringLiteral("Songs"), ids, nullptr);
    const CanvasBoard other = boardOfSongs(QStringLiteral("Elsewhere"), {}, nullptr);
    const QString standIns = QStringLiteral("document.querySelectorAll('.card .art-tile').length === %1 && "
                                            "!document.querySelector('.card .art img')")
                                 .arg(ids.size());
    host.view->setBoard(songs);
    host.view->show();
    QVERIFY(host.waitReady());
    QVERIFY(waitUntil([&] { return host.evaluate(standIns).toBool(); }, 20000));
    QCOMPARE(asked.size(), ids.size());

    host.view->setBoard(other);
    QVERIFY(waitUntil(
        [&] { return host.evaluate(QStringLiteral("!document.querySelector('.card')")).toBool(); }, 20000));
    host.view->setBoard(songs);
    QVERIFY(waitUntil([&] { return host.evaluate(standIns).toBool(); }, 20000));
    QCOMPARE(asked.size(), ids.size());
}

void CanvasArtworkTest::artworkTheHostCannotFindNeverComesOnACard() {
    // A card shows an image only once it has loaded: a refused one put on the card would be drawn
    // by the engine as a broken image, with elements of its own, until the tile replaced it.
    Host host(m_root, [](const QString &) -> std::optional<QUrl> { return std::nullopt; });
    const QStringList ids{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3")};
    host.view->setBoard(boardOfSongs(QStringLiteral("Elsewhere"), {}, nullptr));
    host.view->show();
    QVERIFY(host.waitReady());
    host.evaluate(QStringLiteral(
        "window.__imagesPut = 0; new MutationObserver((records) => { for (const r of records) for (const n "
        "of "
        "r.addedNodes) if (n.nodeType === 1 && (n.matches('img') || n.querySelector('img'))) "
        "window.__imagesPut++; }).observe(document.body, {childList: true, subtree: true}); true"));
    host.view->setBoard(boardOfSongs(QStringLiteral("Songs"), ids, nullptr));
    QVERIFY(waitUntil(
        [&] {
            return host.evaluate(QStringLiteral("document.querySelectorAll('.card .art-tile').length"))
                       .toInt() == ids.size();
        },
        20000));
    QCOMPARE(host.evaluate(QStringLiteral("window.__imagesPut")).toInt(), 0);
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
