// Catalog operations of the music service over real HTTP against the loopback Apple Music fake.
#include "core/Clock.h"
#include "core/Defaults.h"
#include "music/AlbumTrackStore.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "platform/applemusic/PlayerItem.h"
#include "store/CanvasNode.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QtTest>

using namespace lirn;
using lirn::test::itemIDs;
using namespace lirn::applemusic;

// Drives the catalog, library and playback objects of a signed-in service against a local HTTP
// fake, then checks the answers together with the requests the fake recorded. Every test starts
// with a fresh service, settings and directory, so memory caches and scripted replies do not leak
// from one test to the next. Tests that count requests tend to fetch the storefront first, clear
// the record, script replies, and then wait for the coroutine. Several start a coroutine without
// waiting, so that a second call, a reset or the end of the service falls in the middle of it.
class MusicServiceCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resolvePicksAndCaches();
    void resolveRepeatsOneFailedSearch();
    void resolveRetryRespectsTheService();
    void quickSearchMergesAndRanks();
    void quickSearchShowsALibraryArtistOnce();
    void quickSearchSupersededCallGivesUp();
    void quickSearchScopes();
    void lookupsByIdAndName();
    void artistAlbumsNewestFirstAcrossPages();
    void pagedRelationshipsAreReadWhole();
    void endlessPagesAreBounded();
    void aFailedLaterPageKeepsTheFirstPage_data();
    void aFailedLaterPageKeepsTheFirstPage();
    void portraitFetchEndsWithTheService();
    void trackListings();
    void trackPreviewsShareOneLoad();
    void resetDuringAnAlbumLoadWritesNothing();
    void resetEmptiesTheQueueAndForgetsTheSnapshot();
    void libraryAlbumTracksThroughWebAPI();
    void previewAudio_data();
    void previewAudio();
    void playerObserversFollowTheQueue();
    void savedQueueRestore_data();
    void savedQueueRestore();
    void listeningPathReportsOnce();
    void subscriptionObservedOnce();

private:
    // Picks the search requests out of everything recorded, in the order received, so storefront
    // and detail requests do not disturb the counts. The list is a snapshot: call it again after
    // further requests, and make sure it is not empty before using first() or last().
    QList<test::RecordedRequest> searches() const {
        QList<test::RecordedRequest> out;
        for (const auto &request : m_music->fake->requests()) {
            if (request.path.endsWith(QLatin1String("/search")))
                out.append(request);
        }
        return out;
    }

    // Reverse destruction order matters here too: the service fixture was started with a reference
    // to the settings, and the settings file lives in the temporary directory.
    std::unique_ptr<test::TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<test::SignedInMusicService> m_music;
};

// Runs before every test slot, so each test, and each row of a table, gets a new service and a new
// fake.
void MusicServiceCatalogTest::init() {
    m_xdg = std::make_unique<test::TempXdg>();
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    m_music = std::make_unique<test::SignedInMusicService>();
    m_music->start(*m_defaults, QStringLiteral("lirn.test.musicservice"));
    // A failed check inside start() returns from start() alone. Without this test, init() would
    // carry on with a fixture that is half set up.
    if (QTest::currentTestFailed())
        return;
    // Makes sure the client talks to the fake before any test sends a request.
    QCOMPARE(m_music->client->baseURL(), m_music->fake->baseURL());
    QVERIFY(m_music->service->canPlayCatalogContent());
    // Shortens the pause before a quick search goes out, so the search tests run fast. The test
    // for superseded calls sets a longer one.
    m_music->service->catalog()->setQuickSearchSettleMs(20);
}

void MusicServiceCatalogTest::cleanup() {
    // The fixture goes first because it was started with the settings released on the next line.
    m_music.reset();
    m_defaults.reset();
    m_xdg.reset();
}

