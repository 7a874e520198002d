// Catalog operations of the music service over real HTTP against the loopback Apple Music fake.
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "store/CanvasNode.h"
#include "support/AppleMusicFake.h"
#include "support/TempXdg.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QtTest>

using namespace lirn;
using namespace lirn::applemusic;

namespace {

QStringList ids(const QList<MusicItemSummary> &items) {
    QStringList out;
    for (const MusicItemSummary &item : items)
        out.append(item.id);
    return out;
}

} // namespace

class TstMusicServiceCatalog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resolvePicksAndCaches();
    void resolveRepeatsOneFailedSearch();
    void quickSearchMergesAndRanks();
    void quickSearchSupersededCallGivesUp();
    void quickSearchScopes();
    void lookupsByIdAndName();
    void artistAlbumsNewestFirstAcrossPages();
    void trackListings();
    void trackPreviewsShareOneLoad();
    void libraryAlbumTracksThroughWebAPI();
    void previewAudio_data();
    void previewAudio();
    void playerObserversFollowTheQueue();
    void savedQueueRestore_data();
    void savedQueueRestore();
    void listeningPathReportsOnce();
    void subscriptionObservedOnce();

private:
    QList<test::RecordedRequest> searches() const {
        QList<test::RecordedRequest> out;
        for (const auto &request : m_fake->requests()) {
            if (request.path.endsWith(QLatin1String("/search")))
                out.append(request);
        }
        return out;
    }

    std::unique_ptr<test::TempXdg> m_xdg;
    std::unique_ptr<test::AppleMusicFake> m_fake;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<AppleMusicTokenStore> m_tokens;
    std::unique_ptr<AppleMusicClient> m_client;
    std::unique_ptr<AppleMusicPlayer> m_player;
    std::unique_ptr<MusicAuthorization> m_authorization;
    std::unique_ptr<MusicService> m_service;
};

void TstMusicServiceCatalog::init() {
    m_xdg = std::make_unique<test::TempXdg>();
    m_fake = std::make_unique<test::AppleMusicFake>();
    QVERIFY(m_fake->isListening());
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    // Pointed at the fake exactly as a user would change the setting.
    m_defaults->setValue(AppleMusicClient::baseUrlKey(), m_fake->baseUrl().toString());
    m_tokens = std::make_unique<AppleMusicTokenStore>(QStringLiteral("lirn.test.musicservice"), nullptr);
    QVERIFY(QCoro::waitFor(m_tokens->setDeveloperToken(test::AppleMusicFake::developerToken())).ok());
    QVERIFY(QCoro::waitFor(m_tokens->setMusicUserToken(test::AppleMusicFake::musicUserToken())).ok());
    m_client = std::make_unique<AppleMusicClient>(m_tokens.get());
    m_client->applySettings(*m_defaults);
    QCOMPARE(m_client->baseUrl(), m_fake->baseUrl());
    m_player = std::make_unique<AppleMusicPlayer>(m_client.get());
    m_player->setVolume(0);
    m_authorization = std::make_unique<MusicAuthorization>(m_tokens.get());
    m_service = std::make_unique<MusicService>(m_client.get(), m_player.get(), m_authorization.get(),
                                               m_defaults.get());
    m_service->setQuickSearchSettleMs(20);
    QCoro::waitFor(m_service->requestAuthorization());
    QVERIFY(m_service->isAuthorized());
    QVERIFY(m_service->canPlayCatalogContent());
}

void TstMusicServiceCatalog::cleanup() {
    m_service.reset();
    m_authorization.reset();
    m_player.reset();
    m_client.reset();
    if (m_tokens)
        QCoro::waitFor(m_tokens->clear());
    m_tokens.reset();
    m_defaults.reset();
    m_fake.reset();
    m_xdg.reset();
}

