// The artwork scheme in a real web page, against a real image host on loopback.

#include "CanvasPageTestMain.h"
#include "WaitUntil.h"
#include "canvas/host/ArtworkByteCache.h"
#include "canvas/host/LirnArtworkSchemeHandler.h"
#include "canvas/host/MusicArtworkLookup.h"
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempXdg.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

using namespace lirn;
using lirn::test::CannedResponse;
using lirn::test::LoopbackHttpServer;

namespace {

// Exercises the artwork URL scheme end to end: a page's image element asks for an item address,
// the handler turns it into an id, a lookup turns the id into a source URL, and the bytes come
// from a loopback HTTP host. ArtworkPage bundles profile, handler and page, and reports each
// image's outcome through the document title. Page tests can therefore compare three views of one
// request: what the page saw, what the handler cached and how often the host was asked. Parsing of
// ids and the byte cache's eviction are checked directly, without a page.
QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// A page in a profile of its own with the artwork handler installed; images are requested
/// the way the canvas page requests them, through <img> elements.
struct ArtworkPage {
    // Item id to image URL. The default lookup reads it at each call, so a test can add or clear
    // entries after the page exists.
    QHash<QString, QUrl> sources;
    // Counts calls of the default lookup; it stays 0 when a test passes a lookup of its own.
    int lookups = 0;
    // Built without a storage name, so the profile is off the record and leaves nothing on disk
    // for a later run.
    std::unique_ptr<QWebEngineProfile> profile = std::make_unique<QWebEngineProfile>();
    // This struct does not delete the handler; it passes the profile to the handler's constructor
    // and keeps a plain pointer for cache checks.
    LirnArtworkSchemeHandler *handler = nullptr;
    std::unique_ptr<QWebEnginePage> page;
    // Number of the latest image request; loadImage raises it before use, so the first tag is 1.
    int serial = 0;

    /// Without a lookup of its own, the page's images come from sources.
    explicit ArtworkPage(LirnArtworkSchemeHandler::ArtworkLookup lookup = {}) {
        // The default lookup captures this, so the struct must stay at one address while the
        // handler lives. The unique_ptr members and the declared destructor already rule out
        // copies and moves.
        if (!lookup)
            lookup = [this](const QString &id) -> std::optional<QUrl> {
                ++lookups;
                const auto found = sources.constFind(id);
                if (found == sources.constEnd())
                    return std::nullopt;
                return *found;
            };
        handler = new LirnArtworkSchemeHandler(std::move(lookup), profile.get());
        // Has to happen before the page requests an image, or the engine would find no handler for
        // the scheme.
        profile->installUrlSchemeHandler(LirnArtworkSchemeHandler::schemeName(), handler);
        page = std::make_unique<QWebEnginePage>(profile.get());
        // Created before setHtml so that the end of the load cannot slip by unnoticed.
        QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
        // The base URL gives the document an https origin without being fetched; the invalid
        // top-level domain is reserved and resolves to nothing.
        page->setHtml(QStringLiteral("<!doctype html><html><body></body></html>"),
                      QUrl(QStringLiteral("https://canvas.lirn.invalid/")));
        // A constructor cannot return a failure to Qt Test, so a page that does not load within 20
        // seconds ends the whole program.
        if (!loaded.wait(20000))
            qFatal("the test page did not load");
    }

    // A page must be gone before its profile. Reverse member order would give the same result, but
    // the explicit resets keep it when members are moved around.
    ~ArtworkPage() {
        page.reset();
        profile.reset();
    }