// Follows one song through matching, caching and the authorization check. The steps build on each
// other: the later ones rely on the entries cached by the earlier ones.
void MusicServiceCatalogTest::resolvePicksAndCaches() {
    // The album hint prefers the song's version on that album; without it the first title and
    // artist match wins. (The fake's search does not look at album names, so the reply for the
    // term with the hint is scripted in the API's own form.)
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    // Song 1001 stands before 1004 in the reply, so simply taking the first match would give 1001.
    // Getting 1004 shows that the album hint decided.
    const QJsonObject reply{
        {QStringLiteral("results"),
         QJsonObject{{QStringLiteral("songs"),
                      QJsonObject{{QStringLiteral("data"),
                                   QJsonArray{*m_music->fake->catalogFixture(QStringLiteral("songs"),
                                                                             QStringLiteral("1001")),
                                              *m_music->fake->catalogFixture(QStringLiteral("songs"),
                                                                             QStringLiteral("1004"))}}}}}}};
    // Only a term that contains "Remastered" is answered with the songs; any other gets a 404. The
    // first resolve therefore succeeds only if the hint is part of the term it sends.
    m_music->fake->routePrefix(
        "GET", QStringLiteral("/v1/catalog/gb/search"), [reply](const test::RecordedRequest &request) {
            return request.queryValue(QStringLiteral("term")).contains(QLatin1String("Remastered"))
                       ? test::CannedResponse::json(reply)
                       : test::CannedResponse::empty(404);
        });
    auto onAlbum = QCoro::waitFor(m_music->service->catalog()->resolve(
        CanvasNodeKind::song, QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"),
        QStringLiteral(" Harbour Lights (Remastered 2009) ")));
    QVERIFY(onAlbum);
    QCOMPARE(onAlbum->id, QStringLiteral("1004"));
    // Gives the search back to the fake's own data for the call without a hint.
    m_music->fake->clearRoutes();
    auto plain = QCoro::waitFor(m_music->service->catalog()->resolve(
        CanvasNodeKind::song, QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet")));
    QCOMPARE(plain->id, QStringLiteral("1001"));
    // Resolving a song also leaves an entry in the artwork cache, under the id that was found.
    QVERIFY(m_music->service->catalog()->artworkCache().contains(QStringLiteral("1001")));

    // Letter case and the white space around the hint share one cache entry: no new request.
    const qsizetype before = searches().size();
    auto again = QCoro::waitFor(m_music->service->catalog()->resolve(
        CanvasNodeKind::song, QStringLiteral("HARBOUR lights"), QStringLiteral("nova quartet"),
        QStringLiteral("harbour lights (remastered 2009)")));
    QCOMPARE(again->id, QStringLiteral("1004"));
    QCOMPARE(searches().size(), before);
    // The key joins kind, title, artist and album hint with bars, in lower case and trimmed. A
    // missing part stays as an empty field, as in the note's key below, so a search with a hint
    // cannot take the entry of one without.
    QVERIFY(m_music->service->catalog()->resolveCache().contains(
        QStringLiteral("song|harbour lights|nova quartet|harbour lights (remastered 2009)")));

    // A note searches songs and is cached under its own kind.
    auto note = QCoro::waitFor(
        m_music->service->catalog()->resolve(CanvasNodeKind::note, QStringLiteral("Slow Tides"), QString()));
    // The caller asked for a note but gets an item of kind song; the requested kind survives only
    // in the cache key.
    QCOMPARE(note->kind, CanvasNodeKind::song);
    QVERIFY(m_music->service->catalog()->resolveCache().contains(QStringLiteral("note|slow tides||")));

    // Not authorized: absent at once, before the cache.
    m_music->service->setAuthorizationStatus(MusicService::AuthorizationStatus::denied);
    // The call without a hint has already cached this very title and artist. An answer here would
    // mean the cache was read before the authorization status.
    QVERIFY(!QCoro::waitFor(m_music->service->catalog()->resolve(
        CanvasNodeKind::song, QStringLiteral("Harbour Lights"), QStringLiteral("Nova Quartet"))));
}

// Shows the retry rule from both sides: one repeat after a server error, and a cache entry only
// for a search that succeeded.
void MusicServiceCatalogTest::resolveRepeatsOneFailedSearch() {
    // Both attempts fail: absent, nothing cached, exactly two requests.
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    const QString searchPath = QStringLiteral("/v1/catalog/gb/search");
    m_music->fake->respond("GET", searchPath, test::CannedResponse::empty(500));
    // The record is cleared after scripting, so the counts below belong to this resolve alone.
    m_music->fake->clearRequests();
    QVERIFY(!QCoro::waitFor(m_music->service->catalog()->resolve(CanvasNodeKind::album,
                                                                 QStringLiteral("Slow Tides"), QString())));
    // Two is the first attempt plus its single repeat.
    QCOMPARE(searches().size(), 2);
    QVERIFY(m_music->service->catalog()->resolveCache().isEmpty());

    // The first attempt fails, the repeat succeeds and is cached.
    const QJsonObject album =
        *m_music->fake->catalogFixture(QStringLiteral("albums"), QStringLiteral("2003"));
    const QJsonObject reply{
        {QStringLiteral("results"),
         QJsonObject{{QStringLiteral("albums"), QJsonObject{{QStringLiteral("data"), QJsonArray{album}}}}}}};
    // Removes the standing 500 so that the replies given in turn can take its place.
    m_music->fake->clearRoutes();
    // The first request gets the 500 and the second the album, which is exactly the pair of
    // attempts one resolve may make.
    m_music->fake->respondInTurn("GET", searchPath,
                                 {test::CannedResponse::empty(500), test::CannedResponse::json(reply)});
    m_music->fake->clearRequests();
    auto found = QCoro::waitFor(
        m_music->service->catalog()->resolve(CanvasNodeKind::album, QStringLiteral("Slow Tides"), QString()));
    QVERIFY(found);
    QCOMPARE(found->id, QStringLiteral("2003"));
    QCOMPARE(searches().size(), 2);
    // The one entry comes from this success; the failed resolve above left none behind.
    QCOMPARE(m_music->service->catalog()->resolveCache().size(), 1);
    m_music->fake->clearRoutes();
}

// Covers the two cases where the simple repeat does not apply: a refusal that asking again cannot
// change, and a wait that the service asks for.
void MusicServiceCatalogTest::resolveRetryRespectsTheService() {
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    const QString searchPath = QStringLiteral("/v1/catalog/gb/search");
    // A refused developer token is not asked again.
    m_music->fake->setAcceptedTokens(QStringLiteral("another token"), test::AppleMusicFake::musicUserToken());
    m_music->fake->clearRequests();
    QVERIFY(!QCoro::waitFor(m_music->service->catalog()->resolve(CanvasNodeKind::album,
                                                                 QStringLiteral("Slow Tides"), QString())));
    // One search, where the server error in the test above led to two.
    QCOMPARE(searches().size(), 1);
    // Puts the valid tokens back; otherwise the next call would be refused again and never meet
    // the 429.
    m_music->fake->setAcceptedTokens(test::AppleMusicFake::developerToken(),
                                     test::AppleMusicFake::musicUserToken());

    // A 429 asking for a long wait: the pause ends as soon as the service goes away.
    m_music->fake->respond("GET", searchPath, test::AppleMusicFake::tooManyRequests("30"));
    auto pending =
        m_music->service->catalog()->resolve(CanvasNodeKind::album, QStringLiteral("Slow Tides"), QString());
    // A delay above zero tells that the 429 has arrived and the pause has begun. Dropping the
    // service earlier would test a different moment.
    QTRY_VERIFY(m_music->client->retryDelay().count() > 0);
    m_music->service.reset();
    // QTRY_VERIFY gives up after about five seconds by default, well short of the 30 seconds asked
    // for, so a call that sat out the whole pause would fail here.
    QTRY_VERIFY(pending.isReady());
    QVERIFY(!QCoro::waitFor(std::move(pending)));
}

void MusicServiceCatalogTest::quickSearchMergesAndRanks() {
    // A library copy of a song the catalog also has. Same title and artist but a different id, so
    // the merge has to recognize it by its text.
    MusicItemSummary local;
    local.id = QStringLiteral("i.LS1001");
    local.kind = CanvasNodeKind::song;
    local.title = QStringLiteral("Harbour Lights");
    local.subtitle = QStringLiteral("Nova Quartet");
    local.accentHex = MusicService::defaultAccentHex();
    m_music->service->library()->setLibrarySongs({local});
    // Local matches are looked up in this index, so it is rebuilt and awaited before the first
    // search.
    QCoro::waitFor(m_music->service->library()->rebuildLocalIndex());

    QList<MusicItemSummary> early;
    bool failed = false;
    // The first callback reports a failing catalog; the second hands over the local matches before
    // the final answer is there.
    const auto answer = QCoro::waitFor(m_music->service->catalog()->quickSearch(
        QStringLiteral("  Harbour Lights "), QStringLiteral("All"), [&] { failed = true; },
        [&](const QList<MusicItemSummary> &items) { early = items; }));
    QVERIFY(!failed);
    // The early list holds the library row alone, which shows that local matches do not wait for
    // the catalog.
    QCOMPARE(itemIDs(early), QStringList{QStringLiteral("i.LS1001")});
    // The catalog song that is in the library comes once, as the library's row; its second
    // edition with the same title and artist is dropped.
    QCOMPARE(itemIDs(answer), (QStringList{"i.LS1001", "2001", "2002"}));
    // The flag was not set on the row above, yet the merged row carries it, while the catalog
    // album after it does not.
    QVERIFY(answer.first().isLibraryItem);
    QVERIFY(!answer.at(1).isLibraryItem);
    // The term goes out trimmed but with its letter case kept; lower case is for the cache key.
    QCOMPARE(searches().last().queryValue(QStringLiteral("term")), QStringLiteral("Harbour Lights"));
    // Searching everything asks for 6 of each type. The playlist search in quickSearchScopes()
    // asks for 15.
    QCOMPARE(searches().last().queryValue(QStringLiteral("limit")), QStringLiteral("6"));

    // Case and surrounding white space share the cache entry: no new request, no callback.
    const qsizetype before = searches().size();
    bool called = false;
    const auto cached = QCoro::waitFor(
        m_music->service->catalog()->quickSearch(QStringLiteral("harbour LIGHTS"), QStringLiteral("All"), {},
                                                 [&](const QList<MusicItemSummary> &) { called = true; }));
    // The cached answer is the same merged list, so library rows keep their place on a repeat.
    QCOMPARE(cached, answer);
    QCOMPARE(searches().size(), before);
    QVERIFY(!called);

    // A failing catalog answers the local matches, uncached, and says so once.
    m_music->fake->routePrefix("GET", QStringLiteral("/v1/catalog/"), [](const test::RecordedRequest &) {
        return test::CannedResponse::empty(503);
    });
    int failures = 0;
    // Uses a new term and scope so that the cache cannot answer. The callback for early matches is
    // left out, which the call allows.
    const auto fallback = QCoro::waitFor(m_music->service->catalog()->quickSearch(
        QStringLiteral("harbour"), QStringLiteral("Songs"), [&] { ++failures; }));
    // The caller hears of the failure once for the whole call, however many requests were tried.
    QCOMPARE(failures, 1);
    QCOMPARE(itemIDs(fallback), QStringList{QStringLiteral("i.LS1001")});
    // Since the fallback is not stored, the same search can ask the catalog again later.
    QVERIFY(!m_music->service->catalog()->quickSearchCache().contains(QStringLiteral("Songs|harbour")));
}

void MusicServiceCatalogTest::quickSearchShowsALibraryArtistOnce() {
    // The library knows no genre for the artist ("Artist"), the catalog does ("Jazz"): still one
    // artist, one row, the library's.
    MusicItemSummary artist;
    artist.id = QStringLiteral("r.LR3001");
    artist.kind = CanvasNodeKind::artist;
    artist.title = QStringLiteral("Nova Quartet");
    // This subtitle differs from the catalog's on purpose. For artists, a match on title and
    // subtitle together would keep two rows.
    artist.subtitle = QStringLiteral("Artist");
    artist.accentHex = MusicService::defaultAccentHex();
    artist.isLibraryItem = true;
    m_music->service->library()->setLibraryArtists({artist});
    QCoro::waitFor(m_music->service->library()->rebuildLocalIndex());

    const auto answer = QCoro::waitFor(
        m_music->service->catalog()->quickSearch(QStringLiteral("nova quartet"), QStringLiteral("All")));
    QStringList artists;
    // The answer mixes kinds, so the artist rows are taken out before they are counted.
    for (const MusicItemSummary &item : answer)
        if (item.kind == CanvasNodeKind::artist)
            artists.append(item.id);
    QCOMPARE(artists, QStringList{QStringLiteral("r.LR3001")});
    QVERIFY(itemIDs(answer).contains(QStringLiteral("1001"))); // the catalog's songs still come
}

// Two searches overlap and only the later one may reach the catalog.
void MusicServiceCatalogTest::quickSearchSupersededCallGivesUp() {
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    m_music->fake->clearRequests();
    // The pause must be long enough for the second call to begin while the first is still waiting
    // in it.
    m_music->service->catalog()->setQuickSearchSettleMs(150);
    // Started but not awaited: both coroutines have to be under way before either is allowed to
    // finish.
    auto first = m_music->service->catalog()->quickSearch(QStringLiteral("quiet"), QStringLiteral("All"));
    auto second = m_music->service->catalog()->quickSearch(QStringLiteral("slow"), QStringLiteral("All"));
    const auto firstAnswer = QCoro::waitFor(std::move(first));
    const auto secondAnswer = QCoro::waitFor(std::move(second));
    // A superseded call answers with an empty list, so an empty answer does not have to mean that
    // nothing matched.
    QVERIFY(firstAnswer.isEmpty());
    QVERIFY(!secondAnswer.isEmpty());
    const auto sent = searches();
    // The first call gave up during its pause, before sending anything, so "slow" is the one term
    // that went out.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().queryValue(QStringLiteral("term")), QStringLiteral("slow"));
    // Each call raises the generation by one, and a new service starts at zero.
    QCOMPARE(m_music->service->catalog()->quickSearchGeneration(), 2);
}

void MusicServiceCatalogTest::quickSearchScopes() {
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    m_music->fake->clearRequests();
    QCoro::waitFor(
        m_music->service->catalog()->quickSearch(QStringLiteral("tides"), QStringLiteral("Playlists")));
    // A named scope asks for its own type alone, with the larger limit checked next.
    QCOMPARE(test::AppleMusicFake::queryList(searches().last(), QStringLiteral("types")),
             QStringList{QStringLiteral("playlists")});
    QCOMPARE(searches().last().queryValue(QStringLiteral("limit")), QStringLiteral("15"));
    // A scope name the search does not know is treated like a search for everything and asks for
    // four types. The term is the same as before, but the scope is part of the cache key, so a new
    // request goes out.
    QCoro::waitFor(
        m_music->service->catalog()->quickSearch(QStringLiteral("tides"), QStringLiteral("Everything")));
    QCOMPARE(test::AppleMusicFake::queryList(searches().last(), QStringLiteral("types")).size(), 4);

    const qsizetype before = searches().size();
    // The library and favourites scopes are answered without the catalog; the unchanged count
    // below covers both calls.
    QCoro::waitFor(
        m_music->service->catalog()->quickSearch(QStringLiteral("tides"), QStringLiteral("Library")));
    QCoro::waitFor(
        m_music->service->catalog()->quickSearch(QStringLiteral("tides"), QStringLiteral("Favorites")));
    QCOMPARE(searches().size(), before);

    // "tides" has not been searched under "All" yet, so the empty answer comes from the missing
    // authorization and not from a cached list.
    m_music->service->setAuthorizationStatus(MusicService::AuthorizationStatus::notDetermined);
    QVERIFY(QCoro::waitFor(
                m_music->service->catalog()->quickSearch(QStringLiteral("tides"), QStringLiteral("All")))
                .isEmpty());
    QCOMPARE(m_music->service->lastError(),
             std::optional<QString>(QStringLiteral("Connect Apple Music first to search.")));
}

void MusicServiceCatalogTest::lookupsByIdAndName() {
    auto catalogSong = QCoro::waitFor(m_music->service->catalog()->findSong(QStringLiteral("1001")));
    // Two layers are checked: the outer one says the request worked, the inner one that a song was
    // found.
    QVERIFY(catalogSong && catalogSong.value());
    QVERIFY(!catalogSong.value()->isLibrary());
    // The i. prefix marks a library id, which sends the lookup to the user's library and not to
    // the catalog.
    auto librarySong = QCoro::waitFor(m_music->service->catalog()->findSong(QStringLiteral("i.LS1003")));
    QVERIFY(librarySong && librarySong.value());
    QCOMPARE(librarySong.value()->name(), QStringLiteral("Quiet Hours"));
    m_music->fake->clearRequests();
    auto nowhere = QCoro::waitFor(m_music->service->catalog()->findSong(QStringLiteral("9999")));
    // A missing song is a successful lookup with nothing in it, not an error.
    QVERIFY(nowhere && !nowhere.value());
    // A catalog id is never sent where a library id belongs.
    QVERIFY(m_music->fake->requestsUnder(QStringLiteral("/v1/me/library")).isEmpty());
    // A failed catalog request sends track previews to the library, but not under a catalog id.
    m_music->fake->respond("GET", QStringLiteral("/v1/catalog/gb/albums/424242"),
                           test::CannedResponse::empty(500));
    // The card is built in a lambda that is called on the spot, with just the kind and id that the
    // lookup needs.
    QVERIFY(QCoro::waitFor(m_music->service->catalog()->catalogTrackPreviews([] {
                CanvasNodeInit init;
                init.kind = CanvasNodeKind::album;
                init.musicKitID = QStringLiteral("424242");
                return CanvasNode(init);
            }()))
                .isEmpty());
    QVERIFY(m_music->fake->requestsUnder(QStringLiteral("/v1/me/library")).isEmpty());

    // Artist and album title are compared without regard to letter case, and the pair leads from
    // song 1004 to album 2002.
    auto album = QCoro::waitFor(
        m_music->service->catalog()->albumForSong(QStringLiteral("1004"), QStringLiteral("nova quartet"),
                                                  QStringLiteral("HARBOUR LIGHTS (REMASTERED 2009)")));
    QCOMPARE(album ? album->id : QString(), QStringLiteral("2002"));
    // The same song and title with another artist give nothing, so the id alone is not enough.
    QVERIFY(!QCoro::waitFor(
        m_music->service->catalog()->albumForSong(QStringLiteral("1004"), QStringLiteral("Bossa Nova Trio"),
                                                  QStringLiteral("Harbour Lights (Remastered 2009)"))));

    // Without a title, the last argument decides: false accepts the artist's first album, 2001,
    // while true insists on a title match and finds none.
    auto first = QCoro::waitFor(
        m_music->service->catalog()->findCatalogAlbum(QStringLiteral("Nova Quartet"), std::nullopt, false));
    QCOMPARE(first ? first->id : QString(), QStringLiteral("2001"));
    QVERIFY(!QCoro::waitFor(
        m_music->service->catalog()->findCatalogAlbum(QStringLiteral("Nova Quartet"), std::nullopt, true)));
    auto titled = QCoro::waitFor(m_music->service->catalog()->findCatalogAlbum(
        QStringLiteral("Nova Quartet"), QStringLiteral("harbour lights (remastered 2009)"), true));
    QCOMPARE(titled ? titled->id : QString(), QStringLiteral("2002"));

    // The number passed in comes back unchanged beside the artist, so an answer can be put in its
    // place whatever order the lookups end in.
    auto [index, artist] =
        QCoro::waitFor(m_music->service->catalog()->catalogArtistNamed(QStringLiteral("bossa nova trio"), 3));
    QCOMPARE(index, 3);
    QCOMPARE(artist ? artist->id : QString(), QStringLiteral("3002"));
    // The artist was found in the catalog but is still marked as a library item.
    QVERIFY(artist->isLibraryItem);
}

void MusicServiceCatalogTest::artistAlbumsNewestFirstAcrossPages() {
    m_music->fake->setRelationshipPageSize(1); // every further album comes on a page of its own
    auto albums = QCoro::waitFor(m_music->service->catalog()->artistAlbums(QStringLiteral("Nova Quartet")));
    QVERIFY(albums);
    // Both albums are present, so the page after the first was read too, and the newer 2002 leads.
    QCOMPARE(itemIDs(*albums), (QStringList{"2002", "2001"}));
    // "nova" names two artists, neither exactly: not certain, so nothing.
    QVERIFY(!QCoro::waitFor(m_music->service->catalog()->artistAlbums(QStringLiteral("Nova"))));
    // An id whose artist has another name gives nothing.
    QVERIFY(!QCoro::waitFor(
        m_music->service->catalog()->artistAlbums(QStringLiteral("Nova Quartet"), QStringLiteral("3002"))));

    auto portrait =
        QCoro::waitFor(m_music->service->catalog()->artistPortraitURL(QStringLiteral("Nova Quartet")));
    QVERIFY(portrait);
    // The size marks of the artwork link are filled with 160 for portraits, smaller than the 500
    // of the summaries.
    QVERIFY(portrait->path().contains(QLatin1String("160x160")));
    // Portraits are remembered under the artist's name in lower case.
    QVERIFY(m_music->service->catalog()->portraitURLs().contains(QStringLiteral("nova quartet")));
}

void MusicServiceCatalogTest::pagedRelationshipsAreReadWhole() {
    // Each operation once with the service's own page sizes (every list here fits one page),
    // then with every relationship and view split into pages of one item: the same answers.
    const auto card = [](const QString &id, CanvasNodeKind kind) {
        CanvasNodeInit init;
        init.kind = kind;
        init.musicKitID = id;
        return CanvasNode(init);
    };
    // A reference keeps the two lambdas short; the fixture's service stays in place for the whole
    // test.
    MusicService &service = *m_music->service;
    // Collects track rows for an album, a playlist, an artist and a library album, in that order.
    // The size checks below use these positions, so a new entry belongs at the end.
    const auto rows = [&] {
        QList<QList<TrackPreviewItem>> all;
        all.append(QCoro::waitFor(
            service.catalog()->catalogTrackPreviews(card(QStringLiteral("2004"), CanvasNodeKind::album))));
        all.append(QCoro::waitFor(service.catalog()->catalogTrackPreviews(
            card(QStringLiteral("pl.5001"), CanvasNodeKind::playlist))));
        all.append(QCoro::waitFor(
            service.catalog()->catalogTrackPreviews(card(QStringLiteral("3001"), CanvasNodeKind::artist))));
        all.append(QCoro::waitFor(service.catalog()->libraryTrackPreviews(
            card(QStringLiteral("l.LA2001"), CanvasNodeKind::album))));
        return all;
    };
    // Does the same for the calls that return items: album tracks, top songs, artist material and
    // artist albums.
    const auto items = [&] {
        QList<QStringList> all;
        all.append(itemIDs(QCoro::waitFor(service.catalog()->catalogAlbumTracks(
            QStringLiteral("Paper Moons (Deluxe Edition)"), QStringLiteral("The Paper Moons"),
            QStringLiteral("2004"), {}, 10))));
        all.append(itemIDs(QCoro::waitFor(service.catalog()->artistTopSongs(
            QStringLiteral("Nova Quartet"), QStringLiteral("3001"), {}, 10))));
        all.append(itemIDs(QCoro::waitFor(service.catalog()->artistCatalogMaterial(
            QStringLiteral("Nova Quartet"), QStringLiteral("3001"), {}, 10))));
        // A failed listing turns into an empty list here. Two failures would then compare as
        // equal, which the check for two albums below rules out.
        all.append(itemIDs(QCoro::waitFor(service.catalog()->artistAlbums(QStringLiteral("Nova Quartet")))
                               .value_or(QList<MusicItemSummary>())));
        return all;
    };
    const QList<QList<TrackPreviewItem>> wholeRows = rows();
    const QList<QStringList> wholeItems = items();
    // Pins the sizes of the unpaged answers. Without them, the later comparisons would also pass
    // if both rounds came back empty or cut short.
    QCOMPARE(wholeRows.at(0).size(), 3);
    QCOMPARE(wholeRows.at(1).size(), 3);
    QCOMPARE(wholeRows.at(2).size(), 4);
    QCOMPARE(wholeRows.at(3).size(), 3);
    QCOMPARE(wholeItems.at(3).size(), 2);

    // Set after the first round is complete, since that round is what the split replies are
    // measured against.
    m_music->fake->setRelationshipPageSize(1);
    m_music->fake->clearRequests();
    QCOMPARE(rows(), wholeRows);
    QCOMPARE(items(), wholeItems);
    // Proves that the second round really had to fetch further tracks; equal answers alone would
    // not show that any paging took place.
    QVERIFY(!m_music->fake->requestsUnder(QStringLiteral("/v1/catalog/gb/albums/2004/tracks")).isEmpty());
}

// Checks that a faulty chain of next links always ends, either at a repeated address or at the
// page cap, for a catalog relationship and for a library listing.
void MusicServiceCatalogTest::endlessPagesAreBounded() {
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    // One album a page makes the artist's own reply end with a link to the listing path scripted
    // below.
    m_music->fake->setRelationshipPageSize(1);
    const QString albums = QStringLiteral("/v1/catalog/gb/artists/3001/albums");
    const QJsonObject album{{QStringLiteral("id"), QStringLiteral("2002")},
                            {QStringLiteral("type"), QStringLiteral("albums")}};
    // A "next" that points at itself: the listing fails at the first repeat.
    m_music->fake->respond("GET", albums,
                           test::CannedResponse::json(QJsonObject{
                               {QStringLiteral("data"), QJsonArray{album}},
                               {QStringLiteral("next"), QString(albums + QStringLiteral("?offset=1"))}}));
    m_music->fake->clearRequests();
    QVERIFY(!QCoro::waitFor(
        m_music->service->catalog()->artistAlbums(QStringLiteral("Nova Quartet"), QStringLiteral("3001"))));
    // The first page comes along with the artist, so the single request here is for ?offset=1. Its
    // reply names that same address again, and the pager stops without asking twice.
    QCOMPARE(m_music->fake->requestsTo(albums).size(), 1);

    // A chain of ever new links stops at the pager's cap.
    m_music->fake->route("GET", albums, [albums, album](const test::RecordedRequest &request) {
        // A request without an offset reads as 0, so the links run 1, 2, 3 and so on and never
        // repeat. Only the cap can end this chain.
        const int offset = request.queryValue(QStringLiteral("offset")).toInt();
        return test::CannedResponse::json(QJsonObject{
            {QStringLiteral("data"), QJsonArray{album}},
            {QStringLiteral("next"), QStringLiteral("%1?offset=%2").arg(albums).arg(offset + 1)}});
    });
    m_music->fake->clearRequests();
    QCoro::waitFor(
        m_music->service->catalog()->artistAlbums(QStringLiteral("Nova Quartet"), QStringLiteral("3001")));
    // The count covers requests to the listing path, and it meets the cap exactly.
    QCOMPARE(m_music->fake->requestsTo(albums).size(), AppleMusicClient::defaultMaxPages);

    // The same for a library album's tracks, read page by page through the web API.
    const QString tracks = QStringLiteral("/v1/me/library/albums/l.LA2001/tracks");
    m_music->fake->route("GET", tracks, [tracks](const test::RecordedRequest &request) {
        const int offset = request.queryValue(QStringLiteral("offset")).toInt();
        // Each page carries one song with an id of its own: offset 0 gives id 1, offset 1 gives id
        // 2. Every page therefore adds one row.
        const QJsonObject song{
            {QStringLiteral("id"), QString::number(offset + 1)},
            {QStringLiteral("type"), QStringLiteral("songs")},
            {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}}}};
        return test::CannedResponse::json(QJsonObject{
            {QStringLiteral("data"), QJsonArray{song}},
            {QStringLiteral("next"), QStringLiteral("%1?offset=%2").arg(tracks).arg(offset + 1)}});
    });
    m_music->fake->clearRequests();
    const auto endless =
        QCoro::waitFor(m_music->service->catalog()->libraryAlbumTracksViaWebAPI(QStringLiteral("l.LA2001")));
    // Reaching the cap is not an error here: the caller gets the rows read so far, one for each
    // page fetched.
    QVERIFY(endless);
    QCOMPARE(endless->size(), AppleMusicClient::defaultMaxPages);
    QCOMPARE(m_music->fake->requestsTo(tracks).size(), AppleMusicClient::defaultMaxPages);
    m_music->fake->respond("GET", tracks,
                           test::CannedResponse::json(QJsonObject{
                               {QStringLiteral("data"), QJsonArray{}},
                               {QStringLiteral("next"), QString(tracks + QStringLiteral("?offset=1"))}}));
    // A repeated link, in contrast, fails the whole listing with an error that names the cause.
    QCOMPARE(
        QCoro::waitFor(m_music->service->catalog()->libraryAlbumTracksViaWebAPI(QStringLiteral("l.LA2001")))
            .error(),
        AppleMusicError::repeatedPage);
}