void TstMusicServiceCatalog::resolvePicksAndCaches() {
    // The album hint prefers the song's version on that album; without it the first title and
    // artist match wins. (The fake's search does not look at album names, so the reply for the
    // term with the hint is scripted in the API's own form.)
    QCoro::waitFor(m_client->refreshStorefront());
    const QJsonObject reply{
        {QStringLiteral("results"),
         QJsonObject{
             {QStringLiteral("songs"),
              QJsonObject{
                  {QStringLiteral("data"),
                   QJsonArray{*m_fake->catalogFixture(QStringLiteral("songs"), QStringLiteral("1001")),
                              *m_fake->catalogFixture(QStringLiteral("songs"), QStringLiteral("1004"))}}}}}}};
    m_fake->routePrefix(
        "GET", QStringLiteral("/v1/catalog/gb/search"), [reply](const test::RecordedRequest &request) {
            return request.queryValue(QStringLiteral("term")).contains(QLatin1String("Remastered"))
                       ? test::CannedResponse::json(reply)
                       : test::CannedResponse::empty(404);
        });
    auto onAlbum = QCoro::waitFor(m_service->resolve(CanvasNodeKind::Song, QStringLiteral("Harbour Lights"),
                                                     QStringLiteral("Nova Quartet"),
                                                     QStringLiteral(" Harbour Lights (Remastered 2009) ")));
    QVERIFY(onAlbum);
    QCOMPARE(onAlbum->id, QStringLiteral("1004"));
    m_fake->clearRoutes();
    auto plain = QCoro::waitFor(m_service->resolve(CanvasNodeKind::Song, QStringLiteral("Harbour Lights"),
                                                   QStringLiteral("Nova Quartet")));
    QCOMPARE(plain->id, QStringLiteral("1001"));
    QVERIFY(m_service->artworkCache().contains(QStringLiteral("1001")));

    // Letter case and the white space around the hint share one cache entry: no new request.
    const qsizetype before = searches().size();
    auto again = QCoro::waitFor(m_service->resolve(CanvasNodeKind::Song, QStringLiteral("HARBOUR lights"),
                                                   QStringLiteral("nova quartet"),
                                                   QStringLiteral("harbour lights (remastered 2009)")));
    QCOMPARE(again->id, QStringLiteral("1004"));
    QCOMPARE(searches().size(), before);
    QVERIFY(m_service->resolveCache().contains(
        QStringLiteral("song|harbour lights|nova quartet|harbour lights (remastered 2009)")));

    // A note searches songs and is cached under its own kind.
    auto note =
        QCoro::waitFor(m_service->resolve(CanvasNodeKind::Note, QStringLiteral("Slow Tides"), QString()));
    QCOMPARE(note->kind, CanvasNodeKind::Song);
    QVERIFY(m_service->resolveCache().contains(QStringLiteral("note|slow tides||")));

    // Not authorized: absent at once, before the cache.
    m_service->setAuthorizationStatus(MusicService::AuthorizationStatus::denied);
    QVERIFY(!QCoro::waitFor(m_service->resolve(CanvasNodeKind::Song, QStringLiteral("Harbour Lights"),
                                               QStringLiteral("Nova Quartet"))));
}

void TstMusicServiceCatalog::resolveRepeatsOneFailedSearch() {
    // Both attempts fail: absent, nothing cached, exactly two requests.
    QCoro::waitFor(m_client->refreshStorefront());
    const QString searchPath = QStringLiteral("/v1/catalog/gb/search");
    m_fake->respond("GET", searchPath, test::CannedResponse::empty(500));
    m_fake->clearRequests();
    QVERIFY(
        !QCoro::waitFor(m_service->resolve(CanvasNodeKind::Album, QStringLiteral("Slow Tides"), QString())));
    QCOMPARE(searches().size(), 2);
    QVERIFY(m_service->resolveCache().isEmpty());

    // The first attempt fails, the repeat succeeds and is cached.
    const QJsonObject album = *m_fake->catalogFixture(QStringLiteral("albums"), QStringLiteral("2003"));
    const QJsonObject reply{
        {QStringLiteral("results"),
         QJsonObject{{QStringLiteral("albums"), QJsonObject{{QStringLiteral("data"), QJsonArray{album}}}}}}};
    m_fake->clearRoutes();
    m_fake->respondInTurn("GET", searchPath,
                          {test::CannedResponse::empty(500), test::CannedResponse::json(reply)});
    m_fake->clearRequests();
    auto found =
        QCoro::waitFor(m_service->resolve(CanvasNodeKind::Album, QStringLiteral("Slow Tides"), QString()));
    QVERIFY(found);
    QCOMPARE(found->id, QStringLiteral("2003"));
    QCOMPARE(searches().size(), 2);
    QCOMPARE(m_service->resolveCache().size(), 1);
    m_fake->clearRoutes();
}

