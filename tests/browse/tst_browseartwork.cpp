/*
 * Checks how BrowseArtwork downloads, shrinks, remembers and forgets covers, using a local HTTP
 * server and temporary folders. Loads are coroutines that the tests start first and finish later
 * with QCoro::waitFor, which lets a second load or a clear fall in the middle of a download.
 * Covers for Discover go another way: their files are laid out by coverFileMap and read back by
 * prepareDiscoverCovers.
 */
#include "browse/BrowseArtwork.h"
#include "support/LoopbackHttpServer.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::test;
using namespace Qt::StringLiterals;

namespace {

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestBrowseArtwork : public QObject {
    Q_OBJECT

private slots:
    void coversAreJoinedAndDecodedAtTheSizeShown();
    void failedDownloadsGiveNoImage_data();
    void failedDownloadsGiveNoImage();
    void discoverCoversArePrunedAndReadBack();
    void clearDuringALoadKeepsNothing();
    void portraitKeys();
};

void TestBrowseArtwork::coversAreJoinedAndDecodedAtTheSizeShown() {
    LoopbackHttpServer server;
    // The delay keeps the first download open while the second load begins, so there is something
    // to join.
    server.respond("GET", u"/cover.png"_s,
                   CannedResponse::bytes(pngBytes(1200, 900), "image/png").withDelay(50));
    QTemporaryDir folder;
    BrowseArtwork artwork(folder.path());
    QCoro::Task<std::optional<QImage>> first = artwork.loadCover(server.url(u"/cover.png"_s));
    QCoro::Task<std::optional<QImage>> second = artwork.loadCover(server.url(u"/cover.png"_s));
    const std::optional<QImage> a = QCoro::waitFor(std::move(first));
    const std::optional<QImage> b = QCoro::waitFor(std::move(second));
    QVERIFY(a && b);
    // The longer side is cut to 512 and the ratio kept: 900 * 512 / 1200 = 384.
    QCOMPARE(a->size(), QSize(512, 384));
    QCOMPARE(b->size(), QSize(512, 384));
    QCOMPARE(server.requestCount(), 1);
    QVERIFY(artwork.cachedCover(server.url(u"/cover.png"_s)).has_value());
    // Not a Discover cover: nothing is written to the folder.
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

void TestBrowseArtwork::failedDownloadsGiveNoImage_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The body is a valid image, so only the status can make this load fail.
    QTest::newRow("404") << 404 << pngBytes(10, 10);
    QTest::newRow("304") << 304 << QByteArray();
    // Status and content type both look right here, and only decoding shows that the body is no
    // image.
    QTest::newRow("not an image") << 200 << QByteArray("<html>nope</html>");
}

void TestBrowseArtwork::failedDownloadsGiveNoImage() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    LoopbackHttpServer server;
    server.respond("GET", u"/c"_s, CannedResponse::bytes(body, "image/png", status));
    QTemporaryDir folder;
    BrowseArtwork artwork(folder.path());
    QCOMPARE(QCoro::waitFor(artwork.loadCover(server.url(u"/c"_s))), std::nullopt);
    // A failed load leaves nothing in the cache.
    QVERIFY(!artwork.cachedCover(server.url(u"/c"_s)));
}

void TestBrowseArtwork::discoverCoversArePrunedAndReadBack() {
    QTemporaryDir folder;
    BrowseArtwork artwork(folder.path());
    const QUrl kept(u"https://img.example/kept.jpg"_s);
    const QUrl missing(u"https://img.example/missing.jpg"_s);
    // The plain http address gets no file, so three addresses give two entries.
    const QHash<QUrl, QString> files =
        artwork.coverFileMap({kept, missing, QUrl(u"http://img.example/plain.jpg"_s)});
    QCOMPARE(files.size(), 2);
    QCOMPARE(QFileInfo(files.value(kept)).fileName().size(), 64);
    QFile file(files.value(kept));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngBytes(800, 800));
    file.close();
    // Neither this file nor the folder below belongs to a wanted cover, so preparing has to remove
    // both.
    QFile stray(folder.filePath(u"stray"_s));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    QDir(folder.path()).mkdir(u"old-folder"_s);

    QCoro::waitFor(artwork.prepareDiscoverCovers({kept, missing}));
    // The file on disk is 800 pixels wide, so the 512 limit is applied on reading too.
    QCOMPARE(artwork.cachedCover(kept)->size(), QSize(512, 512));
    QVERIFY(!artwork.cachedCover(missing));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(files.value(kept)).fileName()});
}

void TestBrowseArtwork::clearDuringALoadKeepsNothing() {
    LoopbackHttpServer server;
    server.respond("GET", u"/late.png"_s,
                   CannedResponse::bytes(pngBytes(20, 20), "image/png").withDelay(100));
    QTemporaryDir folder;
    BrowseArtwork artwork(folder.path());
    QCoro::Task<std::optional<QImage>> loading = artwork.loadCover(server.url(u"/late.png"_s));
    // Waits until the request has reached the server. Without this the clear could run before the
    // download is under way.
    QVERIFY(server.waitForRequests(1));
    artwork.clear();
    // The caller still gets the image it asked for, but it must not enter the cache that was
    // cleared meanwhile.
    QVERIFY(QCoro::waitFor(std::move(loading)).has_value());
    QVERIFY(!artwork.cachedCover(server.url(u"/late.png"_s)));
}

void TestBrowseArtwork::portraitKeys() {
    // The key joins the artist's key, catalog id and portrait address. Empty parts keep their
    // separators, so a change in either one gives a new key.
    QCOMPARE(BrowseArtwork::portraitKey(BrowseArtist{u"Ann"_s, u"ann"_s, {}, {}, {}, {}}), u"ann||"_s);
    QCOMPARE(BrowseArtwork::portraitKey(
                 BrowseArtist{u"Ann"_s, u"ann"_s, u"https://p.example/a"_s, u"12"_s, {}, {}}),
             u"ann|12|https://p.example/a"_s);
}

// QImage works without a GUI application, and the core application's event loop serves the
// downloads.
QTEST_GUILESS_MAIN(TestBrowseArtwork)
#include "tst_browseartwork.moc"