// The flag picks the call to make and the path names the listing that must break, so the two
// columns have to match in every row.
void MusicServiceCatalogTest::aFailedLaterPageKeepsTheFirstPage_data() {
    QTest::addColumn<bool>("material");
    QTest::addColumn<QString>("listing");
    QTest::newRow("an artist's albums as research material")
        << true << QStringLiteral("/v1/catalog/gb/artists/3001/albums");
    QTest::newRow("an artist's top songs")
        << false << QStringLiteral("/v1/catalog/gb/artists/3001/view/top-songs");
}

void MusicServiceCatalogTest::aFailedLaterPageKeepsTheFirstPage() {
    QFETCH(bool, material);
    QFETCH(QString, listing);
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    MusicCatalog *catalog = m_music->service->catalog();
    // The same reading is done twice, once with everything intact and once with the listing
    // broken, so that both results come from identical arguments.
    const auto read = [&] {
        const QString artist = QStringLiteral("Nova Quartet");
        const QString id = QStringLiteral("3001");
        return itemIDs(QCoro::waitFor(material ? catalog->artistCatalogMaterial(artist, id, {}, 10)
                                               : catalog->artistTopSongs(artist, id, {}, 10)));
    };
    // The complete answer, read first, supplies the item expected from the first page.
    const QStringList whole = read();
    QVERIFY(!whole.isEmpty());
    // One item a page, and every later page of the listing fails: what the first page held.
    m_music->fake->setRelationshipPageSize(1);
    // Only the listing's own path fails. The reply that brings the artist together with the first
    // page is left alone, so there is something to keep.
    m_music->fake->respond("GET", listing, test::CannedResponse::json(QJsonObject{}, 500));
    m_music->fake->clearRequests();
    // One item a page means the first page is the first item of the complete answer.
    QCOMPARE(read(), whole.first(1));
    // Rules out that the short answer came about because no further page was ever asked for.
    QVERIFY(!m_music->fake->requestsTo(listing).isEmpty());
}

