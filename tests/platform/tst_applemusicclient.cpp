// The Apple Music client against the loopback fake over real HTTP; the tokens live in a
// throwaway keyring (see with-keyring.sh).
#include "core/Clock.h"
#include "core/Defaults.h"
#include "platform/applemusic/Album.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/Artist.h"
#include "platform/applemusic/Playlist.h"
#include "platform/applemusic/Song.h"
#include "platform/network/SharedNetwork.h"
#include "support/AppleMusicFake.h"
#include "support/FloodingHttpServer.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace lirn;
using namespace lirn::applemusic;
using lirn::test::AppleMusicFake;
using lirn::test::CannedResponse;

// Exercises the client's public calls and checks both the result each one returns and the requests
// the fake recorded for it. The token store is filled once and shared, while init builds a new
// fake and a new client before each test and each data row, so request counts start at zero. A
// function ending in _data supplies rows, and Qt Test runs the function of the same name once per
// row. Client calls return tasks, and QCoro::waitFor turns the event loop until a task has
// finished. The two metatype declarations let these types serve as data columns.
Q_DECLARE_METATYPE(lirn::applemusic::AppleMusicError)
Q_DECLARE_METATYPE(lirn::test::CannedResponse)

namespace {

// Keeps the order of the list and any duplicates, so comparing the result checks the sequence as
// well as the membership.
QStringList idsOf(const QList<MusicResource> &resources) {
    QStringList ids;
    for (const MusicResource &resource : resources)
        ids.append(resource.id());
    return ids;
}

// Works on the items the collection already holds; a further page behind its next link is not part
// of the answer.
QStringList idsOf(const ResourceCollection &collection) {
    return idsOf(collection.items());
}

} // namespace

// Qt Test finds the tests through the meta-object, so a test has to be declared under private
// slots to run at all. They run in the order of declaration.
class AppleMusicClientTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test. A failed check in it keeps all the tests
    // from running.
    void initTestCase();
    // Called before each test function and again before each row of a data-driven one.
    void init();
    // Called after each test or row, even when a check in it failed and returned early.
    void cleanup();

    void sendsTokensAsHeadersAndReadsTheStorefrontOnce();
    void storefrontFallsBackToTheSetting();
    void search_data();
    void search();
    void resourcesWithRelationshipsAndViews();
    void unknownIdIsAbsent();
    void idsAreSentInBatches_data();
    void idsAreSentInBatches();
    void idsStayOnePathSegment_data();
    void idsStayOnePathSegment();
    void libraryListing();
    void allPagesFollowsNext();
    void recentActivity();
    void repeatedNextLinkFails();
    void relationshipBatches();
    void statusesMapToErrors_data();
    void statusesMapToErrors();
    void networkFailure();
    void destroyingTheClientEndsWaitingRequests();
    void missingTokensSendNothing();
    void addressesStayOnTheApiHost_data();
    void addressesStayOnTheApiHost();
    void baseUrlRules_data();
    void baseUrlRules();
    void settingsComeFromTheDefaults();
    void dataRequestsAndWrites();
    void mediaDownloads_data();
    void mediaDownloads();
    void repliesHaveACapAndADeadline_data();
    void repliesHaveACapAndADeadline();
    void retryAfterIsReadAndBounded_data();
    void retryAfterIsReadAndBounded();
    void endlessNextChainsStopAtTheCap();
    void aFloodIsStoppedNearTheCap();
    void retryAfterHoldsBackEveryRequest();
    void aSearchHasOneBudget();

private:
    // The client is given a raw pointer to this store, so the store has to outlive it. Members are
    // destroyed in reverse order, which is why it is declared ahead of m_client.
    std::unique_ptr<AppleMusicTokenStore> m_tokens;
    std::unique_ptr<AppleMusicFake> m_fake;
    // Held by pointer so that a test can destroy the client midway and look at what becomes of its
    // pending tasks.
    std::unique_ptr<AppleMusicClient> m_client;
};

// Saves both tokens and then reads them through a new store object, so the values compared at the
// end cannot come from the memory of the store that wrote them.
void AppleMusicClientTest::initTestCase() {
    m_tokens = std::make_unique<AppleMusicTokenStore>();
    QVERIFY(QCoro::waitFor(m_tokens->setDeveloperToken(AppleMusicFake::developerToken())).ok());
    QVERIFY(QCoro::waitFor(m_tokens->setMusicUserToken(AppleMusicFake::musicUserToken())).ok());
    // A second store reads them back from the keychain, as the application does at start.
    m_tokens = std::make_unique<AppleMusicTokenStore>();
    // The new store is loaded before its getters are compared and before any client uses it; each
    // later test relies on these two tokens.
    QVERIFY(QCoro::waitFor(m_tokens->load()).ok());
    QCOMPARE(m_tokens->developerToken(), AppleMusicFake::developerToken());
    QCOMPARE(m_tokens->musicUserToken(), AppleMusicFake::musicUserToken());
}

// The new client has not learned a storefront yet, so the first catalog call of a test normally
// adds a storefront request to the fake's record. Tests that count requests have to allow for it.
void AppleMusicClientTest::init() {
    m_fake = std::make_unique<AppleMusicFake>();
    QVERIFY(m_fake->isListening());
    m_client = std::make_unique<AppleMusicClient>(m_tokens.get(), SharedNetwork::application());
    // Done before a test can make a request, so that traffic goes to the fake and not to the
    // address of the real service.
    QVERIFY(m_client->setBaseURL(m_fake->baseURL()));
}

// The client goes before the fake and the token store, so requests still waiting are cancelled
// while the objects they depend on exist. Resetting the clock keeps a fixed time set in one test
// from reaching the next.
void AppleMusicClientTest::cleanup() {
    m_client.reset();
    m_fake.reset();
    Clock::reset();
}

// Two equal searches must produce three requests, not four: one storefront lookup, whose answer is
// then reused, and the two searches.
void AppleMusicClientTest::sendsTokensAsHeadersAndReadsTheStorefrontOnce() {
    CatalogSearchRequest request{QStringLiteral("harbour"), {ResourceKind::song}, 5, 0};
    QVERIFY(QCoro::waitFor(m_client->searchCatalog(request)).ok());
    QVERIFY(QCoro::waitFor(m_client->searchCatalog(request)).ok());
    // The value comes from the fake's storefront reply, and it is also the path segment expected
    // in both search requests below.
    QCOMPARE(m_client->storefront(), QStringLiteral("gb"));

    const auto requests = m_fake->requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).path, QStringLiteral("/v1/me/storefront"));
    QCOMPARE(requests.at(1).path, QStringLiteral("/v1/catalog/gb/search"));
    QCOMPARE(requests.at(2).path, QStringLiteral("/v1/catalog/gb/search"));
    // The loop covers the storefront lookup too, so the header rule holds for account and catalog
    // requests alike.
    for (const auto &recorded : requests) {
        QCOMPARE(recorded.header("Authorization"), "Bearer " + AppleMusicFake::developerToken().toUtf8());
        QCOMPARE(recorded.header("Music-User-Token"), AppleMusicFake::musicUserToken().toUtf8());
        // Addresses tend to end up in logs and caches, where headers usually do not, so neither
        // token may appear in one.
        QVERIFY(!recorded.url.toString().contains(AppleMusicFake::developerToken()));
        QVERIFY(!recorded.url.toString().contains(QStringLiteral("test-music-user-token")));
    }
}

