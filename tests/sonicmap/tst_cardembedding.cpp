// One card's description, its embedding request against the loopback embedding service and
// its cover download.
#include "RecordingMapPage.h"
#include "core/Defaults.h"
#include "knowledge/WikipediaService.h"
#include "platform/network/SharedNetwork.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/VectorMath.h"
#include "support/EncyclopediaFake.h"
#include "support/GeminiEmbeddingFake.h"
#include "support/TempXdg.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// In a URL query, &, /, + and = would need escaping. The header check below compares the raw UTF-8
// bytes, so any escaping of the key on its way would show.
const QString kKey = QStringLiteral("AIza-te&st/key+=");

// Builds a job as if taken from a board card. A year of nullopt means the card has none, which is
// not the same as year 0. Changes a test makes to the returned item, such as adding notes, do not
// refresh the cache key.
PendingEmbedJob job(const QString &kind, const QString &title, const QString &subtitle,
                    std::optional<qint64> year = std::nullopt) {
    PendingEmbedJob j;
    j.item.shapeID = QStringLiteral("shape:1");
    j.item.kind = kind;
    j.item.title = title;
    j.item.subtitle = subtitle;
    j.item.releaseYear = year;
    // A kind the parser does not know becomes an album here instead of failing the test, so a
    // misspelt kind in a row shows only in the expected text.
    j.kind = canvasNodeKindFromRaw(kind).value_or(CanvasNodeKind::album);
    // Derived from the item, so it has to come after the item's fields are filled in.
    j.cacheKey = EmbeddingService::cacheKey(j.item);
    return j;
}

} // namespace

// Each test runs against its own settings file, store and loopback servers, built in init() and
// taken down in cleanup(), so request counts start from zero and no vector stored by one row can
// answer another.
class CardEmbeddingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cardText_data();
    void cardText();
    void requestCarriesTheKeyInAHeaderAndTheDocumentedBody();
    void failuresNameNeitherKeyNorAddress_data();
    void failuresNameNeitherKeyNorAddress();
    void rateLimitsAreWaitedOut_data();
    void rateLimitsAreWaitedOut();
    void waitingOutARateLimitIsCancellable();
    void coversAreImagesOfBoundedSize_data();
    void coversAreImagesOfBoundedSize();

private:
    std::unique_ptr<TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<GeminiEmbeddingFake> m_gemini;
    std::unique_ptr<EncyclopediaFake> m_encyclopedia;
    // Serves the cover pictures only. Being apart from the embedding server, it leaves that
    // server's last request and request count untouched by downloads.
    std::unique_ptr<LoopbackHttpServer> m_covers;
    std::unique_ptr<WikipediaService> m_wikipedia;
    std::unique_ptr<LirnStorage> m_storage;
    std::unique_ptr<RecordingMapPage> m_page;
    std::unique_ptr<EmbeddingService> m_service;
};

// Qt Test calls this before every test function and again before every data row. The order
// matters: the temporary directories come first because the settings and the store live in them,
// and the service comes last because it is handed references to nearly all the rest.
void CardEmbeddingTest::init() {
    m_xdg = std::make_unique<TempXdg>();
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    m_gemini = std::make_unique<GeminiEmbeddingFake>();
    m_gemini->setExpectedKey(kKey);
    // The service finds the loopback server through this setting; without it requests would not go
    // to the fake.
    m_defaults->setValue(EmbeddingService::baseURLKey(), m_gemini->baseURL());
    m_encyclopedia = std::make_unique<EncyclopediaFake>();
    m_covers = std::make_unique<LoopbackHttpServer>();
    m_wikipedia = std::make_unique<WikipediaService>();
    QVERIFY(m_wikipedia->setBaseURL(m_encyclopedia->baseURL()));
    // The switch is passed in through this source, so the process's own environment stays
    // unchanged.
    m_wikipedia->setEnvironmentSource([] {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LIRN_KNOWLEDGE_DISABLE"), QStringLiteral("1"));
        return environment;
    });
    auto opened = LirnStorage::open(m_xdg->dataHome());
    QVERIFY(opened.ok());
    m_storage = std::move(opened.value());
    m_page = std::make_unique<RecordingMapPage>();
    m_service =
        std::make_unique<EmbeddingService>(*m_page, nullptr, m_storage->knowledge(), m_storage->workspace(),
                                           *m_defaults, *m_wikipedia, SharedNetwork::application());
}