    /// "loaded:<width>" or "failed", as the page's <img> saw it.
    QString loadImage(const QString &address) {
        // The tag ties a title to one request. It also makes equal outcomes differ, as in
        // loaded:3#1 and loaded:3#2; without it the second title would be no change and no signal
        // would come.
        const QString tag = QString::number(++serial);
        QSignalSpy titles(page.get(), &QWebEnginePage::titleChanged);
        // Both values are filled in by one arg call, so a percent sequence inside the address is
        // not mistaken for a place marker. The address lands in a single-quoted script string and
        // must hold no quote or backslash.
        page->runJavaScript(
            QStringLiteral("(function(){var i=new Image();"
                           "i.onload=function(){document.title='loaded:'+i.naturalWidth+'#%1';};"
                           "i.onerror=function(){document.title='failed#%1';};"
                           "i.src=%2;})()")
                .arg(tag, QStringLiteral("'") + address + QStringLiteral("'")));
        const QString suffix = QStringLiteral("#") + tag;
        // Checks the title before waiting, and again after each change, since a title without this
        // tag may arrive first. The 15 seconds start anew with each wait.
        while (!page->title().endsWith(suffix)) {
            if (!titles.wait(15000))
                return QStringLiteral("timeout");
        }
        // Cuts the tag off again: loaded:3#2 becomes loaded:3.
        return page->title().chopped(suffix.size());
    }

    // The id goes into the path unescaped. serial + 1 is the tag loadImage is about to take, so
    // the first request for a1 ends in a1?r=1. The handler leaves the query out of the id, so its
    // own cache still matches.
    QString loadItem(const QString &id) {
        // A query of its own per request keeps the engine's memory cache out of the way.
        return loadImage(QStringLiteral("lirn-art://item/") + id + QStringLiteral("?r=") +
                         QString::number(serial + 1));
    }
};

} // namespace

// Tests that need a host or a page build their own, so no cached image or request count carries
// over from one to the next. A slot ending in _data supplies the rows for the slot named before
// that ending.
class ArtworkSchemeTest : public QObject {
    Q_OBJECT
private slots:
    void itemIdFromAddress_data();
    void itemIdFromAddress();
    void servesAndKeepsImages();
    void servesUntypedImageBytes();
    void rejectsWhatIsNoImage_data();
    void rejectsWhatIsNoImage();
    void unknownAndUnusableSourcesAreNotFound_data();
    void unknownAndUnusableSourcesAreNotFound();
    void withdrawnRequestStillFillsTheCache();
    void downloadsHaveADeadline();
    void servesWhatTheMusicServiceKnows();
    void byteCacheKeepsTheRecentlyUsedWithinItsLimit();
};

void ArtworkSchemeTest::itemIdFromAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("id");
    QTest::newRow("plain") << "lirn-art://item/1440857781"
                           << "1440857781";
    QTest::newRow("library id") << "lirn-art://item/l.AbC123"
                                << "l.AbC123";
    // The host part plays no role; the id comes from the path alone.
    QTest::newRow("other host") << "lirn-art://elsewhere/1440857781"
                                << "1440857781";
    QTest::newRow("trailing slash") << "lirn-art://item/abc/"
                                    << "abc";
    QTest::newRow("query and fragment ignored") << "lirn-art://item/abc?x=1#top"
                                                << "abc";
    QTest::newRow("escaped") << "lirn-art://item/a%20b"
                             << "a b";
    // Decoding runs twice: a%2520b becomes a%20b, then a b.
    QTest::newRow("escaped twice") << "lirn-art://item/a%2520b"
                                   << "a b";
    // The first decoding gives 100%, and the lone percent sign left over must survive the second.
    QTest::newRow("percent that starts no escape") << "lirn-art://item/100%25"
                                                   << "100%";
    // The first decoding gives 50%zz; zz are no hex digits, so the second must leave the text as
    // it is.
    QTest::newRow("bad second escape") << "lirn-art://item/50%25zz"
                                       << "50%zz";
    QTest::newRow("no path") << "lirn-art://item"
                             << "";
    QTest::newRow("only a slash") << "lirn-art://item/"
                                  << "";
}

void ArtworkSchemeTest::itemIdFromAddress() {
    QFETCH(QString, address);
    QFETCH(QString, id);
    QCOMPARE(LirnArtworkSchemeHandler::itemID(QUrl(address)), id);
}