void AppleMusicClientTest::storefrontFallsBackToTheSetting() {
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    // The 429 carries no Retry-After value, so it fails the lookup without imposing a delay on the
    // catalog requests that follow.
    m_fake->respond("GET", QStringLiteral("/v1/me/storefront"), AppleMusicFake::tooManyRequests({}));
    // Given in capitals but expected in lower case in the paths below, so the client has to
    // normalise it.
    m_client->setDefaultStorefront(QStringLiteral("DE"));
    CatalogSearchRequest request{QStringLiteral("harbour"), {ResourceKind::song}, 5, 0};
    QVERIFY(QCoro::waitFor(m_client->searchCatalog(request)).ok());
    QVERIFY(QCoro::waitFor(m_client->catalogResource(ResourceKind::song, QStringLiteral("1001"))).ok());
    // Two catalog calls but one lookup: the failure is remembered, and the account is not asked
    // again before each request.
    QCOMPARE(m_fake->requestsTo(QStringLiteral("/v1/me/storefront")).size(), 1);
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/v1/catalog/de/")).size(), 2);

    // The setting stands in for a while only: later the account is asked again, and once it
    // answers, catalog requests go to its own storefront.
    m_fake->clearRoutes();
    // One second more than the interval, so the result does not depend on whether the exact
    // boundary already counts as elapsed.
    Clock::advance(double(AppleMusicClient::storefrontRetryInterval.count()) + 1.0);
    QVERIFY(QCoro::waitFor(m_client->searchCatalog(request)).ok());
    // The recorded requests were not cleared, so this total is the failed lookup plus the new one.
    QCOMPARE(m_fake->requestsTo(QStringLiteral("/v1/me/storefront")).size(), 2);
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/v1/catalog/gb/")).size(), 1);
    QCOMPARE(m_client->storefront(), QStringLiteral("gb"));

    // A storefront that could leave its path segment is refused like a failure.
    m_fake->respond("GET", QStringLiteral("/v1/me/storefront"),
                    CannedResponse::jsonText(R"({"data":[{"id":"../me","type":"storefronts"}]})"));
    // Drops the storefront learned above, so that the refresh cannot be answered from the
    // remembered gb.
    m_client->resetStorefront();
    QCOMPARE(QCoro::waitFor(m_client->refreshStorefront()).error(), AppleMusicError::decoding);
}

// Each row gives a request and what should come of it: the types parameter as sent, the ids found
// and whether more songs follow. Rows without albums expect an empty list there, not an error.
void AppleMusicClientTest::search_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QList<ResourceKind>>("types");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("sentTypes");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<QStringList>("albums");
    QTest::addColumn<bool>("songsHaveNext");

    // The order counts, because the types parameter is compared as text and has to read
    // songs,albums.
    const QList<ResourceKind> songsAndAlbums{ResourceKind::song, ResourceKind::album};
    QTest::newRow("two types") << QStringLiteral("harbour lights") << songsAndAlbums << 10 << 0
                               << QStringLiteral("songs,albums") << QStringList{"1001", "1004"}
                               << QStringList{"2001", "2002"} << false;
    // Two songs match harbour, 1001 and 1004. With a limit of 1 the first comes back and a next
    // link points to the other.
    QTest::newRow("limit and next") << QStringLiteral("harbour") << QList<ResourceKind>{ResourceKind::song}
                                    << 1 << 0 << QStringLiteral("songs") << QStringList{"1001"}
                                    << QStringList{} << true;
    // The same search one step on: offset 1 skips 1001 and returns 1004, the last match, so no
    // next link is expected.
    QTest::newRow("offset") << QStringLiteral("harbour") << QList<ResourceKind>{ResourceKind::song} << 1 << 1
                            << QStringLiteral("songs") << QStringList{"1004"} << QStringList{} << false;
    // The API allows at most 25 per type; a larger limit is clamped rather than refused.
    QTest::newRow("limit clamped") << QStringLiteral("nova") << QList<ResourceKind>{ResourceKind::album}
                                   << 500 << 0 << QStringLiteral("albums") << QStringList{}
                                   << QStringList{"2001", "2002", "2003"} << false;
    // An empty list of kinds is not sent as an empty parameter; it stands for songs, albums,
    // artists and playlists, in that order.
    QTest::newRow("no kinds means the four")
        << QStringLiteral("glasshouse") << QList<ResourceKind>{} << 5 << 0
        << QStringLiteral("songs,albums,artists,playlists") << QStringList{"1007"} << QStringList{} << false;
    // The term goes out as built, white space and all (the service does its own trimming).
    QTest::newRow("spaces kept") << QStringLiteral("  harbour ") << QList<ResourceKind>{ResourceKind::song}
                                 << 5 << 0 << QStringLiteral("songs") << QStringList{"1001", "1004"}
                                 << QStringList{} << false;
    // An unescaped ampersand would end the term and start another parameter. No song matches, so
    // what this row proves is that the whole term arrives.
    QTest::newRow("characters of the query syntax")
        << QStringLiteral("sun/moon: back & home") << QList<ResourceKind>{ResourceKind::song} << 5 << 0
        << QStringLiteral("songs") << QStringList{} << QStringList{} << false;
}

// Checks the parsed reply first and then the one search request behind it, since a wrong parameter
// could still happen to give the right ids.
void AppleMusicClientTest::search() {
    QFETCH(QString, term);
    QFETCH(QList<ResourceKind>, types);
    QFETCH(int, limit);
    QFETCH(int, offset);
    QFETCH(QString, sentTypes);
    QFETCH(QStringList, songs);
    QFETCH(QStringList, albums);
    QFETCH(bool, songsHaveNext);

    const auto results =
        QCoro::waitFor(m_client->searchCatalog(CatalogSearchRequest{term, types, limit, offset}));
    // Has to pass before the result is dereferenced, because a failed result holds an error and no
    // value.
    QVERIFY(results.ok());
    QCOMPARE(idsOf(results->songs), songs);
    QCOMPARE(idsOf(results->albums), albums);
    QCOMPARE(results->songs.hasNextBatch(), songsHaveNext);

    // Matching the exact path leaves out the storefront lookup that comes before the search.
    const auto sent = m_fake->requestsTo(QStringLiteral("/v1/catalog/gb/search"));
    QCOMPARE(sent.size(), 1);
    // The value is compared after decoding, so it must equal the original term, outer spaces
    // included.
    QCOMPARE(sent.first().queryValue(QStringLiteral("term")), term);
    QCOMPARE(AppleMusicFake::queryList(sent.first(), QStringLiteral("types")).join(u','), sentTypes);
    // A limit of 500 is expected as 25, while 10 goes out unchanged.
    QCOMPARE(sent.first().queryValue(QStringLiteral("limit")).toInt(), std::min(limit, 25));
}