void MusicServiceCatalogTest::portraitFetchEndsWithTheService() {
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    // The name search answers late, when the service is already gone: the fetch must not go
    // on with it.
    const QJsonObject artist =
        *m_music->fake->catalogFixture(QStringLiteral("artists"), QStringLiteral("3001"));
    // The 200 ms delay opens a gap between the request's arrival and its reply, and the service is
    // dropped inside it.
    m_music->fake->respond(
        "GET", QStringLiteral("/v1/catalog/gb/search"),
        test::CannedResponse::json(
            QJsonObject{{QStringLiteral("results"),
                         QJsonObject{{QStringLiteral("artists"),
                                      QJsonObject{{QStringLiteral("data"), QJsonArray{artist}}}}}}})
            .withDelay(200));
    m_music->fake->clearRequests();
    auto portrait = m_music->service->catalog()->artistPortraitURL(QStringLiteral("Nova Quartet"));
    // Waits until the fake holds the search request. Dropping the service before that would end
    // the fetch before it had sent anything.
    QVERIFY(m_music->fake->waitForRequests(1));
    m_music->service.reset();
    QTRY_VERIFY(portrait.isReady());
    // The caller gets an absent address: the coroutine ends normally even though its owner has
    // gone.
    QCOMPARE(QCoro::waitFor(std::move(portrait)), std::optional<QUrl>());
}