// Takes things down in the reverse order of init(), the service first because it was constructed
// with references to the others. Resetting an empty pointer does nothing, which matters for the
// row that has already destroyed the embedding server.
void CardEmbeddingTest::cleanup() {
    m_service.reset();
    m_page.reset();
    m_storage.reset();
    m_wikipedia.reset();
    m_covers.reset();
    m_encyclopedia.reset();
    m_gemini.reset();
    m_defaults.reset();
    m_xdg.reset();
}

void CardEmbeddingTest::cardText_data() {
    QTest::addColumn<PendingEmbedJob>("job");
    QTest::addColumn<std::optional<WikipediaSummary>>("summary");
    QTest::addColumn<QString>("text");
    // No summary at all, as opposed to a summary whose fields are empty: the first leaves out the
    // Context line, the second keeps it.
    const std::optional<WikipediaSummary> none;
    QTest::newRow("song") << job(u"song"_qs, u"Blue"_qs, u"Some Band"_qs, 1999) << none
                          << u"Track: Blue\nArtist: Some Band\nRelease Year: 1999"_qs;
    // An empty subtitle drops its whole line, leaving no label without a value.
    QTest::newRow("note without subtitle")
        << job(u"note"_qs, u"Idea"_qs, QString()) << none << u"Note: Idea"_qs;
    // Year 0 is a value that is present, so it is written; a test for non-zero in place of a test
    // for presence would lose this line.
    QTest::newRow("playlist, year 0")
        << job(u"playlist"_qs, u"Mix"_qs, QString(), 0) << none << u"Playlist: Mix\nRelease Year: 0"_qs;
    // Fixes the order of the lines when nearly everything is filled in: the card's own fields,
    // then the summary's description and extract, then the influences.
    PendingEmbedJob full = job(u"album"_qs, u"Dusk"_qs, u"The Owls"_qs);
    full.item.notes = u"late night"_qs;
    full.ombrelInfluences = u"A, B"_qs;
    QTest::newRow("everything") << full
                                << std::optional<WikipediaSummary>(
                                       WikipediaSummary{u"Dusk"_qs, u"1971 album"_qs, u"An album."_qs, {}})
                                << u"Album: Dusk\nArtist: The Owls\nCurator Note: late night\nDescription: "
                                   u"1971 album\nContext: An album.\n"
                                   "Documented Musical Influences: A, B"_qs;
    // The two empty strings are treated differently: the empty description loses its line, while
    // the empty extract still leaves "Context: " at the end.
    QTest::newRow("summary with an empty extract")
        << job(u"artist"_qs, u"X"_qs, QString())
        << std::optional<WikipediaSummary>(WikipediaSummary{u"X"_qs, {}, {}, {}})
        << u"Artist: X\nContext: "_qs;
    // 2000 characters go in and 900 come out, with no ellipsis or other mark at the cut.
    const QString extract = QString(1000, u'a') + QString(1000, u'b');
    QTest::newRow("long extract") << job(u"artist"_qs, u"X"_qs, QString())
                                  << std::optional<WikipediaSummary>(
                                         WikipediaSummary{u"X"_qs, {}, extract, {}})
                                  << u"Artist: X\nContext: "_qs + QString(900, u'a');
}

void CardEmbeddingTest::cardText() {
    QFETCH(PendingEmbedJob, job);
    QFETCH(std::optional<WikipediaSummary>, summary);
    QFETCH(QString, text);
    QCOMPARE(EmbeddingService::cardText(job, summary), text);
}