// Looks up one resource of each catalog kind and reads it through its typed wrapper, covering
// plain attributes, embedded relationships, views and artwork addresses.
void AppleMusicClientTest::resourcesWithRelationshipsAndViews() {
    // The first of the three lists names relationships to embed, and the third names views, as the
    // artist lookup below shows.
    const auto song = QCoro::waitFor(m_client->catalogResource(ResourceKind::song, QStringLiteral("1001"),
                                                               {{QStringLiteral("albums")}, {}, {}}));
    // The result has two layers: ok() tells whether the request worked, has_value() whether the
    // resource exists. Both are checked before the double dereference.
    QVERIFY(song.ok() && song->has_value());
    const Song s(**song);
    QCOMPARE(s.name(), QStringLiteral("Harbour Lights"));
    QCOMPARE(s.artistName(), QStringLiteral("Nova Quartet"));
    QCOMPARE(s.durationSeconds(), 221.0);
    QCOMPARE(s.previewURL(), m_fake->url(QStringLiteral("/preview/1001.wav")));
    QVERIFY(s.albums().has_value());
    // Reading a name, and not just an id, shows that the related album arrived with its
    // attributes.
    QCOMPARE(Album(s.albums()->items().first()).name(), QStringLiteral("Harbour Lights"));
    // The wanted size becomes part of the address: 300 by 300 ends in 300x300bb.jpg.
    QCOMPARE(s.artwork()->url(300, 300), m_fake->url(QStringLiteral("/image/thumb/2001/300x300bb.jpg")));
    QCOMPARE(s.artwork()->backgroundColorHex(), QStringLiteral("#1D3557"));
    // Fetches an address built for another size, 64 by 48, so the generated link is shown to lead
    // to an image as well as to look right.
    QCOMPARE(QCoro::waitFor(m_client->downloadMedia(s.artwork()->url(64, 48)))->mimeType,
             QStringLiteral("image/jpeg"));

    const auto artist = QCoro::waitFor(m_client->catalogResource(ResourceKind::artist, QStringLiteral("3001"),
                                                                 {{}, {}, {QStringLiteral("top-songs")}}));
    QVERIFY(artist.ok() && artist->has_value());
    // The order is the one the view gives, not the order of the ids. The parentheses keep the
    // commas inside the braces from being read as separators of macro arguments.
    QCOMPARE(idsOf(*Artist(**artist).topSongs()), (QStringList{"1002", "1001", "1004", "1003"}));
    QCOMPARE(Song(Artist(**artist).topSongs()->items().first()).name(),
             QStringLiteral("Night Song (feat. A Guest)"));
    QCOMPARE(AppleMusicFake::queryList(m_fake->lastRequest(), QStringLiteral("views")),
             QStringList{"top-songs"});

    // No relationship is asked for here, yet the tracks are expected, because the reply for an
    // album carries them by itself.
    const auto album = QCoro::waitFor(m_client->catalogResource(ResourceKind::album, QStringLiteral("2001")));
    QVERIFY(album.ok() && album->has_value());
    const Album a(**album);
    QCOMPARE(idsOf(*a.tracks()), (QStringList{"1001", "1002", "1003"}));
    // The third track, 1003, has no preview. That has to show as an absent value and not as an
    // empty address.
    QVERIFY(!Song(a.tracks()->items().at(2)).previewURL().has_value());
    QCOMPARE(a.releaseYear(), 2009);
    QCOMPARE(a.editorialNotes()->shortNotes, QStringLiteral("Harbour Lights, briefly."));

    const auto playlist =
        QCoro::waitFor(m_client->catalogResource(ResourceKind::playlist, QStringLiteral("pl.5001")));
    QVERIFY(playlist.ok() && playlist->has_value());
    QCOMPARE(Playlist(**playlist).curatorName(), QStringLiteral("Lirn Editors"));
    // As with the album, the tracks are there without being requested, and they keep the
    // playlist's own order.
    QCOMPARE(idsOf(*Playlist(**playlist).tracks()), (QStringList{"1001", "1005", "1007"}));
}

// Looking up an id the catalog lacks is a successful call with no value. The same status fetched
// through page() is the error notFound, as the status table further down shows.
void AppleMusicClientTest::unknownIdIsAbsent() {
    const auto missing =
        QCoro::waitFor(m_client->catalogResource(ResourceKind::song, QStringLiteral("999999")));
    QVERIFY(missing.ok());
    QVERIFY(!missing->has_value());
}

// Each row gives the number of ids, the batch size asked for and the sizes of the requests that
// should result.
void AppleMusicClientTest::idsAreSentInBatches_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<QList<int>>("sentSizes");
    // 650 ids at 300 per request make two full batches and a last one of 50.
    QTest::newRow("api limit") << 650 << AppleMusicClient::maxIdsPerRequest << QList<int>{300, 300, 50};
    QTest::newRow("small batches") << 5 << 2 << QList<int>{2, 2, 1};
    // A batch size of 1000 is lowered to 300, so 301 ids need a second request for the one left
    // over.
    QTest::newRow("oversized batch clamped") << 301 << 1000 << QList<int>{300, 1};
    QTest::newRow("one batch") << 3 << 20 << QList<int>{3};
}

// Splitting must not show to the caller: the songs come back as one list in the order of the ids,
// and ids without a song are left out without failing the call.
void AppleMusicClientTest::idsAreSentInBatches() {
    QFETCH(int, count);
    QFETCH(int, batchSize);
    QFETCH(QList<int>, sentSizes);
    // Known songs spread among unknown ids, in an order the reply must keep.
    QStringList ids;
    // Deliberately not in ascending order, so that a reply sorted by id would be noticed.
    const QStringList known{"1008", "1001", "1005"};
    // Index 0 becomes 1008, index 100 becomes 1001 and index 200 becomes 1005, as far as count
    // reaches. Other positions get 500000 plus the index, so index 7 is 500007.
    for (int i = 0; i < count; ++i)
        ids.append(i % 100 == 0 && i / 100 < known.size() ? known.at(i / 100) : QString::number(500000 + i));

    const auto songs = QCoro::waitFor(m_client->catalogResources(ResourceKind::song, ids, {}, batchSize));
    QVERIFY(songs.ok());
    QStringList expected;
    // Builds the expectation from the ids themselves, which keeps the order and passes over the
    // unknown ones.
    for (const QString &id : ids) {
        if (known.contains(id))
            expected.append(id);
    }
    QCOMPARE(idsOf(*songs), expected);

    // The path names the songs collection without an id, so the storefront lookup is not counted
    // among the batches.
    const auto sent = m_fake->requestsTo(QStringLiteral("/v1/catalog/gb/songs"));
    QList<int> sizes;
    QStringList allSent;
    for (const auto &request : sent) {
        const QStringList batch = AppleMusicFake::queryList(request, QStringLiteral("ids"));
        sizes.append(int(batch.size()));
        allSent.append(batch);
    }
    QCOMPARE(sizes, sentSizes);
    // Joined together, the batches must give the original list again: nothing lost, repeated or
    // moved.
    QCOMPARE(allSent, ids);
}

// The ids contain characters that mean something in a URL. The sent column tells whether a request
// is expected or whether the client answers by itself.
void AppleMusicClientTest::idsStayOnePathSegment_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("sent");
    QTest::newRow("parent steps") << QStringLiteral("../me/library") << true;
    QTest::newRow("slash and query") << QStringLiteral("a/b?x=1") << true;
    QTest::newRow("fragment") << QStringLiteral("1001#frag") << true;
    // The percent signs are part of the id, so they need escaping themselves. Otherwise the server
    // would decode %2F into a slash that the id does not contain.
    QTest::newRow("encoded slash") << QStringLiteral("..%2F..%2Fme") << true;
    QTest::newRow("query injection") << QStringLiteral("1001?include=albums&ids=1002") << true;
    QTest::newRow("library id") << QStringLiteral("l.LA2001") << true;
    // Escaping does not help with dot segments, since URL handling may treat an encoded dot like a
    // plain one and step up a level. Such an id is answered as absent without a request.
    QTest::newRow("dots only") << QStringLiteral("..") << false;
    QTest::newRow("one dot") << QStringLiteral(".") << false;
}

// Whatever the id contains, the outcome is a plain absent song, and the text of the id must not
// change which resource is asked for.
void AppleMusicClientTest::idsStayOnePathSegment() {
    QFETCH(QString, id);
    QFETCH(bool, sent);
    const auto result = QCoro::waitFor(m_client->catalogResource(ResourceKind::song, id));
    QVERIFY(result.ok());
    QVERIFY2(!result->has_value(), "no such song exists");

    // The prefix covers the whole catalog, so a request that strayed to another catalog path would
    // be counted too.
    const auto requests = m_fake->requestsUnder(QStringLiteral("/v1/catalog/"));
    QCOMPARE(requests.size(), sent ? 1 : 0);
    // Only the catalog was asked; the library and other resources were never reached.
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/v1/me/library")).size(), 0);
    if (!sent)
        return;
    // The path is split while still encoded. After decoding, a slash from the id would look like a
    // separator and the count would mean nothing.
    const QStringList segments =
        AppleMusicFake::encodedPath(requests.first()).split(u'/', Qt::SkipEmptyParts);
    // v1, catalog, gb, songs and the id. An id that broke out of its segment would add to these or
    // take some away.
    QCOMPARE(segments.size(), 5);
    QCOMPARE(segments.mid(0, 4), (QStringList{"v1", "catalog", "gb", "songs"}));
    // Decoding once must give back the id exactly, which rules out both missing and doubled
    // escaping.
    QCOMPARE(QUrl::fromPercentEncoding(segments.at(4).toLatin1()), id);
    // A question mark in the id has to stay in the path; if it did not, the text after it would
    // show up here as parameters.
    QVERIFY(requests.first().url.query().isEmpty());
}