void MusicServiceCatalogTest::trackListings() {
    // The set in braces names titles to leave out, written in lower case. Album 2004 has three
    // tracks; without "glasshouse", 1006 and 1008 remain in album order.
    const auto tracks = QCoro::waitFor(m_music->service->catalog()->catalogAlbumTracks(
        QStringLiteral("Paper Moons (Deluxe Edition)"), QStringLiteral("The Paper Moons"),
        QStringLiteral("2004"), {QStringLiteral("glasshouse")}, 10));
    QCOMPARE(itemIDs(tracks), (QStringList{"1006", "1008"}));

    // Songs whose artist merely contains the name are kept; two editions of one title give one.
    const auto top = QCoro::waitFor(
        m_music->service->catalog()->artistTopSongs(QStringLiteral("nova"), std::nullopt, {}, 6));
    QCOMPARE(itemIDs(top), (QStringList{"1001", "1002", "1003", "1005"}));

    // For a song the answer starts with its artist, then its album, followed by other songs.
    const auto found = QCoro::waitFor(m_music->service->catalog()->findItemsForText(
        CanvasNodeKind::song, QStringLiteral("Quiet Hours"), QStringLiteral("Nova Quartet"),
        QStringLiteral("1003"), QStringLiteral("Harbour Lights")));
    // Checked first, because the at() calls below need the artist and the album to be there.
    QVERIFY(found.size() >= 3);
    QCOMPARE(found.at(0).id, QStringLiteral("3001"));
    QCOMPARE(found.at(1).id, QStringLiteral("2001"));
    // Skips the artist and the album; the songs after them must not include the one the question
    // was about.
    for (const MusicItemSummary &song : found.mid(2))
        QVERIFY(song.title != QStringLiteral("Quiet Hours"));
    QVERIFY(QCoro::waitFor(m_music->service->catalog()->findItemsForText(CanvasNodeKind::playlist,
                                                                         QStringLiteral("x"), QString(),
                                                                         QString(), std::nullopt))
                .isEmpty());
}