// The first load goes through lookup, host and cache; the later ones must stop at the cache.
void ArtworkSchemeTest::servesAndKeepsImages() {
    LoopbackHttpServer host;
    host.respond("GET", QStringLiteral("/art/a.png"), CannedResponse::bytes(pngBytes(3, 2), "image/png"));
    ArtworkPage page;
    page.sources.insert(QStringLiteral("a1"), host.url(QStringLiteral("/art/a.png")));

    // The width tells which image arrived: 3 is the width of the 3 by 2 picture set up above.
    QCOMPARE(page.loadItem(QStringLiteral("a1")), QStringLiteral("loaded:3"));
    QCOMPARE(host.requestsTo(QStringLiteral("/art/a.png")).size(), 1);
    QCOMPARE(page.handler->cachedImage(QStringLiteral("a1"))->contentType, QByteArray("image/png"));

    // Later requests are answered from memory, even once the item is unknown to the lookup.
    page.sources.clear();
    const int lookups = page.lookups;
    QCOMPARE(page.loadItem(QStringLiteral("a1")), QStringLiteral("loaded:3"));
    // Another host and another query still lead to the id a1, hence to the same cache entry.
    QCOMPARE(page.loadImage(QStringLiteral("lirn-art://another-host/a1?fresh")), QStringLiteral("loaded:3"));
    QCOMPARE(host.requestsTo(QStringLiteral("/art/a.png")).size(), 1);
    QCOMPARE(page.lookups, lookups);
}

void ArtworkSchemeTest::servesUntypedImageBytes() {
    LoopbackHttpServer host;
    // The empty content type leaves the handler to work out image/png from the bytes, which the
    // cached entry must then carry.
    host.respond("GET", QStringLiteral("/art/untyped"), CannedResponse::bytes(pngBytes(5, 5), QByteArray()));
    ArtworkPage page;
    page.sources.insert(QStringLiteral("u1"), host.url(QStringLiteral("/art/untyped")));

    QCOMPARE(page.loadItem(QStringLiteral("u1")), QStringLiteral("loaded:5"));
    QCOMPARE(page.handler->cachedImage(QStringLiteral("u1"))->contentType, QByteArray("image/png"));
}

void ArtworkSchemeTest::rejectsWhatIsNoImage_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    const QByteArray html("<!doctype html><html><body>Not here</body></html>");
    QTest::newRow("404 error page") << 404 << QByteArray("text/html") << html;
    // The body is a valid image here, so the status alone has to cause the refusal.
    QTest::newRow("500 with image bytes") << 500 << QByteArray("image/png") << pngBytes(2, 2);
    QTest::newRow("200 html page") << 200 << QByteArray("text/html; charset=utf-8") << html;
    // The opposite case: status and type are fine, but there is no body.
    QTest::newRow("200 empty image") << 200 << QByteArray("image/jpeg") << QByteArray();
    QTest::newRow("200 untyped text") << 200 << QByteArray() << QByteArray("just some text");
}

void ArtworkSchemeTest::rejectsWhatIsNoImage() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    LoopbackHttpServer host;
    const QString path = QStringLiteral("/art/flaky.png");
    host.respond("GET", path, CannedResponse::bytes(body, contentType, status));
    ArtworkPage page;
    page.sources.insert(QStringLiteral("f1"), host.url(path));

    QCOMPARE(page.loadItem(QStringLiteral("f1")), QStringLiteral("failed"));
    QVERIFY(!page.handler->cachedImage(QStringLiteral("f1")));
    // Nothing was kept: the next request asks the host again, and gets the image once it is there.
    QCOMPARE(page.loadItem(QStringLiteral("f1")), QStringLiteral("failed"));
    QCOMPARE(host.requestsTo(path).size(), 2);
    // Replaces the answer for the same path; the host's request log goes on, so the count below
    // moves from 2 to 3.
    host.respond("GET", path, CannedResponse::bytes(pngBytes(4, 4), "image/png"));
    QCOMPARE(page.loadItem(QStringLiteral("f1")), QStringLiteral("loaded:4"));
    QCOMPARE(host.requestsTo(path).size(), 3);
}