// Sends three library requests that cover sorting and clamping, the two sources of a catalog id,
// and filtering by ids.
void AppleMusicClientTest::libraryListing() {
    LibraryRequest request;
    request.kind = ResourceKind::album;
    // The true stands for descending order, which goes out as a minus sign before the key:
    // -dateAdded.
    request.sort = LibrarySort{LibrarySort::Key::dateAdded, true};
    request.include = {QStringLiteral("catalog")};
    // Above what the library accepts per page; it is expected as 100 in the request, where the
    // catalog search limit is 25.
    request.limit = 500;
    const auto albums = QCoro::waitFor(m_client->library(request));
    QVERIFY(albums.ok());
    QCOMPARE(idsOf(*albums), (QStringList{"l.LA2004", "l.LA2003", "l.LA2001"}));
    QCOMPARE(albums->total(), 3);
    QCOMPARE(Album(albums->items().at(1)).catalogID(), QStringLiteral("2003"));
    // An album without a catalog counterpart yields no value, which callers must be able to tell
    // from an empty id.
    QCOMPARE(Album(albums->items().at(0)).catalogID(), std::nullopt);
    const auto sent = m_fake->lastRequest();
    QCOMPARE(sent.path, QStringLiteral("/v1/me/library/albums"));
    QCOMPARE(sent.queryValue(QStringLiteral("sort")), QStringLiteral("-dateAdded"));
    QCOMPARE(sent.queryValue(QStringLiteral("limit")), QStringLiteral("100"));

    // The catalog id comes from the relationship when the play parameters carry none.
    request = LibraryRequest{ResourceKind::artist, {}, LibrarySort{}, 25, 0, {QStringLiteral("catalog")}};
    const auto artists = QCoro::waitFor(m_client->library(request));
    QVERIFY(artists.ok());
    // The first artist has a related catalog item to take the id from; the second has none and
    // stays without one.
    QCOMPARE(Artist(artists->items().at(0)).catalogID(), QStringLiteral("3001"));
    QCOMPARE(Artist(artists->items().at(1)).catalogID(), std::nullopt);

    // Filtering by id; an id holding a comma stays one id.
    request =
        LibraryRequest{ResourceKind::song, {QStringLiteral("i.LS1005"), QStringLiteral("i.LS1001,i.LS1002")}};
    const auto songs = QCoro::waitFor(m_client->library(request));
    QVERIFY(songs.ok());
    // If the second id were split at its comma, 1001 and 1002 would be requested as well. Kept
    // whole it matches nothing, so a single song remains.
    QCOMPARE(idsOf(*songs), QStringList{"i.LS1005"});
    // A request by ids names its items: no paging parameters go with it.
    QVERIFY(!m_fake->lastRequest().query.hasQueryItem(QStringLiteral("limit")));
    QVERIFY(!m_fake->lastRequest().query.hasQueryItem(QStringLiteral("offset")));
    // This library song does carry play parameters, so its catalog id is read directly from them.
    QCOMPARE(Song(songs->items().first()).playParameters()->catalogID, QStringLiteral("1005"));
    QVERIFY(Song(songs->items().first()).isLibrary());
}

// Walks seven library songs in pages of three, first to the end and then with a cap on the number
// of pages.
void AppleMusicClientTest::allPagesFollowsNext() {
    const auto all = QCoro::waitFor(m_client->allPages(QStringLiteral("/v1/me/library/songs?limit=3")));
    QVERIFY(all.ok());
    QCOMPARE(all->size(), 7);
    QVERIFY(!all->hasNextBatch());
    QStringList offsets;
    for (const auto &request : m_fake->requestsTo(QStringLiteral("/v1/me/library/songs")))
        offsets.append(request.queryValue(QStringLiteral("offset")));
    // The first address carries no offset, and the next links supply 3 and 6. The pages hold
    // three, three and one song.
    QCOMPARE(offsets, (QStringList{"", "3", "6"}));

    // The cap stops the walk and keeps the link to go on with.
    m_fake->clearRequests();
    // The second argument counts pages, not items: two pages of three give six songs.
    const auto capped = QCoro::waitFor(m_client->allPages(QStringLiteral("/v1/me/library/songs?limit=3"), 2));
    QVERIFY(capped.ok());
    QCOMPARE(capped->size(), 6);
    QVERIFY(capped->hasNextBatch());
    QCOMPARE(m_fake->requestCount(), 2);
    // The link kept by the capped walk can be passed straight to page(), which then returns the
    // seventh song.
    const auto rest = QCoro::waitFor(m_client->page(capped->next()));
    QVERIFY(rest.ok());
    QCOMPARE(idsOf(*rest), QStringList{"i.LS1008"});
}

// Recent items reach the caller through page(), which takes a ready address and returns whatever
// types the reply mixes, here a playlist among albums.
void AppleMusicClientTest::recentActivity() {
    const auto added = QCoro::waitFor(
        m_client->page(QStringLiteral("/v1/me/library/recently-added?limit=25&include=catalog")));
    QVERIFY(added.ok());
    QCOMPARE(idsOf(*added), (QStringList{"p.LP1", "l.LA2004", "l.LA2003", "l.LA2001"}));
    // The address itself asks for include=catalog, and that is what makes the catalog id available
    // on a library album.
    QCOMPARE(MusicResource(added->items().at(2)).catalogID(), QStringLiteral("2003"));
    const auto played = QCoro::waitFor(m_client->page(QStringLiteral("/v1/me/recent/played/tracks?limit=3")));
    QVERIFY(played.ok());
    QCOMPARE(played->size(), 3);
    QVERIFY(played->hasNextBatch());
    QCOMPARE(MusicResource(played->items().first()).type(), QStringLiteral("songs"));
    // page() sends the address as given, so the limit of 11 is not clamped. The refusal reaches
    // the caller as an error.
    QCOMPARE(QCoro::waitFor(m_client->page(QStringLiteral("/v1/me/recent/played?limit=11"))).error(),
             AppleMusicError::requestRejected);
}

// The walk remembers the addresses it has followed, and coming back to one fails the whole call
// instead of returning the items gathered so far.
void AppleMusicClientTest::repeatedNextLinkFails() {
    m_fake->respond(
        "GET", QStringLiteral("/v1/me/library/albums"),
        CannedResponse::jsonText(
            R"({"data":[{"id":"l.1","type":"library-albums"}],"next":"/v1/me/library/albums?offset=1"})"));
    // Every page of this listing links to "…?offset=1", so the second page links to itself.
    const auto result = QCoro::waitFor(m_client->allPages(QStringLiteral("/v1/me/library/albums")));
    QCOMPARE(result.ok(), false);
    QCOMPARE(result.error(), AppleMusicError::repeatedPage);
    // The plain address and offset=1 are fetched once each. The second page points to offset=1
    // again, and that repeat is not requested.
    QCOMPARE(m_fake->requestCount(), 2);
}