void TstMusicServiceCatalog::quickSearchMergesAndRanks() {
    MusicItemSummary local;
    local.id = QStringLiteral("i.LS1001");
    local.kind = CanvasNodeKind::Song;
    local.title = QStringLiteral("Harbour Lights");
    local.subtitle = QStringLiteral("Nova Quartet");
    local.accentHex = MusicService::defaultAccentHex();
    m_service->setLibrarySongs({local});
    QCoro::waitFor(m_service->rebuildLocalIndex());

    QList<MusicItemSummary> early;
    bool failed = false;
    const auto answer = QCoro::waitFor(m_service->quickSearch(
        QStringLiteral("  Harbour Lights "), QStringLiteral("All"), [&] { failed = true; },
        [&](const QList<MusicItemSummary> &items) { early = items; }));
    QVERIFY(!failed);
    QCOMPARE(ids(early), QStringList{QStringLiteral("i.LS1001")});
    // The catalog song that is in the library comes once, as the catalog item, marked; its
    // second edition with the same title and artist and the local copy are dropped.
    QCOMPARE(ids(answer), (QStringList{"1001", "2001", "2002"}));
    QVERIFY(answer.first().isLibraryItem);
    QVERIFY(!answer.at(1).isLibraryItem);
    QCOMPARE(searches().last().queryValue(QStringLiteral("term")), QStringLiteral("Harbour Lights"));
    QCOMPARE(searches().last().queryValue(QStringLiteral("limit")), QStringLiteral("6"));

    // Case and surrounding white space share the cache entry: no new request, no callback.
    const qsizetype before = searches().size();
    bool called = false;
    const auto cached =
        QCoro::waitFor(m_service->quickSearch(QStringLiteral("harbour LIGHTS"), QStringLiteral("All"), {},
                                              [&](const QList<MusicItemSummary> &) { called = true; }));
    QCOMPARE(cached, answer);
    QCOMPARE(searches().size(), before);
    QVERIFY(!called);

    // A failing catalog answers the local matches, uncached, and says so once.
    m_fake->routePrefix("GET", QStringLiteral("/v1/catalog/"),
                        [](const test::RecordedRequest &) { return test::CannedResponse::empty(503); });
    int failures = 0;
    const auto fallback = QCoro::waitFor(
        m_service->quickSearch(QStringLiteral("harbour"), QStringLiteral("Songs"), [&] { ++failures; }));
    QCOMPARE(failures, 1);
    QCOMPARE(ids(fallback), QStringList{QStringLiteral("i.LS1001")});
    QVERIFY(!m_service->quickSearchCache().contains(QStringLiteral("Songs|harbour")));
}

void TstMusicServiceCatalog::quickSearchSupersededCallGivesUp() {
    QCoro::waitFor(m_client->refreshStorefront());
    m_fake->clearRequests();
    m_service->setQuickSearchSettleMs(150);
    auto first = m_service->quickSearch(QStringLiteral("quiet"), QStringLiteral("All"));
    auto second = m_service->quickSearch(QStringLiteral("slow"), QStringLiteral("All"));
    const auto firstAnswer = QCoro::waitFor(std::move(first));
    const auto secondAnswer = QCoro::waitFor(std::move(second));
    QVERIFY(firstAnswer.isEmpty());
    QVERIFY(!secondAnswer.isEmpty());
    const auto sent = searches();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().queryValue(QStringLiteral("term")), QStringLiteral("slow"));
    QCOMPARE(m_service->quickSearchGeneration(), 2);
}