void ArtworkSchemeTest::unknownAndUnusableSourcesAreNotFound_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("unknown item") << QString();
    QTest::newRow("file link") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("ftp link") << QStringLiteral("ftp://127.0.0.1/a.png");
    QTest::newRow("data link") << QStringLiteral("data:image/png;base64,AAAA");
}

void ArtworkSchemeTest::unknownAndUnusableSourcesAreNotFound() {
    QFETCH(QString, source);
    LoopbackHttpServer host;
    ArtworkPage page;
    // An empty source leaves the table without x1, so the lookup finds nothing. The other rows do
    // return a URL, but one whose scheme the handler must turn down.
    if (!source.isEmpty())
        page.sources.insert(QStringLiteral("x1"), QUrl(source));
    QCOMPARE(page.loadItem(QStringLiteral("x1")), QStringLiteral("failed"));
    QVERIFY(!page.handler->cachedImage(QStringLiteral("x1")));
    QCOMPARE(host.requestCount(), 0);
}

void ArtworkSchemeTest::withdrawnRequestStillFillsTheCache() {
    LoopbackHttpServer host;
    const QString path = QStringLiteral("/art/slow.png");
    // The delay keeps the download open while the page moves on to another document.
    host.respond("GET", path, CannedResponse::bytes(pngBytes(6, 6), "image/png").withDelay(800));
    ArtworkPage page;
    page.sources.insert(QStringLiteral("s1"), host.url(path));

    // Runs the script directly, because loadImage would block until the image had arrived.
    page.page->runJavaScript(QStringLiteral("var slow=new Image(); slow.src='lirn-art://item/s1';"));
    // Without this wait the page could leave before the download had begun, and there would be
    // nothing to carry on.
    QVERIFY(host.waitForRequests(1, 15000));
    // Leaving the document withdraws its pending image request.
    QSignalSpy loaded(page.page.get(), &QWebEnginePage::loadFinished);
    page.page->setHtml(QStringLiteral("<!doctype html><html><body>next</body></html>"),
                       QUrl(QStringLiteral("https://canvas.lirn.invalid/")));
    QVERIFY(loaded.wait(15000));
    // The download must finish without a page waiting for it; the single host request checked
    // below shows that the later load came from the cache.
    QVERIFY(
        lirn::test::waitUntil([&] { return page.handler->cachedImage(QStringLiteral("s1")).has_value(); }));
    QCOMPARE(page.loadItem(QStringLiteral("s1")), QStringLiteral("loaded:6"));
    QCOMPARE(host.requestsTo(path).size(), 1);
}

void ArtworkSchemeTest::downloadsHaveADeadline() {
    // An image arriving a byte at a time never stalls long enough for a transfer time-out;
    // the deadline drops it all the same, and nothing is kept.
    LoopbackHttpServer host;
    const QString path = QStringLiteral("/art/trickle.png");
    host.respond("GET", path, CannedResponse::bytes(pngBytes(4, 4), "image/png").withDrip(40));
    ArtworkPage page;
    // Far below the 15 seconds loadImage waits, so a dropped download shows up as failed and not
    // as timeout.
    page.handler->setDownloadDeadline(std::chrono::milliseconds(300));
    page.sources.insert(QStringLiteral("t1"), host.url(path));
    QCOMPARE(page.loadItem(QStringLiteral("t1")), QStringLiteral("failed"));
    QVERIFY(!page.handler->cachedImage(QStringLiteral("t1")));
}