// With one item per relationship page, the artist's first album is embedded in the lookup and the
// second has to be fetched through the next link.
void AppleMusicClientTest::relationshipBatches() {
    m_fake->setRelationshipPageSize(1);
    const auto artist = QCoro::waitFor(m_client->catalogResource(ResourceKind::artist, QStringLiteral("3001"),
                                                                 {{QStringLiteral("albums")}, {}, {}}));
    QVERIFY(artist.ok() && artist->has_value());
    const ResourceCollection first = *Artist(**artist).albums();
    QCOMPARE(first.size(), 1);
    QVERIFY(first.hasNextBatch());
    // The result includes the batch passed in, so the caller gets the complete list and need not
    // join the parts.
    const auto all = QCoro::waitFor(m_client->remainingBatches(first));
    QVERIFY(all.ok());
    QCOMPARE(idsOf(*all), (QStringList{"2001", "2002"}));
    QCOMPARE(Album(all->items().at(1)).name(), QStringLiteral("Harbour Lights (Remastered 2009)"));
}

// Rows fail either through tokens the fake does not accept, with forcedStatus 0, or through a
// canned status with valid tokens. The last column tells whether the client should announce a
// rejected token.
void AppleMusicClientTest::statusesMapToErrors_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("acceptedDeveloperToken");
    QTest::addColumn<QString>("acceptedUserToken");
    QTest::addColumn<int>("forcedStatus");
    QTest::addColumn<AppleMusicError>("error");
    QTest::addColumn<bool>("tokenRejectedSignal");

    const QString dev = AppleMusicFake::developerToken();
    const QString user = AppleMusicFake::musicUserToken();
    const QString catalog = QStringLiteral("/v1/catalog/gb/songs/1001");
    const QString library = QStringLiteral("/v1/me/library/songs");
    // A 401 blames the developer token on catalog and library paths alike.
    QTest::newRow("401 catalog") << catalog << QStringLiteral("other") << user << 0
                                 << AppleMusicError::developerTokenRejected << true;
    QTest::newRow("401 library") << library << QStringLiteral("other") << user << 0
                                 << AppleMusicError::developerTokenRejected << true;
    // Under /v1/me a 403 points to the user token, while the same status on a catalog path, one
    // row further, is merely forbidden and emits no signal.
    QTest::newRow("403 me") << library << dev << QStringLiteral("other") << 0
                            << AppleMusicError::userTokenRejected << true;
    QTest::newRow("403 catalog") << catalog << dev << user << 403 << AppleMusicError::forbidden << false;
    QTest::newRow("404") << QStringLiteral("/v1/catalog/gb/songs/424242") << dev << user << 0
                         << AppleMusicError::notFound << false;
    QTest::newRow("429") << catalog << dev << user << 429 << AppleMusicError::rateLimited << false;
    QTest::newRow("400") << catalog << dev << user << 400 << AppleMusicError::requestRejected << false;
    QTest::newRow("500") << catalog << dev << user << 500 << AppleMusicError::serverError << false;
    // Following the redirect could carry the token headers to another host, so the 302 itself
    // becomes the outcome and is reported as a server error.
    QTest::newRow("redirect not followed")
        << catalog << dev << user << 302 << AppleMusicError::serverError << false;
}

// Uses page() with a full path, which needs no storefront lookup, so a row makes one request at
// this stage and a rejected token gives exactly one signal.
void AppleMusicClientTest::statusesMapToErrors() {
    QFETCH(QString, path);
    QFETCH(QString, acceptedDeveloperToken);
    QFETCH(QString, acceptedUserToken);
    QFETCH(int, forcedStatus);
    QFETCH(AppleMusicError, error);
    QFETCH(bool, tokenRejectedSignal);

    // Changes what the fake accepts, not what the client sends; the client keeps its valid-looking
    // tokens and sees them refused.
    m_fake->setAcceptedTokens(acceptedDeveloperToken, acceptedUserToken);
    if (forcedStatus != 0)
        m_fake->respond("GET", path,
                        CannedResponse::empty(forcedStatus).withHeader("Location", "http://127.0.0.2/"));
    // The spy is connected before the request starts, since a signal emitted earlier would be
    // missed.
    QSignalSpy rejected(m_client.get(), &AppleMusicClient::tokenRejected);
    const auto result = QCoro::waitFor(m_client->page(path));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), error);
    QCOMPARE(rejected.size(), tokenRejectedSignal ? 1 : 0);
    // The text may be shown to a user, so it has to exist for each error in the table and must not
    // quote a token.
    const QString text = appleMusicErrorText(result.error());
    QVERIFY(!text.isEmpty());
    QVERIFY(!text.contains(AppleMusicFake::developerToken()) &&
            !text.contains(AppleMusicFake::musicUserToken()));

    // A body that is not the API's JSON is a decoding error, not an empty result.
    m_fake->setAcceptedTokens(AppleMusicFake::developerToken(), AppleMusicFake::musicUserToken());
    m_fake->respond("GET", path, CannedResponse::jsonText("{\"data\": [ broken"));
    QCOMPARE(QCoro::waitFor(m_client->page(path)).error(), AppleMusicError::decoding);
    // This body is well-formed JSON but has no data member. Treating it as an empty page would
    // hide a wrong reply from the caller.
    m_fake->respond("GET", path, CannedResponse::jsonText("{\"results\": {}}"));
    QCOMPARE(QCoro::waitFor(m_client->page(path)).error(), AppleMusicError::decoding);
}

// A refused connection has no HTTP status, and must be reported as network and not as a server
// error.
void AppleMusicClientTest::networkFailure() {
    // A port nobody listens on.
    QTcpServer probe;
    // Without a port argument the system picks a free one. Closing the probe again leaves a number
    // that refuses connections.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QVERIFY(m_client->setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))));
    const auto result = QCoro::waitFor(m_client->catalogResource(ResourceKind::song, QStringLiteral("1001")));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), AppleMusicError::network);
}

// Destroying the client has to complete its unfinished tasks itself, because a coroutine still
// waiting would otherwise never resume.
void AppleMusicClientTest::destroyingTheClientEndsWaitingRequests() {
    m_fake->respond("GET", QStringLiteral("/v1/catalog/gb/songs/1001"), CannedResponse::hang());
    m_fake->respond("GET", QStringLiteral("/preview/1001.wav"), CannedResponse::hang());
    auto lookup = m_client->catalogResource(ResourceKind::song, QStringLiteral("1001"));
    auto download = m_client->downloadMedia(m_fake->url(QStringLiteral("/preview/1001.wav")));
    // Three requests are the storefront lookup, the song lookup and the clip. Waiting for them
    // makes sure that both tasks are truly waiting on the network when the client goes.
    QVERIFY(m_fake->waitForRequests(3));
    m_client.reset();
    // At once, without another turn of the event loop: at exit there is none.
    QVERIFY(lookup.isReady());
    QVERIFY(download.isReady());
    // A task can be moved but not copied, so it is handed over to waitFor. It is already finished,
    // so this just reads the result.
    QCOMPARE(QCoro::waitFor(std::move(lookup)).error(), AppleMusicError::cancelled);
    QCOMPARE(QCoro::waitFor(std::move(download)).error(), AppleMusicError::cancelled);
}

// Uses a store under another name, in which no token was saved. Loading it succeeds, so having no
// tokens is a normal state and not a keychain failure.
void AppleMusicClientTest::missingTokensSendNothing() {
    AppleMusicTokenStore empty(QStringLiteral("lirn.test.empty"), nullptr);
    QVERIFY(QCoro::waitFor(empty.load()).ok());
    AppleMusicClient client(&empty, SharedNetwork::application());
    QVERIFY(client.setBaseURL(m_fake->baseURL()));
    const auto catalog = QCoro::waitFor(client.catalogResource(ResourceKind::song, QStringLiteral("1001")));
    QCOMPARE(catalog.error(), AppleMusicError::notAuthorized);
    QCOMPARE(QCoro::waitFor(client.library(LibraryRequest{})).error(), AppleMusicError::notAuthorized);
    // The count includes the storefront lookup, so the token check has to come before that request
    // as well.
    QCOMPARE(m_fake->requestCount(), 0);
}