void TstMusicServiceCatalog::quickSearchScopes() {
    QCoro::waitFor(m_client->refreshStorefront());
    m_fake->clearRequests();
    QCoro::waitFor(m_service->quickSearch(QStringLiteral("tides"), QStringLiteral("Playlists")));
    QCOMPARE(test::AppleMusicFake::queryList(searches().last(), QStringLiteral("types")),
             QStringList{QStringLiteral("playlists")});
    QCOMPARE(searches().last().queryValue(QStringLiteral("limit")), QStringLiteral("15"));
    QCoro::waitFor(m_service->quickSearch(QStringLiteral("tides"), QStringLiteral("Everything")));
    QCOMPARE(test::AppleMusicFake::queryList(searches().last(), QStringLiteral("types")).size(), 4);

    const qsizetype before = searches().size();
    QCoro::waitFor(m_service->quickSearch(QStringLiteral("tides"), QStringLiteral("Library")));
    QCoro::waitFor(m_service->quickSearch(QStringLiteral("tides"), QStringLiteral("Favorites")));
    QCOMPARE(searches().size(), before);

    m_service->setAuthorizationStatus(MusicService::AuthorizationStatus::notDetermined);
    QVERIFY(QCoro::waitFor(m_service->quickSearch(QStringLiteral("tides"), QStringLiteral("All"))).isEmpty());
    QCOMPARE(m_service->lastError(),
             std::optional<QString>(QStringLiteral("Connect Apple Music first to search.")));
}

void TstMusicServiceCatalog::lookupsByIdAndName() {
    auto catalogSong = QCoro::waitFor(m_service->findSong(QStringLiteral("1001")));
    QVERIFY(catalogSong && catalogSong.value());
    QVERIFY(!catalogSong.value()->isLibrary());
    auto librarySong = QCoro::waitFor(m_service->findSong(QStringLiteral("i.LS1003")));
    QVERIFY(librarySong && librarySong.value());
    QCOMPARE(librarySong.value()->name(), QStringLiteral("Quiet Hours"));
    auto nowhere = QCoro::waitFor(m_service->findSong(QStringLiteral("9999")));
    QVERIFY(nowhere && !nowhere.value());

    auto album =
        QCoro::waitFor(m_service->albumForSong(QStringLiteral("1004"), QStringLiteral("nova quartet"),
                                               QStringLiteral("HARBOUR LIGHTS (REMASTERED 2009)")));
    QCOMPARE(album ? album->id : QString(), QStringLiteral("2002"));
    QVERIFY(!QCoro::waitFor(m_service->albumForSong(QStringLiteral("1004"), QStringLiteral("Bossa Nova Trio"),
                                                    QStringLiteral("Harbour Lights (Remastered 2009)"))));

    auto first =
        QCoro::waitFor(m_service->findCatalogAlbum(QStringLiteral("Nova Quartet"), std::nullopt, false));
    QCOMPARE(first ? first->id : QString(), QStringLiteral("2001"));
    QVERIFY(!QCoro::waitFor(m_service->findCatalogAlbum(QStringLiteral("Nova Quartet"), std::nullopt, true)));
    auto titled = QCoro::waitFor(m_service->findCatalogAlbum(
        QStringLiteral("Nova Quartet"), QStringLiteral("harbour lights (remastered 2009)"), true));
    QCOMPARE(titled ? titled->id : QString(), QStringLiteral("2002"));

    auto [index, artist] =
        QCoro::waitFor(m_service->catalogArtistNamed(QStringLiteral("bossa nova trio"), 3));
    QCOMPARE(index, 3);
    QCOMPARE(artist ? artist->id : QString(), QStringLiteral("3002"));
    QVERIFY(artist->isLibraryItem);
}