void ArtworkSchemeTest::servesWhatTheMusicServiceKnows() {
    LoopbackHttpServer host;
    // The path shows the size the lookup must fill into the template below: 600 by 600, although
    // the artwork itself is 3000 by 3000.
    host.respond("GET", QStringLiteral("/image/thumb/600x600bb.jpg"),
                 CannedResponse::bytes(pngBytes(7, 7), "image/jpeg"));
    lirn::test::TempXdg xdg;
    // Settings go to a temporary directory, so the user's own configuration is neither read nor
    // changed.
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    // Held by pointer so that the test can destroy the service while the page and its lookup live
    // on.
    auto music = std::make_unique<MusicService>(nullptr, nullptr, nullptr, &defaults);
    const auto artwork = applemusic::Artwork::fromJson(
        QJsonObject{{QStringLiteral("url"),
                     QString(host.baseURL().toString() + QStringLiteral("/image/thumb/{w}x{h}bb.jpg"))},
                    {QStringLiteral("width"), 3000},
                    {QStringLiteral("height"), 3000}});
    QVERIFY(artwork);
    music->catalog()->insertArtwork(QStringLiteral("1440857781"), *artwork);

    ArtworkPage page(musicServiceArtworkLookup(music.get()));

    QCOMPARE(page.loadItem(QStringLiteral("1440857781")), QStringLiteral("loaded:7"));
    QCOMPARE(page.loadItem(QStringLiteral("never-resolved")), QStringLiteral("failed"));
    // Once fetched, the image outlives the service's own cache entry.
    music->catalog()->setArtworkCache({});
    QCOMPARE(page.loadItem(QStringLiteral("1440857781")), QStringLiteral("loaded:7"));
    // One request in all: the second load of the known item came from memory, and the unknown item
    // had no URL to ask for.
    QCOMPARE(host.requestCount(), 1);
    // From here on the lookup has outlived its service and must report the item as unknown.
    music.reset();
    QCOMPARE(page.loadItem(QStringLiteral("never-resolved")), QStringLiteral("failed"));
}

void ArtworkSchemeTest::byteCacheKeepsTheRecentlyUsedWithinItsLimit() {
    ArtworkByteCache cache(100);
    const auto image = [](int size) { return ArtworkByteCache::Image{QByteArray(size, 'x'), "image/png"}; };
    cache.insert(QStringLiteral("a"), image(40));
    // 80 of 100 bytes are now in use, with a as the older entry.
    cache.insert(QStringLiteral("b"), image(40));
    // Despite its name, take leaves the image in the cache, as the check on a below confirms.
    QVERIFY(cache.take(QStringLiteral("a"))); // a is now the more recently used
    // Would bring the total to 120, so the least recently used entry, b, goes and 80 bytes remain.
    cache.insert(QStringLiteral("c"), image(40));
    QVERIFY(cache.contains(QStringLiteral("a")));
    QVERIFY(!cache.contains(QStringLiteral("b")));
    QVERIFY(cache.contains(QStringLiteral("c")));
    QCOMPARE(cache.sizeBytes(), 80);
    // Replacing an image counts its new size only; one larger than the limit is not kept.
    cache.insert(QStringLiteral("c"), image(60));
    QCOMPARE(cache.sizeBytes(), 100);
    // One byte over the limit on its own: it is turned away without pushing out a or c.
    cache.insert(QStringLiteral("huge"), image(101));
    QVERIFY(!cache.contains(QStringLiteral("huge")));
    QCOMPARE(cache.sizeBytes(), 100);
    // Fits exactly, but needs the whole limit, so both a and c have to go.
    cache.insert(QStringLiteral("d"), image(100));
    QCOMPARE(cache.sizeBytes(), 100);
    QVERIFY(cache.contains(QStringLiteral("d")) && !cache.contains(QStringLiteral("a")));
}

// Stands in for QTEST_MAIN, whose main would create the application without registering the URL
// schemes first.
LIRN_CANVAS_PAGE_TEST_MAIN(ArtworkSchemeTest)

#include "tst_artworkscheme.moc"