// Covers addresses that may come from a reply, such as next links. The placeholders are filled in
// later because the fake's address is known only at run time.
void AppleMusicClientTest::addressesStayOnTheApiHost_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("path") << QStringLiteral("/v1/me/library/songs?offset=3") << true;
    QTest::newRow("same origin") << QStringLiteral("{base}/v1/me/library/songs") << true;
    QTest::newRow("other host") << QStringLiteral("https://evil.example/v1/me/library/songs") << false;
    // It starts with a slash like a path, but a double slash names a new host, so checking the
    // first character alone would let it through.
    QTest::newRow("scheme-relative") << QStringLiteral("//evil.example/v1/me/library/songs") << false;
    QTest::newRow("other port") << QStringLiteral("http://127.0.0.1:1/v1/me/library/songs") << false;
    // Host and port are the right ones here, so it is the user name in front of them that has to
    // cause the refusal.
    QTest::newRow("user info") << QStringLiteral("http://someone@{host}/v1/me/library/songs") << false;
    // This path exists on the same host but lies outside /v1, and token headers are meant for API
    // paths only.
    QTest::newRow("outside the api") << QStringLiteral("/image/thumb/2001/10x10bb.jpg") << false;
    QTest::newRow("empty") << QString() << false;
}

// Asks resolveAddress() directly and then goes through page(), so the rule is shown to hold for
// real requests and not just in the helper.
void AppleMusicClientTest::addressesStayOnTheApiHost() {
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    address.replace(QStringLiteral("{base}"), m_fake->baseURL().toString());
    // The authority includes the port, so the row with a user name differs from the accepted
    // origin in nothing else.
    address.replace(QStringLiteral("{host}"), m_fake->baseURL().authority());
    QCOMPARE(m_client->resolveAddress(address).has_value(), accepted);
    const auto result = QCoro::waitFor(m_client->page(address));
    QCOMPARE(result.ok(), accepted);
    if (!accepted) {
        QCOMPARE(result.error(), AppleMusicError::invalidAddress);
        // The refusal comes before anything is sent, which means that the tokens do not leave the
        // process.
        QCOMPARE(m_fake->requestCount(), 0);
    }
}

// Token headers travel with API requests, so plain http is accepted for loopback hosts and refused
// for a remote one. A base also has to be a bare origin, though a lone trailing slash is allowed.
void AppleMusicClientTest::baseUrlRules_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("default") << QStringLiteral("https://api.music.apple.com") << true;
    QTest::newRow("loopback http") << QStringLiteral("http://127.0.0.1:8080") << true;
    QTest::newRow("localhost http") << QStringLiteral("http://localhost:8080/") << true;
    QTest::newRow("remote http") << QStringLiteral("http://api.music.apple.com") << false;
    QTest::newRow("user info") << QStringLiteral("https://user:pw@api.music.apple.com") << false;
    // API paths already begin with /v1, so a base with a path of its own is refused.
    QTest::newRow("with path") << QStringLiteral("https://api.music.apple.com/v1") << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1") << false;
    QTest::newRow("no host") << QStringLiteral("https://") << false;
}

// A refused address must leave the client as it was, still pointing at the fake that init set, and
// not half changed.
void AppleMusicClientTest::baseUrlRules() {
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    const QUrl before = m_client->baseURL();
    QCOMPARE(m_client->setBaseURL(QUrl(url)), accepted);
    if (!accepted)
        QCOMPARE(m_client->baseURL(), before);
}

// Uses a settings file in a temporary directory and a second client, so neither the user's
// settings nor the shared client are touched.
void AppleMusicClientTest::settingsComeFromTheDefaults() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Defaults defaults(dir.filePath(QStringLiteral("Lirn.conf")));
    defaults.setValue(AppleMusicClient::baseUrlKey(), m_fake->baseURL().toString());
    defaults.setValue(AppleMusicClient::storefrontKey(), QStringLiteral("FR"));
    // The account lookup has to fail, because a storefront learned from the account would take the
    // place of the setting under test.
    m_fake->respond("GET", QStringLiteral("/v1/me/storefront"), CannedResponse::empty(503));

    AppleMusicClient client(m_tokens.get(), SharedNetwork::application());
    client.applySettings(defaults);
    QCOMPARE(client.baseURL(), m_fake->baseURL());
    QVERIFY(QCoro::waitFor(client.catalogResource(ResourceKind::album, QStringLiteral("2001")))->has_value());
    // FR from the settings arrives as fr, and the request reaches the fake, so both settings are
    // in use.
    QCOMPARE(m_fake->lastRequest().path, QStringLiteral("/v1/catalog/fr/albums/2001"));

    // Refused settings fall back to the built-in values.
    defaults.setValue(AppleMusicClient::baseUrlKey(), QStringLiteral("http://api.example.com"));
    defaults.setValue(AppleMusicClient::storefrontKey(), QStringLiteral("../x"));
    // Applying again replaces the good values from before. A refused setting does not leave the
    // previous one in force, unlike a refused call to setBaseURL().
    client.applySettings(defaults);
    QCOMPARE(client.baseURL(), AppleMusicClient::defaultBaseURL());
    QCOMPARE(client.defaultStorefront(), QStringLiteral("us"));
}

// These calls hand back the status and the raw body and leave the parsing to the caller, unlike
// page() and the typed lookups.
void AppleMusicClientTest::dataRequestsAndWrites() {
    const auto data = QCoro::waitFor(m_client->dataRequest(QStringLiteral("/v1/me/library/playlists")));
    QVERIFY(data.ok());
    QCOMPARE(data->status, 200);
    QVERIFY(data->body.contains("Favourite Songs"));

    m_fake->respond("POST", QStringLiteral("/v1/me/library/playlists"),
                    CannedResponse::jsonText(R"({"data":[{"id":"p.NEW","type":"library-playlists"}]})", 201));
    const QByteArray body = R"({"attributes":{"name":"Board"}})";
    // The method is passed in lower case and expected as POST, since HTTP method names are
    // case-sensitive.
    const auto created =
        QCoro::waitFor(m_client->send("post", QStringLiteral("/v1/me/library/playlists"), body));
    QVERIFY(created.ok());
    // A 201 counts as success and keeps its exact status, so a caller can tell created from merely
    // accepted.
    QCOMPARE(created->status, 201);
    const auto sent = m_fake->lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.body, body);
    // Compares the start only, which leaves room for a charset parameter after the media type.
    QVERIFY(sent.header("Content-Type").startsWith("application/json"));
    QCOMPARE(sent.header("Music-User-Token"), AppleMusicFake::musicUserToken().toUtf8());
}

// Each row names a link, a size cap, the paths that should be reached in order and the expected
// error, if any. An empty path list means that nothing may be sent.
void AppleMusicClientTest::mediaDownloads_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QStringList>("reached");
    QTest::addColumn<std::optional<AppleMusicError>>("error");

    using E = std::optional<AppleMusicError>;
    QTest::newRow("loopback clip") << QStringLiteral("{base}/preview/1001.wav") << qint64(1 << 20)
                                   << QStringList{"/preview/1001.wav"} << E();
    QTest::newRow("remote http") << QStringLiteral("http://audio.example.com/clip.m4a") << qint64(1 << 20)
                                 << QStringList{} << E(AppleMusicError::insecureLink);
    QTest::newRow("file scheme") << QStringLiteral("file:///etc/passwd") << qint64(1 << 20) << QStringList{}
                                 << E(AppleMusicError::insecureLink);
    // The first hop is allowed, so it is requested; its target is plain http on a remote host, so
    // the check has to be repeated for each redirect.
    QTest::newRow("redirect to remote http")
        << QStringLiteral("{base}/redirect?to=http%3A%2F%2Faudio.example.com%2Fclip.m4a") << qint64(1 << 20)
        << QStringList{"/redirect"} << E(AppleMusicError::insecureLink);
    // The target is a relative path, which has to be resolved against the current address before
    // it can be checked and followed.
    QTest::newRow("redirect to loopback")
        << QStringLiteral("{base}/redirect?to=%2Fpreview%2F1002.wav") << qint64(1 << 20)
        << (QStringList{"/redirect", "/preview/1002.wav"}) << E();
    // The cap is inclusive: 5000 bytes pass with a cap of 5000, and the next row fails with 4999.
    QTest::newRow("cap exactly met") << QStringLiteral("{base}/preview/sized") << qint64(5000)
                                     << QStringList{"/preview/sized"} << E();
    QTest::newRow("one byte over the cap") << QStringLiteral("{base}/preview/sized") << qint64(4999)
                                           << QStringList{"/preview/sized"} << E(AppleMusicError::tooLarge);
    // The body is 8 MiB against a cap of 100000 bytes.
    QTest::newRow("large body aborted") << QStringLiteral("{base}/preview/huge") << qint64(100000)
                                        << QStringList{"/preview/huge"} << E(AppleMusicError::tooLarge);
    QTest::newRow("missing clip") << QStringLiteral("{base}/preview/none.wav") << qint64(1 << 20)
                                  << QStringList{"/preview/none.wav"} << E(AppleMusicError::notFound);
}