void TstMusicServiceCatalog::artistAlbumsNewestFirstAcrossPages() {
    m_fake->setRelationshipPageSize(1); // every further album comes on a page of its own
    auto albums = QCoro::waitFor(m_service->artistAlbums(QStringLiteral("Nova Quartet")));
    QVERIFY(albums);
    QCOMPARE(ids(*albums), (QStringList{"2002", "2001"}));
    // "nova" names two artists, neither exactly: not certain, so nothing.
    QVERIFY(!QCoro::waitFor(m_service->artistAlbums(QStringLiteral("Nova"))));
    // An id whose artist has another name gives nothing.
    QVERIFY(!QCoro::waitFor(m_service->artistAlbums(QStringLiteral("Nova Quartet"), QStringLiteral("3002"))));

    auto portrait = QCoro::waitFor(m_service->artistPortraitURL(QStringLiteral("Nova Quartet")));
    QVERIFY(portrait);
    QVERIFY(portrait->path().contains(QLatin1String("160x160")));
    QVERIFY(m_service->portraitURLs.contains(QStringLiteral("nova quartet")));
}

void TstMusicServiceCatalog::trackListings() {
    const auto tracks = QCoro::waitFor(m_service->catalogAlbumTracks(
        QStringLiteral("Paper Moons (Deluxe Edition)"), QStringLiteral("The Paper Moons"),
        QStringLiteral("2004"), {QStringLiteral("glasshouse")}, 10));
    QCOMPARE(ids(tracks), (QStringList{"1006", "1008"}));

    // Songs whose artist merely contains the name are kept; two editions of one title give one.
    const auto top = QCoro::waitFor(m_service->artistTopSongs(QStringLiteral("nova"), std::nullopt, {}, 6));
    QCOMPARE(ids(top), (QStringList{"1001", "1002", "1003", "1005"}));

    const auto found = QCoro::waitFor(m_service->findItemsForText(
        CanvasNodeKind::Song, QStringLiteral("Quiet Hours"), QStringLiteral("Nova Quartet"),
        QStringLiteral("1003"), QStringLiteral("Harbour Lights")));
    QVERIFY(found.size() >= 3);
    QCOMPARE(found.at(0).id, QStringLiteral("3001"));
    QCOMPARE(found.at(1).id, QStringLiteral("2001"));
    for (const MusicItemSummary &song : found.mid(2))
        QVERIFY(song.title != QStringLiteral("Quiet Hours"));
    QVERIFY(QCoro::waitFor(m_service->findItemsForText(CanvasNodeKind::Playlist, QStringLiteral("x"),
                                                       QString(), QString(), std::nullopt))
                .isEmpty());
}

void TstMusicServiceCatalog::trackPreviewsShareOneLoad() {
    QCoro::waitFor(m_client->refreshStorefront());
    m_fake->clearRequests();
    auto a = m_service->itemTrackPreviews(QStringLiteral("2004"), CanvasNodeKind::Album);
    auto b = m_service->itemTrackPreviews(QStringLiteral("2004"), CanvasNodeKind::Album);
    const auto first = QCoro::waitFor(std::move(a));
    const auto second = QCoro::waitFor(std::move(b));
    QCOMPARE(first.size(), 3);
    QCOMPARE(first, second);
    QCOMPARE(first.first().trackNumber, std::optional<qint64>(1));
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/v1/catalog/gb/albums")).size(), 1);
    QVERIFY(m_service->albumRequests.isEmpty());
    QVERIFY(m_service->cachedAlbumTracks(QStringLiteral("2004")));

    // The memory cache answers next time; a playlist is asked for every time.
    QCoro::waitFor(m_service->itemTrackPreviews(QStringLiteral("2004"), CanvasNodeKind::Album));
    QCOMPARE(m_fake->requestsUnder(QStringLiteral("/v1/catalog/gb/albums")).size(), 1);
    QVERIFY(
        QCoro::waitFor(m_service->itemTrackPreviews(QStringLiteral("1001"), CanvasNodeKind::Song)).isEmpty());

    // A warm-up from the disk store fills memory without a request.
    m_service->albumTracks.clear();
    m_fake->clearRequests();
    QCoro::waitFor(m_service->loadAlbumTracks(QStringLiteral("2004")));
    QVERIFY(m_service->cachedAlbumTracks(QStringLiteral("2004")));
    QVERIFY(m_fake->requests().isEmpty());
}