// Follows one album's tracks through three sources: a request shared by two callers, the memory
// cache, and the disk store.
void MusicServiceCatalogTest::trackPreviewsShareOneLoad() {
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    m_music->fake->clearRequests();
    // Both calls start before either is awaited, so the second finds the first one's load still
    // running and joins it.
    auto a = m_music->service->catalog()->itemTrackPreviews(QStringLiteral("2004"), CanvasNodeKind::album);
    auto b = m_music->service->catalog()->itemTrackPreviews(QStringLiteral("2004"), CanvasNodeKind::album);
    const auto first = QCoro::waitFor(std::move(a));
    const auto second = QCoro::waitFor(std::move(b));
    QCOMPARE(first.size(), 3);
    QCOMPARE(first, second);
    QCOMPARE(first.first().trackNumber, std::optional<qint64>(1));
    // One request for two callers. Two would mean that the second call had started a load of its
    // own.
    QCOMPARE(m_music->fake->requestsUnder(QStringLiteral("/v1/catalog/gb/albums")).size(), 1);
    // The table of running loads must be empty again, or later callers would join a load that is
    // already over.
    QVERIFY(m_music->service->catalog()->albumRequests().isEmpty());
    QVERIFY(m_music->service->catalog()->cachedAlbumTracks(QStringLiteral("2004")));

    // The memory cache answers next time; a playlist is asked for every time.
    QCoro::waitFor(
        m_music->service->catalog()->itemTrackPreviews(QStringLiteral("2004"), CanvasNodeKind::album));
    QCOMPARE(m_music->fake->requestsUnder(QStringLiteral("/v1/catalog/gb/albums")).size(), 1);
    // A song has no track list, so its kind gives an empty answer.
    QVERIFY(QCoro::waitFor(
                m_music->service->catalog()->itemTrackPreviews(QStringLiteral("1001"), CanvasNodeKind::song))
                .isEmpty());

    // A warm-up from the disk store fills memory without a request.
    m_music->service->catalog()->clearAlbumTracks();
    m_music->fake->clearRequests();
    // The rows come from the disk store, where the first load has saved them. Memory was cleared
    // just above, so it cannot be the source.
    QCoro::waitFor(m_music->service->catalog()->loadAlbumTracks(QStringLiteral("2004")));
    QVERIFY(m_music->service->catalog()->cachedAlbumTracks(QStringLiteral("2004")));
    QVERIFY(m_music->fake->requests().isEmpty());
}

// Guards the data reset against work already in flight: a reply or a save that began before the
// reset must not bring old rows back to disk.
void MusicServiceCatalogTest::resetDuringAnAlbumLoadWritesNothing() {
    QVERIFY(QCoro::waitFor(m_music->client->refreshStorefront()).ok());
    // The store is shared by the whole process, so it is this same object that the service writes
    // through.
    AlbumTrackStore &store = AlbumTrackStore::shared();
    const QString key = QStringLiteral("2004");
    // The album's reply comes only after the reset below.
    m_music->fake->delayResponses(QStringLiteral("/v1/catalog/gb/albums"), 400);
    // The spy exists before the load starts, so the request's signal cannot be missed.
    QSignalSpy asked(m_music->fake.get(), &test::LoopbackHttpServer::requestReceived);
    auto loading = m_music->service->catalog()->itemTrackPreviews(key, CanvasNodeKind::album);
    // The signal may already have come, in which case wait() would sit out its time for a second
    // one; hence the look at the count first.
    QVERIFY(asked.count() > 0 || asked.wait(5000));
    const QStringList failures = m_music->service->resetLocalData();
    QVERIFY(failures.isEmpty());
    // Lets the late reply arrive and be handled, so that any write it could cause has been tried
    // before the files are checked.
    QCoro::waitFor(std::move(loading));
    // A save queued for the previous epoch lands no file either.
    const quint64 before = store.epoch() - 1;
    TrackPreviewItem row;
    row.id = QStringLiteral("1");
    row.title = QStringLiteral("Late");
    // Uses an epoch one below the current one, like a save queued before the reset. The store has
    // to turn it away although the row itself is valid.
    store.save({row}, QStringLiteral("3001"), before).waitForFinished();
    // One more operation on the store's single worker: everything queued before it has run.
    store.load(key, Clock::now()).waitForFinished();
    // Looks at the disk itself, since an empty memory cache would not show a file left behind.
    QVERIFY(!QFileInfo::exists(store.fileURL(key)));
    QVERIFY(!QFileInfo::exists(store.fileURL(QStringLiteral("3001"))));
    QVERIFY(m_music->service->catalog()->albumRequests().isEmpty());
}