// Media can live on other hosts, so these downloads follow redirects under the link rule but must
// not carry the API tokens.
void AppleMusicClientTest::mediaDownloads() {
    QFETCH(QString, link);
    QFETCH(qint64, cap);
    QFETCH(QStringList, reached);
    QFETCH(std::optional<AppleMusicError>, error);
    // The files are registered for each row because init replaces the fake each time.
    m_fake->setMediaFile(QStringLiteral("sized"), QByteArray(5000, 'a'), "audio/mp4");
    m_fake->setMediaFile(QStringLiteral("huge"), QByteArray(8 * 1024 * 1024, 'b'), "audio/mp4");
    link.replace(QStringLiteral("{base}"), m_fake->baseURL().toString());

    // Strict parsing stops QUrl from quietly repairing a malformed link, so the client gets
    // exactly what the row says.
    const auto result = QCoro::waitFor(m_client->downloadMedia(QUrl(link, QUrl::StrictMode), cap));
    // Distinct paths: the network layer may resend a request on a fresh connection.
    QStringList paths;
    for (const auto &request : m_fake->requests()) {
        if (!paths.contains(request.path))
            paths.append(request.path);
    }
    QCOMPARE(paths, reached);
    // The loop covers the requests after a redirect too, so the token rule holds for each hop.
    for (const auto &request : m_fake->requests())
        QVERIFY2(!request.hasHeader("Authorization") && !request.hasHeader("Music-User-Token"),
                 "media downloads carry no token");
    if (error) {
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), *error);
        return;
    }
    QVERIFY(result.ok());
    QVERIFY(!result->data.isEmpty());
    QVERIFY(result->data.size() <= cap);
    if (link.endsWith(u".wav"))
        QCOMPARE(result->mimeType, QStringLiteral("audio/wav"));
}

// The replies differ in how they break a limit: by a stated length, by a length that shows only
// while reading, or by taking too long.
void AppleMusicClientTest::repliesHaveACapAndADeadline_data() {
    QTest::addColumn<CannedResponse>("reply");
    QTest::addColumn<std::optional<AppleMusicError>>("error");
    // The JSON is 11 bytes and trailing spaces are legal, so this is a valid reply of 2011 bytes.
    // Size alone can make it fail against the cap of 1000.
    const QByteArray body = R"({"data":[]})" + QByteArray(2000, ' ');
    QTest::newRow("within both") << CannedResponse::jsonText(R"({"data":[]})")
                                 << std::optional<AppleMusicError>();
    QTest::newRow("stated length past the cap")
        << CannedResponse::jsonText(body) << std::optional<AppleMusicError>(AppleMusicError::tooLarge);
    // Without a Content-Length header the client cannot refuse at the start and has to count the
    // bytes as they come in.
    QTest::newRow("unstated length past the cap")
        << CannedResponse::jsonText(body).withoutContentLength()
        << std::optional<AppleMusicError>(AppleMusicError::tooLarge);
    // One byte every 50 ms never stalls long enough for a transfer time-out; the deadline
    // ends it all the same.
    QTest::newRow("body dripping in")
        << CannedResponse::jsonText(R"({"data":[]})" + QByteArray(400, ' ')).withDrip(50)
        << std::optional<AppleMusicError>(AppleMusicError::timedOut);
}

// Sets limits small enough for a quick test and expects a separate error for each, so a caller can
// tell too large from too slow.
void AppleMusicClientTest::repliesHaveACapAndADeadline() {
    QFETCH(CannedResponse, reply);
    QFETCH(std::optional<AppleMusicError>, error);
    m_client->setReplySizeCap(1000);
    // The dripping body has 411 bytes, which at 50 ms each would take about 20 seconds. It stays
    // below the size cap, so the deadline is what ends it.
    m_client->setTimeout(std::chrono::milliseconds(400));
    m_fake->respond("GET", QStringLiteral("/v1/me/library/songs"), reply);
    const auto result = QCoro::waitFor(m_client->dataRequest(QStringLiteral("/v1/me/library/songs")));
    QCOMPARE(result.ok(), !error);
    if (error)
        QCOMPARE(result.error(), *error);

    // Media downloads have the same deadline.
    if (reply.dripMs > 0) {
        m_fake->respond("GET", QStringLiteral("/preview/slow.m4a"), reply);
        const auto media =
            QCoro::waitFor(m_client->downloadMedia(m_fake->url(QStringLiteral("/preview/slow.m4a"))));
        QVERIFY(!media.ok());
        QCOMPARE(media.error(), AppleMusicError::timedOut);
    }
}

// Times are relative to the clock fixed at 09:00:00 in the test body. Missing, unreadable and past
// values all mean no delay.
void AppleMusicClientTest::retryAfterIsReadAndBounded_data() {
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<qint64>("delayMs");
    QTest::newRow("seconds") << QByteArray("7") << qint64(7000);
    // An hour is cut to 30 seconds, so a server cannot hold the client back for longer than that.
    QTest::newRow("bounded") << QByteArray("3600") << qint64(30000);
    // Twelve seconds after the fixed time, hence 12000 ms. The header may hold a date as well as a
    // number of seconds.
    QTest::newRow("an HTTP date") << QByteArray("Sun, 01 Mar 2026 09:00:12 GMT") << qint64(12000);
    QTest::newRow("a date gone by") << QByteArray("Sun, 01 Mar 2026 08:00:00 GMT") << qint64(0);
    QTest::newRow("none") << QByteArray() << qint64(0);
    QTest::newRow("unreadable") << QByteArray("soon") << qint64(0);
}

// Makes one request that is answered with 429 and then reads the delay the client derived from it.
void AppleMusicClientTest::retryAfterIsReadAndBounded() {
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, delayMs);
    // Fixed before the request, because a date in the header becomes a delay by subtracting the
    // current time.
    Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    const QString path = QStringLiteral("/v1/catalog/gb/songs/1001");
    m_fake->respond("GET", path, AppleMusicFake::tooManyRequests(retryAfter));
    QCOMPARE(QCoro::waitFor(m_client->page(path)).error(), AppleMusicError::rateLimited);
    QCOMPARE(m_client->retryDelay().count(), delayMs);
    // It counts down from the answer.
    Clock::advance(2.0);
    // After two seconds 7000 becomes 5000, while a delay of 0 stays 0 and does not turn negative.
    QCOMPARE(m_client->retryDelay().count(), std::max<qint64>(0, delayMs - 2000));
}