void TstMusicServiceCatalog::libraryAlbumTracksThroughWebAPI() {
    const auto rows = QCoro::waitFor(m_service->libraryAlbumTracksViaWebAPI(QStringLiteral("l.LA2001")));
    QVERIFY(rows);
    QVERIFY(!rows->isEmpty());
    QCOMPARE(rows->first().id, QStringLiteral("1001")); // the catalog id of the library song
    QCOMPARE(rows->first().trackNumber, std::optional<qint64>(1));
    const auto sent = m_fake->requestsUnder(QStringLiteral("/v1/me/library/albums/"));
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.first().path, QStringLiteral("/v1/me/library/albums/l.LA2001/tracks"));

    // Addresses off the web API host are refused before anything is sent.
    const auto foreign =
        QCoro::waitFor(m_service->webAPIGet(QStringLiteral("https://elsewhere.example/v1/me/x")));
    QVERIFY(!foreign);
}

void TstMusicServiceCatalog::previewAudio_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("mime");
    QTest::newRow("largest accepted") << 4'499'999 << QByteArray("audio/wav") << true << "audio/wav";
    QTest::newRow("too large") << 4'500'000 << QByteArray("audio/wav") << false << "";
    QTest::newRow("empty") << 0 << QByteArray("audio/wav") << false << "";
    QTest::newRow("no type") << 64 << QByteArray() << true << "audio/mp4";
    QTest::newRow("other type") << 64 << QByteArray("text/plain") << true << "text/plain";
}

void TstMusicServiceCatalog::previewAudio() {
    QFETCH(int, size);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, accepted);
    QFETCH(QString, mime);
    m_fake->setMediaFile(QStringLiteral("1001.wav"), QByteArray(size, 'x'), contentType);
    const auto clip = QCoro::waitFor(m_service->previewAudio(QStringLiteral("1001"), CanvasNodeKind::Song));
    QCOMPARE(clip.has_value(), accepted);
    if (accepted) {
        QCOMPARE(clip->data.size(), size);
        QCOMPARE(clip->mimeType, mime);
    }
    // A song without a preview, a playlist and an empty id give nothing.
    QVERIFY(!QCoro::waitFor(m_service->previewAudio(QStringLiteral("1003"), CanvasNodeKind::Song)));
    m_fake->clearRequests();
    QVERIFY(!QCoro::waitFor(m_service->previewAudio(QStringLiteral("pl.5001"), CanvasNodeKind::Playlist)));
    QVERIFY(!QCoro::waitFor(m_service->previewAudio(QString(), CanvasNodeKind::Song)));
    QVERIFY(m_fake->requests().isEmpty());
}

void TstMusicServiceCatalog::playerObserversFollowTheQueue() {
    auto song = QCoro::waitFor(m_service->findSong(QStringLiteral("1002")));
    QVERIFY(song && song.value());
    QSignalSpy rows(m_service.get(), &MusicService::queueItemsChanged);
    m_player->setQueue({PlayerItem::fromSong(*song.value())});
    QVERIFY(rows.wait(2000));
    QCOMPARE(m_service->queueItems().size(), 1);
    QVERIFY(m_service->queueItems().first().isCurrent);
    QCOMPARE(m_service->currentTitle(), std::optional<QString>(QStringLiteral("Night Song (feat. A Guest)")));
    QCOMPARE(m_service->currentMusicKitID(), std::optional<QString>(QStringLiteral("1002")));
    QCOMPARE(m_service->playbackDuration(), 185.5);
    QVERIFY(m_service->currentArtworkURL());
}

void TstMusicServiceCatalog::savedQueueRestore_data() {
    QTest::addColumn<double>("savedTime");
    QTest::addColumn<bool>("positioned");
    QTest::newRow("1.0 s is not applied") << 1.0 << false;
    QTest::newRow("1.5 s of a 221 s song is applied") << 1.5 << true;
    QTest::newRow("within 2 s of the end is not applied") << 219.5 << false;
}