void CardEmbeddingTest::requestCarriesTheKeyInAHeaderAndTheDocumentedBody() {
    const QJsonArray parts{QJsonObject{{u"text"_qs, u"Album: Dusk"_qs}}};
    const auto vector = QCoro::waitFor(m_service->requestEmbedding(parts, kKey));
    // error() is read only on failure, because the macro may evaluate its message even when the
    // check passes.
    QVERIFY2(vector.ok(), vector.ok() ? "" : qPrintable(vector.error().description));
    QCOMPARE(vector->size(), 768);
    // The product of a vector with itself is its squared length, so this holds the result to unit
    // length within a small rounding margin.
    QVERIFY(std::abs(dotProduct(vector.value(), vector.value()) - 1.0f) < 1e-4f);
    const RecordedRequest sent = m_gemini->server().lastRequest();
    QCOMPARE(sent.path, GeminiEmbeddingFake::path());
    // The key must not travel in the address, where it could end up in logs and error texts.
    QVERIFY(!sent.url.hasQuery());
    QCOMPARE(sent.header("x-goog-api-key"), kKey.toUtf8());
    const QJsonObject body = sent.jsonBody();
    QCOMPARE(body.value(u"model"_qs).toString(), u"models/gemini-embedding-2"_qs);
    QCOMPARE(body.value(u"outputDimensionality"_qs).toInt(), 768);
    // The parts given by the caller reach the service unchanged and in the same order.
    QCOMPARE(body.value(u"content"_qs).toObject().value(u"parts"_qs).toArray(), parts);
}

// Only the beginning of each message is fixed, since the text after the colon in the first and
// last rows comes from the server or the network layer.
void CardEmbeddingTest::failuresNameNeitherKeyNorAddress_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("valueCount");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QString>("start");
    QTest::newRow("refused key") << u"AIza-wrong&key"_qs << -1 << false
                                 << u"AI provider returned HTTP 400: "_qs;
    // This row and the next lie on either side of 768: a short vector is not padded and a long one
    // is not cut down.
    QTest::newRow("short vector") << kKey << 767 << false
                                  << u"The embedding service returned 767 values instead of 768."_qs;
    QTest::newRow("long vector") << kKey << 1024 << false
                                 << u"The embedding service returned 1024 values instead of 768."_qs;
    QTest::newRow("no connection") << kKey << -1 << true << u"Could not reach the AI provider: "_qs;
}

void CardEmbeddingTest::failuresNameNeitherKeyNorAddress() {
    QFETCH(QString, key);
    QFETCH(int, valueCount);
    QFETCH(bool, serverDown);
    QFETCH(QString, start);
    m_gemini->setValueCount(valueCount);
    if (serverDown) {
        // The address has to be read while the server still exists. Destroying the server then
        // leaves nothing listening there, so the request fails to connect.
        const QString address = m_gemini->baseURL();
        m_gemini.reset();
        m_defaults->setValue(EmbeddingService::baseURLKey(), address);
    }
    const auto vector =
        QCoro::waitFor(m_service->requestEmbedding(QJsonArray{QJsonObject{{u"text"_qs, u"x"_qs}}}, key));
    QVERIFY(!vector.ok());
    const QString text = vector.error().description;
    QVERIFY2(text.startsWith(start), qPrintable(text));
    // The key, the method name in the path and the scheme are looked for separately, so a message
    // quoting just a piece of the request is caught too.
    QVERIFY(!text.contains(key));
    QVERIFY(!text.contains(u"embedContent"_qs));
    QVERIFY(!text.contains(u"http://"_qs));
}

// "times" is how many requests the server turns away, and "requests" is how many it should have
// seen in the end, the first one included.
void CardEmbeddingTest::rateLimitsAreWaitedOut_data() {
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("retryDelay");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("failure"); // empty: the vector comes
    QTest::newRow("a short wait is sat out") << 1 << u"1s"_qs << 2 << QString();
    // The server would refuse five times, but the service stops after the first request and two
    // repeats, 1 + 2 = 3, and reports the last refusal.
    QTest::newRow("twice at most")
        << 5 << u"1s"_qs << 3
        << u"Rate limited: try again in 1 s. Resource has been exhausted (e.g. check "
           "quota)."_qs;
    // With 120 s asked for, the service gives up after one request and passes the delay on in the
    // message. The rows do not fix where between 1 s and 120 s the limit lies.
    QTest::newRow("a long wait is not sat out")
        << 1 << u"120s"_qs << 1
        << u"Rate limited: try again in 120 s. Resource has been exhausted (e.g. check quota)."_qs;
}

void CardEmbeddingTest::rateLimitsAreWaitedOut() {
    QFETCH(int, times);
    QFETCH(QString, retryDelay);
    QFETCH(int, requests);
    QFETCH(QString, failure);
    m_gemini->setValueCount(768);
    m_gemini->setRateLimited(times, retryDelay);
    const auto vector =
        QCoro::waitFor(m_service->requestEmbedding(QJsonArray{QJsonObject{{u"text"_qs, u"x"_qs}}}, kKey));
    QCOMPARE(m_gemini->server().requestCount(), requests);
    QCOMPARE(vector.ok(), failure.isEmpty());
    if (!vector.ok())
        QCOMPARE(vector.error().description, failure);
}