// Detecting repeated links cannot end a chain whose links are all new, so the page cap has to.
// Unlike a repeated link, reaching the cap is a success.
void AppleMusicClientTest::endlessNextChainsStopAtTheCap() {
    // Every page links to a page never seen before.
    m_fake->route(
        "GET", QStringLiteral("/v1/me/library/albums"), [](const lirn::test::RecordedRequest &request) {
            // The first request has no offset and an empty text converts to 0, so the pages carry
            // l.0, l.1, l.2 and so on.
            const int offset = request.queryValue(QStringLiteral("offset")).toInt();
            return CannedResponse::json(QJsonObject{
                {QStringLiteral("data"),
                 QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("l.%1").arg(offset)},
                                        {QStringLiteral("type"), QStringLiteral("library-albums")}}}},
                {QStringLiteral("next"), QStringLiteral("/v1/me/library/albums?offset=%1").arg(offset + 1)}});
        });
    const auto all = QCoro::waitFor(m_client->allPages(QStringLiteral("/v1/me/library/albums"), 5));
    QVERIFY(all.ok());
    QCOMPARE(all->size(), 5);
    // The link to the sixth page is kept, so the caller can tell that the list is incomplete and
    // may go on from there.
    QVERIFY(all->hasNextBatch());
    QCOMPARE(m_fake->requestCount(), 5);

    // The rest of a collection follows the same trail, and a cancelled token stops it.
    const auto first = QCoro::waitFor(m_client->page(QStringLiteral("/v1/me/library/albums")));
    m_fake->clearRequests();
    // The cap counts newly fetched pages. The one item already held plus three more pages give
    // four items from three requests.
    const auto rest = QCoro::waitFor(m_client->remainingBatches(*first, 3));
    QVERIFY(rest.ok());
    QCOMPARE(rest->size(), 4);
    QCOMPARE(m_fake->requestCount(), 3);
    // Cancelled before the call, so the walk has to look at the token and report cancelled instead
    // of returning the items it was given.
    CancelToken cancelled;
    cancelled.cancel();
    QCOMPARE(QCoro::waitFor(m_client->remainingBatches(*first, 3, cancelled)).error(),
             AppleMusicError::cancelled);
    // A page without items ends the list, whatever link it carries.
    m_fake->respondInTurn(
        "GET", QStringLiteral("/v1/me/library/songs"),
        {CannedResponse::jsonText(
             R"({"data":[{"id":"i.1","type":"library-songs"}],"next":"/v1/me/library/songs?offset=1"})"),
         CannedResponse::jsonText(R"({"data":[],"next":"/v1/me/library/songs?offset=2"})")});
    m_fake->clearRequests();
    // The first page brings one item and the second none. The walk stops after two requests and
    // drops the second page's link, so nothing seems to remain.
    const auto ended = QCoro::waitFor(m_client->allPages(QStringLiteral("/v1/me/library/songs")));
    QVERIFY(ended.ok());
    QCOMPARE(idsOf(*ended), QStringList{"i.1"});
    QVERIFY(!ended->hasNextBatch());
    QCOMPARE(m_fake->requestCount(), 2);
}

// Being told that a reply is too large is not enough: the transfer itself has to stop, which is
// why the bytes leaving the server are measured.
void AppleMusicClientTest::aFloodIsStoppedNearTheCap() {
    // A library page that would go on for a gigabyte, sent as fast as the connection takes it:
    // the client stops reading a read buffer past the cap, so little more than the cap and
    // what the sockets hold ever crosses.
    constexpr qint64 cap = 1 << 20;
    // Offers 1 GiB against a cap of 1 MiB, far more than the buffers between the two sides would
    // take in.
    lirn::test::FloodingHttpServer flood(qint64(1) << 30);
    QVERIFY(m_client->setBaseURL(flood.url(QString())));
    m_client->setReplySizeCap(cap);
    const auto result = QCoro::waitFor(m_client->dataRequest(QStringLiteral("/v1/me/library/songs")));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), AppleMusicError::tooLarge);
    // The limit of 64 MiB is generous because socket buffers differ between systems, yet it is a
    // sixteenth of what the server would send.
    QVERIFY2(flood.bytesSent() < 64 * cap, qPrintable(QString::number(flood.bytesSent())));
}

// The delay from one 429 applies to the whole client, including other paths, other methods and
// requests that start later.
void AppleMusicClientTest::retryAfterHoldsBackEveryRequest() {
    // After a 429 asking for 30 s, no request of any kind goes out before that time...
    m_fake->respond("GET", QStringLiteral("/v1/catalog/gb/songs/1001"),
                    AppleMusicFake::tooManyRequests("30"));
    QCOMPARE(QCoro::waitFor(m_client->page(QStringLiteral("/v1/catalog/gb/songs/1001"))).error(),
             AppleMusicError::rateLimited);
    m_fake->clearRequests();
    // A read and a write on paths that were not rate limited themselves, so what holds them back
    // can only be the delay kept by the client.
    auto library = m_client->dataRequest(QStringLiteral("/v1/me/library/playlists"));
    auto write = m_client->send("POST", QStringLiteral("/v1/me/ratings/songs/1001"), R"({"type":"rating"})");
    // Waits up to 300 ms for a request and expects none to arrive. Running out of time is the
    // success here.
    QVERIFY(!m_fake->waitForRequests(1, 300));
    QVERIFY(!library.isReady() && !write.isReady());
    // ...and the wait ends at once, as cancelled, when the client goes away.
    m_client.reset();
    QVERIFY(library.isReady() && write.isReady());
    QCOMPARE(QCoro::waitFor(std::move(library)).error(), AppleMusicError::cancelled);
    QCOMPARE(QCoro::waitFor(std::move(write)).error(), AppleMusicError::cancelled);
    QCOMPARE(m_fake->requestCount(), 0);

    // A short wait is waited out, and the request then goes.
    m_client = std::make_unique<AppleMusicClient>(m_tokens.get(), SharedNetwork::application());
    QVERIFY(m_client->setBaseURL(m_fake->baseURL()));
    m_fake->respond("GET", QStringLiteral("/v1/catalog/gb/songs/1001"), AppleMusicFake::tooManyRequests("1"));
    QCOMPARE(QCoro::waitFor(m_client->page(QStringLiteral("/v1/catalog/gb/songs/1001"))).error(),
             AppleMusicError::rateLimited);
    // The clock is not fixed in this test, so the call really waits about a second. It then
    // succeeds without the caller having to retry.
    const auto later = QCoro::waitFor(m_client->dataRequest(QStringLiteral("/v1/me/library/playlists")));
    QVERIFY(later.ok());
}

// The timeout covers the whole call, the storefront lookup inside it included. If each step had
// its own deadline, a search could take twice the time allowed.
void AppleMusicClientTest::aSearchHasOneBudget() {
    // The account's storefront trickles in until the deadline: the search that needs it has
    // spent its one budget by then and is not sent, rather than getting a deadline of its own.
    m_client->setTimeout(std::chrono::milliseconds(400));
    // The reply is 411 bytes at 40 ms each, about 16 seconds against the 400 ms budget. The spaces
    // come first, so no part of the JSON object arrives in time.
    m_fake->respond("GET", QStringLiteral("/v1/me/storefront"),
                    CannedResponse::jsonText(QByteArray(400, ' ') + R"({"data":[]})").withDrip(40));
    CatalogSearchRequest request;
    request.term = QStringLiteral("Harbour Lights");
    const auto result = QCoro::waitFor(m_client->searchCatalog(request));
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), AppleMusicError::timedOut);
    // Shows that the time went into the lookup; without this check, a client that sent nothing at
    // all would pass the loop below.
    QCOMPARE(m_fake->requestsTo(QStringLiteral("/v1/me/storefront")).isEmpty(), false);
    for (const auto &sent : m_fake->requests())
        QVERIFY2(!sent.path.endsWith(u"/search"), qPrintable(sent.path));
}

// Provides a main function with a QCoreApplication, so the event loop that networking needs exists
// but no display is required. The moc output is included after it because the test class is
// defined in a source file.
QTEST_GUILESS_MAIN(AppleMusicClientTest)
#include "tst_applemusicclient.moc"