// Fills every place where playback keeps something of the user, resets, and then checks each place
// in turn.
void MusicServiceCatalogTest::resetEmptiesTheQueueAndForgetsTheSnapshot() {
    applemusic::PlayerItem item;
    item.id = QStringLiteral("1001");
    item.title = QStringLiteral("Harbour Lights");
    m_music->player->setQueue({item});
    m_music->service->playback()->setLastRecordedEntry(QStringLiteral("entry-1"));
    m_music->service->playback()->setSourceBoardID(QUuid::createUuid());
    // The snapshot's content does not matter here, only that the key exists before the reset and
    // is gone after it.
    m_defaults->setValue(MusicPlayback::savedPlaybackSnapshotKey(), QByteArray("{}"));
    QVERIFY(m_music->service->resetLocalData().isEmpty());
    // Nothing of the previous account is left to refill now playing or to be saved at quit.
    QVERIFY(m_music->player->entries().isEmpty());
    QVERIFY(!m_music->service->playback()->lastRecordedEntry());
    QVERIFY(!m_music->service->playback()->sourceBoardID());
    QVERIFY(m_music->service->playback()->queueItems().isEmpty());
    QVERIFY(!m_defaults->contains(MusicPlayback::savedPlaybackSnapshotKey()));
    QTest::qWait(100); // the player's state and queue notices settle
    // Checked once more after the wait, because a late notice from the player could fill the title
    // and rows again.
    QVERIFY(!m_music->service->playback()->currentTitle());
    QVERIFY(m_music->service->playback()->queueItems().isEmpty());
}

void MusicServiceCatalogTest::libraryAlbumTracksThroughWebAPI() {
    // Takes a library album id and returns rows ready for display, without going through the
    // catalog.
    const auto rows =
        QCoro::waitFor(m_music->service->catalog()->libraryAlbumTracksViaWebAPI(QStringLiteral("l.LA2001")));
    QVERIFY(rows);
    QVERIFY(!rows->isEmpty());
    QCOMPARE(rows->first().id, QStringLiteral("1001")); // the catalog id of the library song
    QCOMPARE(rows->first().trackNumber, std::optional<qint64>(1));
    const auto sent = m_music->fake->requestsUnder(QStringLiteral("/v1/me/library/albums/"));
    QVERIFY(!sent.isEmpty());
    // The address holds the library id and no storefront code, unlike the catalog paths.
    QCOMPARE(sent.first().path, QStringLiteral("/v1/me/library/albums/l.LA2001/tracks"));

    // Addresses off the web API host, and addresses without a scheme and host, are refused
    // before anything is sent.
    m_music->fake->clearRequests();
    const auto foreign = QCoro::waitFor(
        m_music->service->library()->webAPIGet(QStringLiteral("https://elsewhere.example/v1/me/x")));
    QCOMPARE(foreign.error(), AppleMusicError::invalidAddress);
    const auto relative = QCoro::waitFor(
        m_music->service->library()->webAPIGet(QStringLiteral("/v1/me/library/recently-added?limit=25")));
    QCOMPARE(relative.error(), AppleMusicError::invalidAddress);
    // Covers both refusals above: the address check comes before any network traffic.
    QVERIFY(m_music->fake->requests().isEmpty());
}

// The rows pin the size limit and the handling of the content type.
void MusicServiceCatalogTest::previewAudio_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("mime");
    // The limit itself is excluded: 4,499,999 bytes pass, while 4,500,000 in the next row do not.
    QTest::newRow("largest accepted") << 4'499'999 << QByteArray("audio/wav") << true << "audio/wav";
    QTest::newRow("too large") << 4'500'000 << QByteArray("audio/wav") << false << "";
    QTest::newRow("empty") << 0 << QByteArray("audio/wav") << false << "";
    // Without a content type the clip is labelled audio/mp4. The row after it shows that a type
    // sent by the server is passed on even if it is not audio.
    QTest::newRow("no type") << 64 << QByteArray() << true << "audio/mp4";
    QTest::newRow("other type") << 64 << QByteArray("text/plain") << true << "text/plain";
}

void MusicServiceCatalogTest::previewAudio() {
    QFETCH(int, size);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, accepted);
    QFETCH(QString, mime);
    // The body is plain filler of the wanted length, so the clip's bytes are not decoded on this
    // path.
    m_music->fake->setMediaFile(QStringLiteral("1001.wav"), QByteArray(size, 'x'), contentType);
    const auto clip = QCoro::waitFor(
        m_music->service->catalog()->previewAudio(QStringLiteral("1001"), CanvasNodeKind::song));
    QCOMPARE(clip.has_value(), accepted);
    if (accepted) {
        QCOMPARE(clip->data.size(), size);
        QCOMPARE(clip->mimeType, mime);
    }
    // A song without a preview, a playlist and an empty id give nothing.
    QVERIFY(!QCoro::waitFor(
        m_music->service->catalog()->previewAudio(QStringLiteral("1003"), CanvasNodeKind::song)));
    // Cleared after the song without a preview, whose lookup may send requests. The playlist and
    // the empty id must then send none.
    m_music->fake->clearRequests();
    QVERIFY(!QCoro::waitFor(
        m_music->service->catalog()->previewAudio(QStringLiteral("pl.5001"), CanvasNodeKind::playlist)));
    QVERIFY(!QCoro::waitFor(m_music->service->catalog()->previewAudio(QString(), CanvasNodeKind::song)));
    QVERIFY(m_music->fake->requests().isEmpty());
}

// Sets the queue on the player itself, so the service can learn of it only through its observers.
void MusicServiceCatalogTest::playerObserversFollowTheQueue() {
    auto song = QCoro::waitFor(m_music->service->catalog()->findSong(QStringLiteral("1002")));
    QVERIFY(song && song.value());
    QSignalSpy rows(m_music->service->playback(), &MusicPlayback::queueItemsChanged);
    m_music->player->setQueue({PlayerItem::fromSong(*song.value())});
    // The rows are updated through the event loop, so the test waits for the signal before reading
    // them.
    QVERIFY(rows.wait(2000));
    QCOMPARE(m_music->service->playback()->queueItems().size(), 1);
    QVERIFY(m_music->service->playback()->queueItems().first().isCurrent);
    QCOMPARE(m_music->service->playback()->currentTitle(),
             std::optional<QString>(QStringLiteral("Night Song (feat. A Guest)")));
    QCOMPARE(m_music->service->playback()->currentMusicKitID(),
             std::optional<QString>(QStringLiteral("1002")));
    // The length comes through in seconds with its fraction kept.
    QCOMPARE(m_music->service->playback()->playbackDuration(), 185.5);
    QVERIFY(m_music->service->playback()->currentArtworkURL());
}