void TstMusicServiceCatalog::savedQueueRestore() {
    QFETCH(double, savedTime);
    QFETCH(bool, positioned);
    // The restored-but-idle state: an item and position from the snapshot, an empty queue.
    m_fake->setMediaFile(QStringLiteral("1001.wav"), test::AppleMusicFake::generateWav(4.0), "audio/wav");
    m_service->setCurrentMusicKitID(QStringLiteral("1001"));
    m_service->setCurrentTitle(QStringLiteral("Harbour Lights"));
    m_service->setPlaybackTime(savedTime);
    QCoro::waitFor(m_service->restoreSavedPlaybackQueue());
    QCOMPARE(m_player->entries().size(), 1);
    QCOMPARE(m_player->entries().first().item.id, QStringLiteral("1001"));
    QVERIFY(m_player->playbackStatus() != PlaybackStatus::playing); // prepared, never started
    QCOMPARE(m_service->queueItems().size(), 1);
    QVERIFY(m_service->artworkCache().contains(QStringLiteral("1001")));
    QCOMPARE(m_service->playbackTime(), savedTime);
    QCOMPARE(m_player->playbackTime() > 0.0, positioned);

    // With a queue already there, nothing is touched.
    const QList<PlayerQueueEntry> before = m_player->entries();
    m_service->setCurrentMusicKitID(QStringLiteral("1002"));
    QCoro::waitFor(m_service->restoreSavedPlaybackQueue());
    QCOMPARE(m_player->entries(), before);
}

void TstMusicServiceCatalog::listeningPathReportsOnce() {
    auto first = QCoro::waitFor(m_service->findSong(QStringLiteral("1001")));
    auto second = QCoro::waitFor(m_service->findSong(QStringLiteral("1002")));
    const QStringList entries =
        m_player->setQueue({PlayerItem::fromSong(*first.value()), PlayerItem::fromSong(*second.value())});
    const QUuid board = QUuid::createUuid();
    m_service->setSourceBoardID(board);
    m_service->pathShapes = {{entries.at(0), QStringLiteral("s1")}, {entries.at(1), QStringLiteral("s2")}};
    QList<std::tuple<QUuid, QString, QList<MusicService::ListeningPathEntry>>> reports;
    m_service->onListeningProgress = [&](const QUuid &id, const QString &shape,
                                         const QList<MusicService::ListeningPathEntry> &path) {
        reports.append({id, shape, path});
    };
    if (!QCoro::waitFor(m_player->play()) || m_player->playbackStatus() != PlaybackStatus::playing)
        QSKIP("the media backend cannot play here");
    m_service->syncPlaybackState();
    m_service->updateNowPlaying(); // the same entry again: no second report
    QCOMPARE(reports.size(), 1);
    QCOMPARE(std::get<0>(reports.first()), board);
    QCOMPARE(std::get<1>(reports.first()), QStringLiteral("s1"));
    const auto path = std::get<2>(reports.first());
    QCOMPARE(path.size(), 2);
    QCOMPARE(path.at(1).value(QStringLiteral("shapeId")), QStringLiteral("s2"));
    QCOMPARE(path.at(1).value(QStringLiteral("musicKitId")), QStringLiteral("1002"));
    QCOMPARE(path.at(1).value(QStringLiteral("kind")), QStringLiteral("song"));
    QCOMPARE(m_service->sourceShapeID(), std::optional<QString>(QStringLiteral("s1")));
    m_player->pause();
}

void TstMusicServiceCatalog::subscriptionObservedOnce() {
    QSignalSpy changes(m_service.get(), &MusicService::canPlayCatalogContentChanged);
    QCoro::waitFor(m_service->startSubscriptionObservation());
    QCoro::waitFor(m_service->startSubscriptionObservation());
    QVERIFY(m_service->isObservingSubscription());
    QVERIFY(m_service->canPlayCatalogContent());
    QCOMPARE(changes.size(), 0); // unchanged values announce nothing
    // Losing a token takes the subscription with it, through the one observation.
    QVERIFY(QCoro::waitFor(m_tokens->setMusicUserToken(QString())).ok());
    QCOMPARE(changes.size(), 1);
    QVERIFY(!m_service->canPlayCatalogContent());
    QVERIFY(!m_service->hasAppleMusicSubscription());
}

QTEST_GUILESS_MAIN(TstMusicServiceCatalog)
#include "tst_musicservice_catalog.moc"