void CardEmbeddingTest::waitingOutARateLimitIsCancellable() {
    // The delay is long enough that the test could not pass quickly by simply waiting it out.
    m_gemini->setRateLimited(1, u"50s"_qs);
    const CancelToken token;
    // A QCoro task starts running when it is called, so the request is under way before anything
    // waits for the result.
    auto requesting =
        m_service->requestEmbedding(QJsonArray{QJsonObject{{u"text"_qs, u"x"_qs}}}, kKey, token);
    // Cancelling only after the server has seen the request makes sure that a request already sent
    // is what gets cancelled.
    QVERIFY(m_gemini->server().waitForRequests(1));
    token.cancel();
    const auto vector = QCoro::waitFor(std::move(requesting));
    QVERIFY(!vector.ok());
    QCOMPARE(vector.error().description, u"The AI request was cancelled."_qs);
    // Still one request: the cancelled call must not try again.
    QCOMPARE(m_gemini->server().requestCount(), 1);
}

// An empty type means the cover is left out. A bad cover never fails the job; the card is then
// embedded from its text alone.
void CardEmbeddingTest::coversAreImagesOfBoundedSize_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("png") << u"/png"_qs << u"image/png"_qs;
    QTest::newRow("no type declared") << u"/untyped"_qs << u"image/jpeg"_qs;
    QTest::newRow("not found") << u"/missing"_qs << QString();
    QTest::newRow("an error page") << u"/html"_qs << QString();
    QTest::newRow("far too large") << u"/huge"_qs << QString();
    QTest::newRow("empty") << u"/empty"_qs << QString();
}

void CardEmbeddingTest::coversAreImagesOfBoundedSize() {
    QFETCH(QString, path);
    QFETCH(QString, mimeType);
    // These bytes are no complete picture and are still accepted, so the image data itself is not
    // checked.
    m_covers->respond("GET", u"/png"_qs, CannedResponse::bytes("\x89PNG....", "image/png"));
    CannedResponse untyped = CannedResponse::bytes("\xff\xd8\xff", QByteArray());
    m_covers->respond("GET", u"/untyped"_qs, untyped);
    m_covers->respond("GET", u"/html"_qs, CannedResponse::bytes("<html>nope</html>", "text/html"));
    // Declared as an image like the accepted ones, so the type cannot be what rules it out.
    m_covers->respond("GET", u"/huge"_qs, CannedResponse::bytes(QByteArray(5'000'000, 'x'), "image/jpeg"));
    m_covers->respond("GET", u"/empty"_qs, CannedResponse::bytes(QByteArray(), "image/jpeg"));

    PendingEmbedJob card = job(u"album"_qs, u"Dusk"_qs, u"The Owls"_qs);
    card.artworkURL = m_covers->url(path);
    // Both flags are on, yet no audio may be reported: the job was given a cover address and
    // nothing else to fetch.
    const auto result = QCoro::waitFor(m_service->embedJob(card, true, true, kKey));
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description));
    QCOMPARE(result->includedArtwork, !mimeType.isEmpty());
    QVERIFY(!result->includedAudio);
    const QJsonArray parts = m_gemini->server()
                                 .lastRequest()
                                 .jsonBody()
                                 .value(u"content"_qs)
                                 .toObject()
                                 .value(u"parts"_qs)
                                 .toArray();
    // The text always comes first and the cover, if there is one, second.
    QCOMPARE(parts.size(), mimeType.isEmpty() ? 1 : 2);
    QCOMPARE(parts.at(0).toObject().value(u"text"_qs).toString(), u"Album: Dusk\nArtist: The Owls"_qs);
    if (!mimeType.isEmpty())
        QCOMPARE(parts.at(1).toObject().value(u"inlineData"_qs).toObject().value(u"mimeType"_qs).toString(),
                 mimeType);
}

// Runs without a GUI but with a core application, whose event loop the sockets and QCoro::waitFor
// need.
QTEST_GUILESS_MAIN(CardEmbeddingTest)
#include "tst_cardembedding.moc"