// A saved position is applied to the player only when it is neither near the start nor near the
// end. The first and last rows test those two edges.
void MusicServiceCatalogTest::savedQueueRestore_data() {
    QTest::addColumn<double>("savedTime");
    QTest::addColumn<bool>("positioned");
    QTest::newRow("1.0 s is not applied") << 1.0 << false;
    QTest::newRow("1.5 s of a 4 s clip is applied") << 1.5 << true;
    QTest::newRow("within 2 s of the end is not applied") << 219.5 << false;
}

// Restores a queue from a saved song and position, then shows that a queue already in place is
// left as it is.
void MusicServiceCatalogTest::savedQueueRestore() {
    QFETCH(double, savedTime);
    QFETCH(bool, positioned);
    // The restored-but-idle state: an item and position from the snapshot, an empty queue.
    m_music->fake->setMediaFile(QStringLiteral("1001.wav"), test::AppleMusicFake::generateWav(4.0),
                                "audio/wav");
    // Sets the three values by hand that a loaded snapshot would supply; the player's own queue
    // stays empty.
    m_music->service->playback()->setCurrentMusicKitID(QStringLiteral("1001"));
    m_music->service->playback()->setCurrentTitle(QStringLiteral("Harbour Lights"));
    m_music->service->playback()->setPlaybackTime(savedTime);
    QCoro::waitFor(m_music->service->playback()->restoreSavedPlaybackQueue());
    QCOMPARE(m_music->player->entries().size(), 1);
    QCOMPARE(m_music->player->entries().first().item.id, QStringLiteral("1001"));
    QVERIFY(m_music->player->playbackStatus() != PlaybackStatus::playing); // prepared, never started
    QCOMPARE(m_music->service->playback()->queueItems().size(), 1);
    QVERIFY(m_music->service->catalog()->artworkCache().contains(QStringLiteral("1001")));
    // The service keeps the saved time in every row, even where the player was not moved to it.
    QCOMPARE(m_music->service->playback()->playbackTime(), savedTime);
    // The player's own clock is above zero exactly in the row whose position was applied.
    QCOMPARE(m_music->player->playbackTime() > 0.0, positioned);

    // With a queue already there, nothing is touched.
    const QList<PlayerQueueEntry> before = m_music->player->entries();
    // Names a different song, so a restore that ignored the existing queue would show up as
    // changed entries.
    m_music->service->playback()->setCurrentMusicKitID(QStringLiteral("1002"));
    QCoro::waitFor(m_music->service->playback()->restoreSavedPlaybackQueue());
    QCOMPARE(m_music->player->entries(), before);
}

// Ties queue entries to shapes on a board and checks that starting the first one reports the path
// a single time.
void MusicServiceCatalogTest::listeningPathReportsOnce() {
    auto first = QCoro::waitFor(m_music->service->catalog()->findSong(QStringLiteral("1001")));
    auto second = QCoro::waitFor(m_music->service->catalog()->findSong(QStringLiteral("1002")));
    // The returned entry ids are in the order of the items handed in. The shapes are attached by
    // these ids, not by song id, so the same song could stand in the queue twice.
    const QStringList entries = m_music->player->setQueue(
        {PlayerItem::fromSong(*first.value()), PlayerItem::fromSong(*second.value())});
    const QUuid board = QUuid::createUuid();
    m_music->service->playback()->setSourceBoardID(board);
    m_music->service->playback()->setPathShapes(
        {{entries.at(0), QStringLiteral("s1")}, {entries.at(1), QStringLiteral("s2")}});
    QList<std::tuple<QUuid, QString, QList<MusicPlayback::ListeningPathEntry>>> reports;
    // The handler collects each report in a local list, so a duplicate would be counted and not
    // overwrite the first.
    m_music->service->playback()->setListeningProgressHandler(
        [&](const QUuid &id, const QString &shape, const QList<MusicPlayback::ListeningPathEntry> &path) {
            reports.append({id, shape, path});
        });
    // Without a sound device the player plays into a null sink at the clip's own pace, so
    // this runs everywhere.
    QVERIFY(QCoro::waitFor(m_music->player->play()).ok());
    QCOMPARE(m_music->player->playbackStatus(), PlaybackStatus::playing);
    // Both calls see the same current entry. The report depends on the entry changing, so together
    // they add up to one.
    m_music->service->playback()->syncPlaybackState();
    m_music->service->playback()->updateNowPlaying(); // the same entry again: no second report
    QCOMPARE(reports.size(), 1);
    QCOMPARE(std::get<0>(reports.first()), board);
    QCOMPARE(std::get<1>(reports.first()), QStringLiteral("s1"));
    const auto path = std::get<2>(reports.first());
    // The path covers the whole queue, including the second song, which has not been played yet.
    QCOMPARE(path.size(), 2);
    // Every path entry is a map from names to values, and its kind is plain text, as the lines
    // below show.
    QCOMPARE(path.at(1).value(QStringLiteral("shapeId")), QStringLiteral("s2"));
    QCOMPARE(path.at(1).value(QStringLiteral("musicKitId")), QStringLiteral("1002"));
    QCOMPARE(path.at(1).value(QStringLiteral("kind")), QStringLiteral("song"));
    QCOMPARE(m_music->service->playback()->sourceShapeID(), std::optional<QString>(QStringLiteral("s1")));
    // Stops the clip so that cleanup does not have to take down a player in mid-song.
    m_music->player->pause();
}

// Starting the observation is meant to be repeatable: a second start changes nothing, and a later
// loss of the token is still announced once.
void MusicServiceCatalogTest::subscriptionObservedOnce() {
    // Set up before the first start, so a signal sent while observation begins would be counted as
    // well.
    QSignalSpy changes(m_music->service.get(), &MusicService::canPlayCatalogContentChanged);
    QCoro::waitFor(m_music->service->startSubscriptionObservation());
    QCoro::waitFor(m_music->service->startSubscriptionObservation());
    QVERIFY(m_music->service->isObservingSubscription());
    QVERIFY(m_music->service->canPlayCatalogContent());
    QCOMPARE(changes.size(), 0); // unchanged values announce nothing
    // Losing a token takes the subscription with it, through the one observation.
    QVERIFY(QCoro::waitFor(m_music->tokens->setMusicUserToken(QString())).ok());
    // A single signal for a single change, although observation was requested twice above.
    QCOMPARE(changes.size(), 1);
    QVERIFY(!m_music->service->canPlayCatalogContent());
    // The subscription flag falls along with the right to play, so the two do not contradict each
    // other after signing out.
    QVERIFY(!m_music->service->hasAppleMusicSubscription());
}

// A core application supplies the event loop that waitFor, the signal spies and the local HTTP
// traffic depend on, without needing a display.
QTEST_GUILESS_MAIN(MusicServiceCatalogTest)
#include "tst_musicservice_catalog.moc"
