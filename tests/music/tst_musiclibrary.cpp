// The user's library over real HTTP against the loopback Apple Music fake: the paged loader,
// the persisted cache on real files, favourites, sections, export, opening items and the
// launch refresh.
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "music/PersistedLibraryCache.h"
#include "support/ClusterSamples.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

using namespace lirn;
using namespace lirn::applemusic;

namespace {

// Fills the four given fields and the default accent; every other field keeps its default. Tests
// that need more set it themselves, as sections() does with artworkURLString.
MusicItemSummary item(const QString &id, CanvasNodeKind kind, const QString &title, const QString &subtitle) {
    MusicItemSummary summary;
    summary.id = id;
    summary.kind = kind;
    summary.title = title;
    summary.subtitle = subtitle;
    summary.accentHex = MusicService::defaultAccentHex();
    return summary;
}

// Keeps order and repeats, so comparing the result with a list also catches items that are out of
// place or listed twice.
QStringList titles(const QList<MusicItemSummary> &items) {
    QStringList out;
    for (const MusicItemSummary &summary : items)
        out.append(summary.title);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except init(), cleanup() and the _data slots, which
// supply rows. A test with rows runs once per row, with init() before and cleanup() after it, so
// neither service state nor canned answers pass from one row to the next.
class MusicLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loaderPages_data();
    void loaderPages();
    void loaderRefusesARepeatedPage();
    void importStagesCountsAndFavourites();
    void aStalledImportStopsAtTheFirstTimeOut();
    void cacheRoundTripAndCorruptFile();
    void cancelledCacheWriteWritesNothing();
    void launchRefreshUsesTheCacheThenTheNetwork_data();
    void launchRefreshUsesTheCacheThenTheNetwork();
    void favouriteToggle_data();
    void favouriteToggle();
    void unsafeIDsSendNothing_data();
    void unsafeIDsSendNothing();
    void idsOfTheServiceCanBeFavourited_data();
    void idsOfTheServiceCanBeFavourited();
    void genreListsAreReadWholeOrNotAtAll_data();
    void genreListsAreReadWholeOrNotAtAll();
    void favouritesPlaylistAnswering404_data();
    void favouritesPlaylistAnswering404();
    void titleFallbackIsForSongsOnly();
    void sections_data();
    void sections();
    void exportCreatesThePlaylistInOrder();
    void exportShowsTheRefusal();
    // The shared helper has to add a QString column called "cluster", because the test fetches its
    // row by that name.
    void exportRefusalIsCutBetweenCharacters_data() { test::addClusterRows(); }
    void exportRefusalIsCutBetweenCharacters();
    void openInAppleMusicOnlyOpensPublicLinks();
    void searchLinkKeepsTheWholeTerm_data();
    void searchLinkKeepsTheWholeTerm();
    void recentActivityKeepsAKnownListOnAPartialAnswer_data();
    void recentActivityKeepsAKnownListOnAPartialAnswer();
    void libraryAlbumsOfAnArtist();

private:
    // Both accessors go through m_library, so they are valid only between init() and cleanup(). A
    // reference kept past cleanup() would dangle.
    MusicService &service() { return *m_library->music.service; }
    test::AppleMusicFake &fake() { return *m_library->music.fake; }
    std::unique_ptr<test::SignedInLibrary> m_library;
};

// Builds a new signed-in service and fake for every test and every data row. Requests, ratings and
// created playlists recorded by the fake can therefore be counted from zero.
void MusicLibraryTest::init() {
    m_library = std::make_unique<test::SignedInLibrary>();
    m_library->start(QStringLiteral("lirn.test.musiclibrary"));
}

// Runs even when a check has failed: QVERIFY and QCOMPARE return from the test function early, and
// the library is still torn down here before the next row starts.
void MusicLibraryTest::cleanup() {
    m_library.reset();
}

// The rows give the number of songs without a catalog id, the number with one that follow them,
// the offset of each expected request, and the expected item count. The first request carries no
// offset, which reads back as an empty string. With 100 and 30 songs, the first page maps to
// nothing, yet offset 100 must still be asked for to reach the 30.
void MusicLibraryTest::loaderPages_data() {
    QTest::addColumn<int>("unmappable");
    QTest::addColumn<int>("mappable");
    QTest::addColumn<QStringList>("offsets");
    QTest::addColumn<int>("expected");
    // A first page of songs without catalog ids used to end the read with nothing and no failure.
    QTest::newRow("unmappable first page") << 100 << 30 << QStringList{{}, QStringLiteral("100")} << 30;
    // 150 songs make one page of 100 and one of 50, so two requests are expected.
    QTest::newRow("short last page") << 0 << 150 << QStringList{{}, QStringLiteral("100")} << 150;
    // The last full page carries no "next": nothing more is asked.
    QTest::newRow("full pages to the end") << 0 << 200 << QStringList{{}, QStringLiteral("100")} << 200;
    // An empty library still costs one request, and the read succeeds with no items instead of
    // failing.
    QTest::newRow("empty library") << 0 << 0 << QStringList{QString()} << 0;
}

// Fills the fake with real pages and checks three things after one read: how many items came back,
// which offsets were asked for in which order, and what count the library recorded.
void MusicLibraryTest::loaderPages() {
    QFETCH(int, unmappable);
    QFETCH(int, mappable);
    QFETCH(QStringList, offsets);
    QFETCH(int, expected);
    QList<QJsonObject> songs;
    for (int i = 0; i < unmappable; ++i)
        songs.append(fake().generatedLibrarySong(i, QString()));
    // The index carries on after the unmappable songs so that no two songs share one. In the first
    // row, the first song with a catalog id has index 100 and catalog id 1000.
    for (int i = 0; i < mappable; ++i)
        songs.append(fake().generatedLibrarySong(unmappable + i, QString::number(1000 + i)));
    fake().setLibraryResources(QStringLiteral("songs"), songs);

    // waitFor() runs an event loop until the coroutine ends, so the network traffic can proceed
    // while this function stands still.
    const auto read = QCoro::waitFor(service().library()->pagedLibraryItems(QStringLiteral("songs"), true));
    QVERIFY(read.ok());
    QCOMPARE(read->size(), expected);
    // Comparing the whole list pins the number of requests as well as their offsets: one request
    // too many after the last page fails the test just as a skipped page does.
    QStringList asked;
    for (const auto &request : fake().requestsUnder(QStringLiteral("/v1/me/library/songs")))
        asked.append(request.queryValue(QStringLiteral("offset")));
    QCOMPARE(asked, offsets);
    // The count is of mapped items, not of resources received: 30 in the first row, although the
    // service sent 130.
    QCOMPARE(service().library()->importCounts().value(QStringLiteral("songs")), expected);
}

// A loader that trusted the "next" link would circle here for ever, since each answer points to
// offset 100 again. The read has to stop once the second page turns out to be the first one again.
void MusicLibraryTest::loaderRefusesARepeatedPage() {
    QList<QJsonObject> songs;
    for (int i = 0; i < 100; ++i)
        songs.append(fake().generatedLibrarySong(i, QString::number(1000 + i)));
    QJsonArray page;
    for (const QJsonObject &song : songs)
        page.append(song);
    // A service that ignores the offset of its own links: every page is the first one.
    fake().respond(
        "GET", QStringLiteral("/v1/me/library/songs"),
        test::CannedResponse::json(QJsonObject{
            {QStringLiteral("data"), page},
            {QStringLiteral("next"), QStringLiteral("/v1/me/library/songs?limit=100&offset=100")}}));
    // The outcome is an error, not the 100 songs of the first page: a partial list must not pass
    // for the whole library. Two requests are the least that can reveal the repetition.
    const auto read = QCoro::waitFor(service().library()->pagedLibraryItems(QStringLiteral("songs"), true));
    QVERIFY(!read.ok());
    QCOMPARE(fake().requestsUnder(QStringLiteral("/v1/me/library/songs")).size(), 2);
}

// Runs a full import against the fake's own fixture, follows its stages through the change signal,
// then checks the lists, the cache file and what a reset leaves behind.
void MusicLibraryTest::importStagesCountsAndFavourites() {
    QStringList stages;
    // A stage text may carry progress after " · ", so just the part before the separator is kept.
    // Updates within one stage then give equal strings.
    connect(service().library(), &MusicLibrary::importStageChanged, this,
            [&] { stages.append(service().library()->importStage().section(QStringLiteral(" · "), 0, 0)); });
    QCoro::waitFor(service().library()->importLibrary());
    QVERIFY(!service().library()->isLoadingLibrary());
    // removeDuplicates() keeps the first occurrence of each string, so the comparison below checks
    // the order in which the stages first appear.
    stages.removeDuplicates();
    QCOMPARE(stages,
             (QStringList{QStringLiteral("Importing library"), QStringLiteral("Indexing music"),
                          QStringLiteral("Loading favorites"), QStringLiteral("Updating recent activity")}));
    // An import counts as complete when nothing failed: the failure list is empty and the
    // completion time is set. aStalledImportStopsAtTheFirstTimeOut() checks the opposite pair.
    QVERIFY(service().library()->failedLibraryRequests().isEmpty());
    QVERIFY(service().library()->lastCompleteImport().has_value());
    // Six of the seven library songs carry a catalog id.
    QCOMPARE(service().library()->librarySongs().size(), 6);
    QCOMPARE(service().library()->importCounts().value(QStringLiteral("songs")), 6);
    QVERIFY(!service().library()->libraryAlbums().isEmpty());
    QVERIFY(!service().library()->localLibraryIndex().isEmpty());
    // The fixture's favourites playlist holds one entry: its catalog id and its entry id.
    QCOMPARE(service().favorites()->favoriteSongs().size(), 1);
    QCOMPARE(service().favorites()->favoriteSongs().first().id, QStringLiteral("1001"));
    QVERIFY(service().favorites()->favoriteIDs().contains(QStringLiteral("i.LS1001")));
    // The cache is written apart from the import task, so the end of the import does not mean the
    // file is on disk. Without this wait the check below would race the write.
    service().library()->cacheWrite().waitForFinished();
    QVERIFY(QFile::exists(*MusicLibrary::libraryCacheURL()));

    // The reset removes the cache and stops running work, but what comes after it still runs.
    service().resetLocalData();
    // Checked with no wait in between: the file must be gone by the time resetLocalData() returns.
    QVERIFY(!QFile::exists(*MusicLibrary::libraryCacheURL()));
    QVERIFY(service().favorites()->favoriteSongs().isEmpty());
    // Loading favourites again after the reset shows that cancelling the old work has not left the
    // service in a cancelled state.
    QCoro::waitFor(service().favorites()->loadFavorites());
    QCOMPARE(service().favorites()->favoriteSongs().size(), 1);
}

// Checks that one time-out ends the whole import, leaves the loading flag cleared and does not
// record the import as complete.
void MusicLibraryTest::aStalledImportStopsAtTheFirstTimeOut() {
    // Every library listing trickles in, one byte every 40 ms: each request would wait out its
    // own deadline, then the favourites and the recent activity theirs, one after another.
    m_library->music.client->setTimeout(std::chrono::milliseconds(400));
    // The leading spaces are legal JSON whitespace, so slowness is the one thing wrong with this
    // answer. Its 411 bytes at 40 ms each take about 16 seconds, against a limit of 400 ms. The
    // gaps between bytes are far below that limit, so it has to cover the request as a whole and
    // not just silence on the line.
    for (const char *kind : {"artists", "albums", "songs", "playlists"})
        fake().respond("GET", QStringLiteral("/v1/me/library/") + QLatin1String(kind),
                       test::CannedResponse::jsonText(QByteArray(400, ' ') + R"({"data":[]})").withDrip(40));
    QCoro::waitFor(service().library()->importLibrary());
    // The loading flag must be cleared on the failing path too, or the library would look busy for
    // good.
    QVERIFY(!service().library()->isLoadingLibrary());
    // The first time-out ends the load: nothing after it is asked, and the user is told.
    QVERIFY(fake().requestsUnder(QStringLiteral("/v1/me/recent")).isEmpty());
    QCOMPARE(service().lastError(),
             std::optional<QString>(applemusic::appleMusicErrorText(applemusic::AppleMusicError::timedOut)));
    QVERIFY(service().library()->failedLibraryRequests().contains(QStringLiteral("songs")));
    QVERIFY(!service().library()->lastCompleteImport().has_value());
}

// Takes one cache through writing, reading and loading into the service, then tries damaged files
// and finally a file that lacks two keys.
void MusicLibraryTest::cacheRoundTripAndCorruptFile() {
    PersistedLibraryCache cache;
    cache.updatedAt = QDateTime::currentDateTimeUtc();
    // libraryArtists is optional: "not in the file" and "an empty list" are different states, as
    // the last check of this test relies on.
    cache.libraryArtists = QList<MusicItemSummary>{item(
        QStringLiteral("9"), CanvasNodeKind::artist, QStringLiteral("Nova Quartet"), QStringLiteral("Jazz"))};
    cache.librarySongs = {
        item(QStringLiteral("1"), CanvasNodeKind::song, QStringLiteral("Blue"), QStringLiteral("A"))};
    cache.favoriteIDs = {QStringLiteral("1")};
    const QString path = *MusicLibrary::libraryCacheURL();
    // A write needs a token that is not cancelled and the current epoch.
    // cancelledCacheWriteWritesNothing() shows that it is refused when either is missing.
    QVERIFY(PersistedLibraryCache::write(cache, path, CancelToken(), PersistedLibraryCache::epoch()));
    const std::optional<PersistedLibraryCache> back = PersistedLibraryCache::read(path);
    QVERIFY(back);
    QCOMPARE(back->librarySongs, cache.librarySongs);
    QCOMPARE(back->libraryArtists, cache.libraryArtists);
    // Never completed: written as the distant past, so the next launch imports in full.
    QCOMPARE(back->lastCompleteImport, PersistedLibraryCache::distantPast());

    // Loading the file restores more than the song list: the favourite ids reach the favourites
    // object, and the local index is filled without an import.
    QCoro::waitFor(service().library()->loadLibraryCache());
    QCOMPARE(titles(service().library()->librarySongs()), QStringList{QStringLiteral("Blue")});
    QVERIFY(service().favorites()->favoriteIDs().contains(QStringLiteral("1")));
    QVERIFY(!service().library()->localLibraryIndex().isEmpty());

    // A file cut short, and one with a key of the wrong type: ignored as a whole.
    for (const QByteArray &bad :
         {cache.encode().left(40), cache.encode().replace("\"favoriteIDs\":[", "\"favoriteIDs\":[1,")}) {
        // The first sample is not valid JSON. The second is, but its list goes from ["1"] to
        // [1,"1"]. The replacement needs the exact compact spelling of encode(); with other
        // spacing it would change nothing, decode() would succeed and this check would fail.
        QVERIFY(!PersistedLibraryCache::decode(bad));
        QFile file(path);
        // WriteOnly truncates, so no tail of the longer good file is left behind the bad bytes.
        // The close() below flushes them before the service reads the path.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bad);
        file.close();
        // Emptied first, because "Blue" from the earlier load would otherwise still be there and
        // the check below could not tell whether the bad file had been used.
        service().library()->setLibrarySongs({});
        QCoro::waitFor(service().library()->loadLibraryCache());
        QVERIFY(service().library()->librarySongs().isEmpty());
    }
    // An older writer's file without the two later keys still reads.
    QByteArray old = cache.encode();
    // The keys are taken out through a parsed object, so the rest of the file stays well formed. A
    // missing optional key reads as no value, while a key of the wrong type makes the whole file
    // unreadable.
    QJsonObject top = QJsonDocument::fromJson(old).object();
    top.remove(QStringLiteral("libraryArtists"));
    top.remove(QStringLiteral("lastCompleteImport"));
    const std::optional<PersistedLibraryCache> older =
        PersistedLibraryCache::decode(QJsonDocument(top).toJson());
    QVERIFY(older);
    QVERIFY(!older->libraryArtists && !older->lastCompleteImport);
}

// Checks the two ways of stopping a write separately: an outdated epoch with a live token, then
// the current epoch with a cancelled token.
void MusicLibraryTest::cancelledCacheWriteWritesNothing() {
    service().library()->setLibrarySongs(
        {item(QStringLiteral("1"), CanvasNodeKind::song, QStringLiteral("Blue"), QStringLiteral("A"))});
    // An ordinary write comes first to prove that the path can be written. Once the file is
    // removed, its absence at the end can only come from the refused writes.
    service().library()->writeLibraryCache();
    service().library()->cacheWrite().waitForFinished();
    const QString path = *MusicLibrary::libraryCacheURL();
    QVERIFY(QFile::exists(path));
    QVERIFY(QFile::remove(path));
    // A write queued before the reset never lands after it.
    const CancelToken cancel;
    // Taken before the epoch moves on, as a write queued ahead of a reset would have done. The
    // write then carries a number that is one step out of date and must return false.
    const quint64 epoch = PersistedLibraryCache::epoch();
    PersistedLibraryCache::advanceEpoch();
    QVERIFY(!PersistedLibraryCache::write(PersistedLibraryCache(), path, cancel, epoch));
    // This time the epoch is read afresh and matches, so the cancelled token is the one reason
    // left for refusing.
    cancel.cancel();
    QVERIFY(
        !PersistedLibraryCache::write(PersistedLibraryCache(), path, cancel, PersistedLibraryCache::epoch()));
    QVERIFY(!QFile::exists(path));
}

// The cached list is enough only when the last complete import is recent and the recently added
// items have not changed; either difference leads to a full import. An age of -5 puts the import
// five seconds into the future, as after a clock was set back. It is below any age limit, so a
// plain "younger than" test would wrongly take it for fresh.
void MusicLibraryTest::launchRefreshUsesTheCacheThenTheNetwork_data() {
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("sameRecent");
    QTest::addColumn<bool>("fullImport");
    QTest::newRow("fresh, unchanged") << 60 << true << false;
    QTest::newRow("fresh, new items") << 60 << false << true;
    QTest::newRow("an hour old") << 3600 << true << true;
    QTest::newRow("in the future") << -5 << true << true;
}

// Writes a cache of the given age, loads it, then lets the refresh decide between keeping it and
// importing. The cached song is called "Cached", a title that tells it from the fake's own songs.
void MusicLibraryTest::launchRefreshUsesTheCacheThenTheNetwork() {
    QFETCH(int, ageSeconds);
    QFETCH(bool, sameRecent);
    QFETCH(bool, fullImport);
    // What the service answers now for recently added.
    auto page = QCoro::waitFor(service().library()->webAPIGet(
        fake().baseURL().toString() +
        QStringLiteral("/v1/me/library/recently-added?limit=25&include=catalog")));
    QVERIFY(page.ok());
    PersistedLibraryCache cache;
    cache.updatedAt = QDateTime::currentDateTimeUtc();
    // Subtracting the age gives the import time: 60 is a minute ago, and -5 becomes addSecs(5),
    // which lies ahead of now.
    cache.lastCompleteImport = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
    cache.recentlyAdded = sameRecent ? page->items : QList<MusicItemSummary>();
    cache.librarySongs = {
        item(QStringLiteral("1"), CanvasNodeKind::song, QStringLiteral("Cached"), QStringLiteral("A"))};
    QVERIFY(PersistedLibraryCache::write(cache, *MusicLibrary::libraryCacheURL(), CancelToken(),
                                         PersistedLibraryCache::epoch()));
    // Drops the request made above to prepare the cache, so that the empty list checked after
    // loading proves that reading the cache stays off the network.
    fake().clearRequests();

    QCoro::waitFor(service().library()->loadLibraryCache());
    QCOMPARE(titles(service().library()->librarySongs()), QStringList{QStringLiteral("Cached")});
    QVERIFY(fake().requests().isEmpty());
    QCoro::waitFor(service().library()->refreshRecentlyAdded());
    // The songs listing is requested just when a full import runs, so a request for it stands for
    // the import.
    QCOMPARE(!fake().requestsUnder(QStringLiteral("/v1/me/library/songs")).isEmpty(), fullImport);
    // A full import replaces the one cached song with the fixture's six. Without it the size stays
    // 1, the comparison gives false and matches fullImport.
    QCOMPARE(service().library()->librarySongs().size() == 6, fullImport);
}

// The value names the HTTP method that will be refused, and an empty one means that none is. PUT
// is the rating write and POST the favourites write, so each half of the pair fails once.
void MusicLibraryTest::favouriteToggle_data() {
    QTest::addColumn<QByteArray>("failingMethod");
    QTest::newRow("both writes succeed") << QByteArray();
    QTest::newRow("rating write fails") << QByteArray("PUT");
    QTest::newRow("favourites write fails") << QByteArray("POST");
}

// A favourite is two writes in the account plus the local lists. The test checks that all of them
// change together on success, and that the local lists return to their former state when either
// write fails.
void MusicLibraryTest::favouriteToggle() {
    QFETCH(QByteArray, failingMethod);
    if (failingMethod == "PUT")
        fake().respond("PUT", QStringLiteral("/v1/me/ratings/songs/1002"), test::CannedResponse::empty(500));
    if (failingMethod == "POST")
        fake().respond("POST", QStringLiteral("/v1/me/favorites"), test::CannedResponse::empty(403));
    const QList<MusicItemSummary> before = {item(QStringLiteral("1001"), CanvasNodeKind::song,
                                                 QStringLiteral("Harbour Lights"),
                                                 QStringLiteral("Nova Quartet"))};
    // The list and the id set are held separately, so both are seeded and both are compared after
    // a failure.
    service().favorites()->setFavoriteSongs(before);
    service().favorites()->setFavoriteIDs({QStringLiteral("1001")});

    QCoro::waitFor(service().favorites()->toggleFavorite(
        QStringLiteral("1002"), CanvasNodeKind::song, QStringLiteral("Night Song"),
        QStringLiteral("Nova Quartet"), std::nullopt, 200.0));
    if (failingMethod.isEmpty()) {
        QCOMPARE(service().statusBanner(), QStringLiteral("Favorited in Apple Music"));
        // The new favourite goes to the front of the list, ahead of the one seeded above.
        QCOMPARE(service().favorites()->favoriteSongs().first().id, QStringLiteral("1002"));
        QCOMPARE(fake().ratings().value(QStringLiteral("songs/1002")), 1);
        QVERIFY(fake().favorites().contains(QStringLiteral("songs/1002")));
        // And back: both removed in the account and locally.
        QCoro::waitFor(service().favorites()->toggleFavorite(
            QStringLiteral("1002"), CanvasNodeKind::song, QStringLiteral("Night Song"),
            QStringLiteral("Nova Quartet"), std::nullopt, std::nullopt));
        QCOMPARE(service().statusBanner(), QStringLiteral("Removed from Apple Music Favorites"));
        QVERIFY(!fake().ratings().contains(QStringLiteral("songs/1002")));
        QCOMPARE(service().favorites()->favoriteSongs(), before);
        return;
    }
    QVERIFY(!service().statusBanner());
    // Just the fixed beginning is compared, because the rest of the message depends on which write
    // failed and how.
    QVERIFY(service().lastError()->startsWith(QStringLiteral("Could not update Apple Music Favorite: ")));
    QCOMPARE(service().favorites()->favoriteSongs(), before);
    QCOMPARE(service().favorites()->favoriteIDs(), QSet<QString>{QStringLiteral("1001")});

    // A failed removal puts the removed songs back.
    service().setLastError(std::nullopt);
    // Both removal requests are refused, so the result does not depend on which of them is sent
    // first.
    fake().respond("DELETE", QStringLiteral("/v1/me/ratings/songs/1001"), test::CannedResponse::empty(500));
    fake().respond("DELETE", QStringLiteral("/v1/me/favorites"), test::CannedResponse::empty(500));
    QCoro::waitFor(service().favorites()->toggleFavorite(
        QStringLiteral("1001"), CanvasNodeKind::song, QStringLiteral("Harbour Lights"),
        QStringLiteral("Nova Quartet"), std::nullopt, std::nullopt));
    QCOMPARE(service().favorites()->favoriteSongs(), before);
    QVERIFY(service().favorites()->favoriteIDs().contains(QStringLiteral("1001")));
    QVERIFY(service().lastError());
}

// Each id holds something that would change the address it is put into: a step up the path, an
// extra path segment, the start of a query or a fragment. The encoded slash is listed because a
// decoder further on could turn it back into a real one.
void MusicLibraryTest::unsafeIDsSendNothing_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("dot dot slash") << QStringLiteral("../library/playlists/p.LP1");
    QTest::newRow("query") << QStringLiteral("1001?x=1");
    QTest::newRow("fragment") << QStringLiteral("1001#x");
    QTest::newRow("dots only") << QStringLiteral("..");
    QTest::newRow("a slash inside") << QStringLiteral("pl.u-abc/ratings");
    QTest::newRow("an encoded slash") << QStringLiteral("pl.u-abc%2F..");
    QTest::newRow("a space") << QStringLiteral("pl.u-abc def");
}

// An id that cannot be one of the service's must be refused before a request is built, with an
// error shown and no local favourite left behind.
void MusicLibraryTest::unsafeIDsSendNothing() {
    QFETCH(QString, id);
    fake().clearRequests();
    QCoro::waitFor(service().favorites()->toggleFavorite(id, CanvasNodeKind::album, QStringLiteral("X"),
                                                         QStringLiteral("Y"), std::nullopt, std::nullopt));
    QVERIFY(fake().requests().isEmpty());
    QVERIFY(service().lastError());
    QVERIFY(!service().favorites()->favoriteIDs().contains(id));
    // Reading a playlist also puts the id into the request path, so the same refusal is expected
    // there. The request list has not been cleared since the start, so the last check covers both
    // calls.
    const auto tracks = QCoro::waitFor(service().favorites()->favoritesPlaylistTracks(id));
    QVERIFY(!tracks.ok());
    QVERIFY(fake().requests().isEmpty());
}

// The counterpart of the refused ids: letters of both cases, digits, dots, hyphens and underscores
// must pass. The start of the id picks the rating type, so "pl." goes to playlists and "p." to
// library-playlists.
void MusicLibraryTest::idsOfTheServiceCanBeFavourited_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("ratingType");
    QTest::newRow("a catalog user playlist")
        << QStringLiteral("pl.u-AbC3_xY9-2") << QStringLiteral("playlists");
    QTest::newRow("a library playlist") << QStringLiteral("p.Ab_c-D") << QStringLiteral("library-playlists");
}

void MusicLibraryTest::idsOfTheServiceCanBeFavourited() {
    QFETCH(QString, id);
    QFETCH(QString, ratingType);
    QCoro::waitFor(
        service().favorites()->toggleFavorite(id, CanvasNodeKind::playlist, QStringLiteral("Late Mix"),
                                              QStringLiteral("Someone"), std::nullopt, std::nullopt));
    // The message shows the service's own error if there is one; value_or() keeps the expression
    // valid when there is none.
    QVERIFY2(!service().lastError(), qPrintable(service().lastError().value_or(QString())));
    QCOMPARE(service().statusBanner(), QStringLiteral("Favorited in Apple Music"));
    // The fake keys ratings and favourites as type/id, so a rating sent under the wrong type would
    // be missing here even with the right id.
    QCOMPARE(fake().ratings().value(ratingType + u'/' + id), 1);
    QVERIFY(fake().favorites().contains(ratingType + u'/' + id));
    QVERIFY(service().favorites()->favoriteIDs().contains(id));
}

// One entry that is not a text empties the whole list: "Jazz" followed by 7 gives no genres, not
// just "Jazz".
void MusicLibraryTest::genreListsAreReadWholeOrNotAtAll_data() {
    QTest::addColumn<QJsonArray>("genres");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("texts only") << QJsonArray{QStringLiteral("Jazz"), QStringLiteral("Music")}
                                << QStringList{QStringLiteral("Jazz"), QStringLiteral("Music")};
    QTest::newRow("a number among the texts") << QJsonArray{QStringLiteral("Jazz"), 7} << QStringList();
    QTest::newRow("an object among the texts")
        << QJsonArray{QJsonObject{}, QStringLiteral("Jazz")} << QStringList();
}

// Sends the same entry through both readers, the favourites playlist and a library page, which
// must treat genres alike. In both, a bad genre list costs the genres and not the song.
void MusicLibraryTest::genreListsAreReadWholeOrNotAtAll() {
    QFETCH(QJsonArray, genres);
    QFETCH(QStringList, expected);
    // The catalog id in playParams matters here: loaderPages() shows that library songs without
    // one are left out, and the page would then be empty whatever its genres.
    const QJsonObject entry{
        {QStringLiteral("id"), QStringLiteral("i.G1")},
        {QStringLiteral("type"), QStringLiteral("library-songs")},
        {QStringLiteral("attributes"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Blue")},
                     {QStringLiteral("genreNames"), genres},
                     {QStringLiteral("playParams"),
                      QJsonObject{{QStringLiteral("catalogId"), QStringLiteral("77")}}}}}};
    const QJsonObject reply{{QStringLiteral("data"), QJsonArray{entry}}};
    // A favourites playlist entry.
    fake().respond("GET", QStringLiteral("/v1/me/library/playlists/p.G/tracks"),
                   test::CannedResponse::json(reply));
    const auto entries =
        QCoro::waitFor(service().favorites()->favoritesPlaylistTracks(QStringLiteral("p.G")));
    QVERIFY(entries.ok());
    QCOMPARE(entries->size(), 1);
    // Each entry is a pair, so the first call takes the list's first entry and the member after it
    // takes the summary out of that pair.
    QCOMPARE(entries->first().first.genreNames, expected);
    // A library page.
    const auto page = MusicLibrary::mapWebAPIReply(QJsonDocument(reply).toJson(),
                                                   fake().url(QStringLiteral("/v1/me/library/songs")));
    QVERIFY(page.ok());
    QCOMPARE(page->items.size(), 1);
    QCOMPARE(page->items.first().genreNames, expected);
}

// The same status means two things, depending on where it comes. As the first answer it stands for
// a playlist with nothing in it; after a page of entries it means that the list was cut off.
void MusicLibraryTest::favouritesPlaylistAnswering404_data() {
    QTest::addColumn<int>("pagesBefore");
    QTest::addColumn<bool>("ok");
    QTest::newRow("a playlist without entries reads as empty") << 0 << true;
    QTest::newRow("a 404 after entries fails the read") << 1 << false;
}

// Queues the given number of pages and then a 404. With pagesBefore at 1, the first answer holds
// one entry and a link to offset 1, and the 404 meets the request for that link.
void MusicLibraryTest::favouritesPlaylistAnswering404() {
    QFETCH(int, pagesBefore);
    QFETCH(bool, ok);
    const QString tracks = QStringLiteral("/v1/me/library/playlists/p.G/tracks");
    const QJsonObject entry{
        {QStringLiteral("id"), QStringLiteral("i.G1")},
        {QStringLiteral("type"), QStringLiteral("library-songs")},
        {QStringLiteral("attributes"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Blue")},
                     {QStringLiteral("playParams"),
                      QJsonObject{{QStringLiteral("catalogId"), QStringLiteral("77")}}}}}};
    QList<test::CannedResponse> answers;
    for (int page = 0; page < pagesBefore; ++page)
        answers.append(test::CannedResponse::json(QJsonObject{
            {QStringLiteral("data"), QJsonArray{entry}},
            {QStringLiteral("next"), QString(tracks + QStringLiteral("?offset=%1").arg(page + 1))}}));
    // The error list is empty, so the reader has nothing but the status code to go by.
    answers.append(test::CannedResponse::json(QJsonObject{{QStringLiteral("errors"), QJsonArray()}}, 404));
    fake().respondInTurn("GET", tracks, answers);
    const auto entries =
        QCoro::waitFor(service().favorites()->favoritesPlaylistTracks(QStringLiteral("p.G")));
    QCOMPARE(entries.ok(), ok);
    // The branches can do without braces because QVERIFY and QCOMPARE each expand to a single
    // do-while statement.
    if (ok)
        QVERIFY(entries->isEmpty());
    else
        QCOMPARE(entries.error(), applemusic::AppleMusicError::notFound);
    // One request per page plus the one that got the 404: the 404 is not asked for again.
    QCOMPARE(fake().requestsTo(tracks).size(), pagesBefore + 1);
}

// A song may be recognised as a favourite by title and artist when its id is unknown, since one
// recording can have several ids. An album often shares its title with a song, so the same match
// there would confuse two different things.
void MusicLibraryTest::titleFallbackIsForSongsOnly() {
    const QList<MusicItemSummary> favourites = {item(QStringLiteral("1001"), CanvasNodeKind::song,
                                                     QStringLiteral("Harbour Lights"),
                                                     QStringLiteral("Nova Quartet"))};
    service().favorites()->setFavoriteSongs(favourites);
    service().favorites()->setFavoriteIDs({QStringLiteral("1001")});
    // The id is unknown and the title differs in case, so this can succeed only through the title,
    // compared without regard to case.
    QVERIFY(service().favorites()->isFavorite(QStringLiteral("x"), QStringLiteral("harbour lights"),
                                              QStringLiteral("Nova Quartet")));
    QVERIFY(!service().favorites()->isFavorite(QStringLiteral("2001"), QStringLiteral("Harbour Lights"),
                                               QStringLiteral("Nova Quartet"), CanvasNodeKind::album));
    // Favouriting the title-track album adds it and leaves the song alone.
    QCoro::waitFor(service().favorites()->toggleFavorite(
        QStringLiteral("2001"), CanvasNodeKind::album, QStringLiteral("Harbour Lights"),
        QStringLiteral("Nova Quartet"), std::nullopt, std::nullopt));
    // Had the album been taken for the favourite song, the toggle would have removed the song
    // instead of adding the album.
    QCOMPARE(service().favorites()->favoriteSongs(), favourites);
    QVERIFY(service().favorites()->favoriteIDs().contains(QStringLiteral("2001")));
    QCOMPARE(fake().ratings().value(QStringLiteral("albums/2001")), 1);
}

// The expected titles come from the lists set up in sections(), and their order is part of the
// check. Albums, for example, takes the played album, then the added one, then the one from the
// library. The words match by exact case: "songs" is not a section, so it gives the mix, which
// starts with what was played.
void MusicLibraryTest::sections_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Favorites") << QStringLiteral("Favorites")
                               << QStringList{QStringLiteral("Fav"), QStringLiteral("Played song")};
    QTest::newRow("Artists") << QStringLiteral("Artists") << QStringList{QStringLiteral("Nova Quartet")};
    QTest::newRow("Albums") << QStringLiteral("Albums")
                            << QStringList{QStringLiteral("Played album"), QStringLiteral("Added album"),
                                           QStringLiteral("Library album")};
    QTest::newRow("Songs") << QStringLiteral("Songs")
                           << QStringList{QStringLiteral("Played song"), QStringLiteral("Fav")};
    QTest::newRow("Playlists") << QStringLiteral("Playlists") << QStringList{QStringLiteral("Added list")};
    QTest::newRow("other case is the mix")
        << QStringLiteral("songs")
        << QStringList{QStringLiteral("Played song"),  QStringLiteral("Played album"),
                       QStringLiteral("Nova Quartet"), QStringLiteral("Added album"),
                       QStringLiteral("Added list"),   QStringLiteral("Fav")};
}

// Seeds each source with titles that name where they come from, then asks for one section and
// compares titles, order and the library flag.
void MusicLibraryTest::sections() {
    QFETCH(QString, word);
    QFETCH(QStringList, expected);
    // Marks the recent activity as loaded, so that listing a section works from the seeded lists
    // instead of fetching them. The last check confirms that no request went out.
    service().library()->setHasLoadedRecentActivity(true);
    service().library()->setRecentlyPlayed(
        {item(QStringLiteral("s1"), CanvasNodeKind::song, QStringLiteral("Played song"), QStringLiteral("A")),
         item(QStringLiteral("a1"), CanvasNodeKind::album, QStringLiteral("Played album"),
              QStringLiteral("A"))});
    service().library()->setRecentlyAdded({item(QStringLiteral("a2"), CanvasNodeKind::album,
                                                QStringLiteral("Added album"), QStringLiteral("B")),
                                           item(QStringLiteral("p1"), CanvasNodeKind::playlist,
                                                QStringLiteral("Added list"), QStringLiteral("C"))});
    service().library()->setRecentArtists({item(QStringLiteral("r1"), CanvasNodeKind::artist,
                                                QStringLiteral("Nova Quartet"), QStringLiteral("Jazz"))});
    // Of the two library albums, the one with artwork is expected under Albums; "No art" appears
    // in none of the rows.
    MusicItemSummary withArt = item(QStringLiteral("a3"), CanvasNodeKind::album,
                                    QStringLiteral("Library album"), QStringLiteral("D"));
    withArt.artworkURLString = QStringLiteral("https://example.com/a.jpg");
    service().library()->setLibraryAlbums({withArt, item(QStringLiteral("a4"), CanvasNodeKind::album,
                                                         QStringLiteral("No art"), QStringLiteral("D"))});
    // The recently played song is a favourite too: listed once.
    service().favorites()->setFavoriteSongs(
        {item(QStringLiteral("f1"), CanvasNodeKind::song, QStringLiteral("Fav"), QStringLiteral("E")),
         item(QStringLiteral("s1"), CanvasNodeKind::song, QStringLiteral("Played song"),
              QStringLiteral("A"))});
    const QList<MusicItemSummary> listed = QCoro::waitFor(service().library()->librarySectionItems(word));
    QCOMPARE(titles(listed), expected);
    // item() does not set this flag, so the section listing has to mark the entries itself.
    for (const MusicItemSummary &entry : listed)
        QVERIFY(entry.isLibraryItem);
    QVERIFY(fake().requests().isEmpty());
}

// Four cards give two tracks. The note has no id and adds nothing. The last card has an unknown
// kind and repeats an id already exported, and adds nothing either.
void MusicLibraryTest::exportCreatesThePlaylistInOrder() {
    const QList<MusicService::ExportCard> cards = {
        {QStringLiteral("1002"), QStringLiteral("song"), QStringLiteral("Night Song"), QString()},
        {QString(), QStringLiteral("note"), QStringLiteral("A note"), QString()},
        {QStringLiteral("i.LS1001"), QStringLiteral("song"), QStringLiteral("Harbour Lights"), QString()},
        {QStringLiteral("1002"), QStringLiteral("mystery"), QStringLiteral("Again"), QString()}};
    // The name is blank apart from spaces, so the playlist gets the default name that the banner
    // shows below.
    QCoro::waitFor(
        service().exportBoardToPlaylist(QStringLiteral("  "), QStringLiteral("Curated in Lirn"), cards));
    QCOMPARE(service().statusBanner(),
             QStringLiteral("Exported \u201CLirn Board\u201D (2 tracks) to Apple Music"));
    QCOMPARE(fake().createdPlaylists().size(), 1);
    const QJsonObject body = fake().createdPlaylists().first();
    QCOMPARE(body.value(u"attributes").toObject().value(u"description").toString(),
             QStringLiteral("Curated in Lirn"));
    // A missing key anywhere in this chain gives an empty array, so a malformed body fails the
    // size check below instead of crashing the test.
    const QJsonArray tracks =
        body.value(u"relationships").toObject().value(u"tracks").toObject().value(u"data").toArray();
    QCOMPARE(tracks.size(), 2);
    // Track 0 is the catalog song and track 1 the library one, as on the board. The type follows
    // the id: "1002" is sent as songs and "i.LS1001" as library-songs.
    QCOMPARE(tracks.at(0).toObject().value(u"id").toString(), QStringLiteral("1002"));
    QCOMPARE(tracks.at(0).toObject().value(u"type").toString(), QStringLiteral("songs"));
    QCOMPARE(tracks.at(1).toObject().value(u"type").toString(), QStringLiteral("library-songs"));
}

// The limit counts characters as a reader sees them, not QString's UTF-16 units. The body has 159
// letters, two clusters and a "z", 162 characters in all, so the cut falls right after the first
// cluster. Counting units could split a cluster that takes several.
void MusicLibraryTest::exportRefusalIsCutBetweenCharacters() {
    QFETCH(QString, cluster);
    // The 160th character is the cluster: it shows whole, and nothing of the next one does.
    fake().respond(
        "POST", QStringLiteral("/v1/me/library/playlists"),
        test::CannedResponse::text(test::letters(159) + cluster + cluster + QStringLiteral("z"), 403));
    QCoro::waitFor(service().exportBoardToPlaylist(
        QStringLiteral("Mine"), QString(),
        {{QStringLiteral("1002"), QStringLiteral("song"), QString(), QString()}}));
    QCOMPARE(service().lastError(),
             QStringLiteral("Apple Music export failed (HTTP 403): ") + test::letters(159) + cluster);
}

// Checks both ways an export can fail: refused by the service, and stopped because there is
// nothing to send.
void MusicLibraryTest::exportShowsTheRefusal() {
    fake().respond("POST", QStringLiteral("/v1/me/library/playlists"),
                   test::CannedResponse::text(QString(500, u'x'), 403));
    QCoro::waitFor(service().exportBoardToPlaylist(
        QStringLiteral("Mine"), QString(),
        {{QStringLiteral("1002"), QStringLiteral("song"), QString(), QString()}}));
    // Of the 500 characters in the body, the first 160 are shown, with no mark for the part cut
    // off.
    QCOMPARE(service().lastError(),
             QStringLiteral("Apple Music export failed (HTTP 403): ") + QString(160, u'x'));
    QVERIFY(!service().statusBanner());
    service().setLastError(std::nullopt);
    // A board of notes has nothing to export. The canned 403 is still in place, so the different
    // message shows that the failure was found without asking the service.
    QCoro::waitFor(service().exportBoardToPlaylist(
        QStringLiteral("Mine"), QString(), {{QString(), QStringLiteral("note"), QString(), QString()}}));
    QCOMPARE(service().lastError(), QStringLiteral("No playable music cards to export."));
}

// Covers three cases: no id, an id whose page the service knows, and an id whose page is not a web
// link.
void MusicLibraryTest::openInAppleMusicOnlyOpensPublicLinks() {
    QList<QUrl> opened;
    // Collects the links instead of handing them to the desktop, so the test opens no browser and
    // can check each address.
    service().setLinkOpener([&](const QUrl &url) { opened.append(url); });
    QCoro::waitFor(service().openInAppleMusic(QString(), CanvasNodeKind::song,
                                              QStringLiteral("Lantern Weather"), QString()));
    // value() returns an empty QUrl if nothing was opened, so the comparison fails cleanly where
    // at() would assert.
    QCOMPARE(opened.value(0).toString(QUrl::FullyEncoded),
             QStringLiteral("https://music.apple.com/us/search?term=Lantern%20Weather"));
    QCoro::waitFor(service().openInAppleMusic(QStringLiteral("1001"), CanvasNodeKind::song,
                                              QStringLiteral("Harbour Lights"), QString()));
    QCOMPARE(opened.value(1).host(), QStringLiteral("music.apple.com"));
    // The song is named in the query of the page link, so the id is looked for there and not in
    // the path.
    QVERIFY(opened.value(1).query().contains(QStringLiteral("i=1001")));
    // The service names a local file as the item's page: the search opens instead.
    fake().respond(
        "GET", QStringLiteral("/v1/catalog/gb/songs/1002"),
        test::CannedResponse::json(QJsonObject{
            {QStringLiteral("data"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("id"), QStringLiteral("1002")},
                 {QStringLiteral("type"), QStringLiteral("songs")},
                 {QStringLiteral("attributes"),
                  QJsonObject{{QStringLiteral("name"), QStringLiteral("Night Song")},
                              {QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}}}}}}}));
    QCoro::waitFor(service().openInAppleMusic(QStringLiteral("1002"), CanvasNodeKind::song,
                                              QStringLiteral("Night Song"), QStringLiteral("Nova")));
    // Three calls, three links: the third call opened the search alone, and the file address did
    // not reach the opener.
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.at(2).path(), QStringLiteral("/us/search"));
}

// Each title holds characters with a meaning of their own in a link: "&" parts query items, "="
// parts a name from its value, "#" starts a fragment, and "+" can stand for a space.
void MusicLibraryTest::searchLinkKeepsTheWholeTerm_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("an ampersand") << QStringLiteral("Simon & Garfunkel") << QString();
    QTest::newRow("a plus") << QStringLiteral("C+C Music Factory") << QString();
    QTest::newRow("a hash") << QStringLiteral("Track #9") << QStringLiteral("The Band");
    QTest::newRow("an equals sign and a question mark") << QStringLiteral("x=y?") << QStringLiteral("z&w");
}

// Builds the link, turns it into text and parses that text again, so the check sees what a
// receiver would and not what the QUrl object remembers.
void MusicLibraryTest::searchLinkKeepsTheWholeTerm() {
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    const std::optional<QUrl> url = MusicService::appleMusicSearchURL(title, subtitle);
    QVERIFY(url);
    // As the web site reads it: one query item, holding the whole search text.
    const QUrl sent(url->toString(QUrl::FullyEncoded), QUrl::StrictMode);
    QVERIFY(!sent.hasFragment());
    const QUrlQuery query(sent);
    // A bare "&" in "Simon & Garfunkel" would split the text into two items and shorten the search
    // to "Simon ".
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
    // Title and subtitle are joined by one space, as in "x=y? z&w". Without a subtitle no space
    // may trail behind the title.
    QCOMPARE(query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded),
             subtitle.isEmpty() ? title : title + u' ' + subtitle);
}

void MusicLibraryTest::recentActivityKeepsAKnownListOnAPartialAnswer_data() {
    QTest::addColumn<bool>("knownList");
    QTest::newRow("a known list stays") << true;
    QTest::newRow("an empty list takes the partial answer") << false;
}

// One source of the recent activity fails while the rest answer. A list already known is worth
// more than the partial result, but with nothing known the partial result is better than an empty
// screen.
void MusicLibraryTest::recentActivityKeepsAKnownListOnAPartialAnswer() {
    QFETCH(bool, knownList);
    const QList<MusicItemSummary> known = {item(QStringLiteral("k1"), CanvasNodeKind::album,
                                                QStringLiteral("Known"), QStringLiteral("Someone"))};
    if (knownList)
        service().library()->setRecentlyPlayed(known);
    fake().respond("GET", QStringLiteral("/v1/me/recent/played"), test::CannedResponse::empty(500));
    QCoro::waitFor(service().library()->refreshRecentActivity(std::nullopt, false));
    // The activity counts as loaded in both rows, even though one of its requests failed.
    QVERIFY(service().library()->hasLoadedRecentActivity());
    if (knownList) {
        QCOMPARE(service().library()->recentlyPlayed(), known);
        return;
    }
    QVERIFY(!service().library()->recentlyPlayed().isEmpty());
    // With the played listing refused, what remains comes from sources that yield songs here, so
    // an album in the list would mean that the failed answer had been used.
    for (const MusicItemSummary &entry : service().library()->recentlyPlayed())
        QCOMPARE(entry.kind, CanvasNodeKind::song);
    // Each title, kind and artist once.
    QSet<QString> keys;
    // The kind can be left out of the key because the loop above has shown each entry to be a
    // song. A set drops repeats, so equal sizes mean that there were none.
    for (const MusicItemSummary &entry : service().library()->recentlyPlayed())
        keys.insert(entry.title.toLower() + u'|' + entry.subtitle.toLower());
    QCOMPARE(keys.size(), service().library()->recentlyPlayed().size());
    QVERIFY(!service().library()->recentArtists().isEmpty());
    // The refresh queues a cache write without waiting for it. Either a file on disk or a write
    // still running shows that this has happened.
    QVERIFY(QFile::exists(*MusicLibrary::libraryCacheURL()) ||
            !service().library()->cacheWrite().isFinished());

    // The same answers again, outside an import: nothing else moves.
    service().library()->cacheWrite().waitForFinished();
    // Taken after the write has finished. An identical answer must leave the revision alone, or
    // whatever follows that number would do its work again for nothing.
    const int revision = service().library()->libraryRevision();
    QCoro::waitFor(service().library()->refreshRecentActivity(std::nullopt, false));
    QCOMPARE(service().library()->libraryRevision(), revision);
}

// The lookup has three outcomes, all checked here: albums found, an empty list for an unknown
// artist, and no value at all when access is denied.
void MusicLibraryTest::libraryAlbumsOfAnArtist() {
    const auto albums = QCoro::waitFor(service().libraryAlbumsByArtist(QStringLiteral("Nova Quartet")));
    QVERIFY(albums);
    QCOMPARE(titles(*albums), QStringList{QStringLiteral("Harbour Lights")});
    QCOMPARE(albums->first().id, QStringLiteral("2001"));
    // The artwork is remembered under l.LA2001, although the album itself comes back with the id
    // 2001. Code that looks for the artwork must not assume that the two are the same.
    QVERIFY(service().catalog()->artworkCache().contains(QStringLiteral("l.LA2001")));
    const auto none = QCoro::waitFor(service().libraryAlbumsByArtist(QStringLiteral("Nobody At All")));
    QVERIFY(none && none->isEmpty());
    // With access denied the answer is no value instead of an empty list, so a caller can tell
    // "not allowed" from "no albums", and no request is sent.
    service().setAuthorizationStatus(MusicService::AuthorizationStatus::denied);
    fake().clearRequests();
    QVERIFY(!QCoro::waitFor(service().libraryAlbumsByArtist(QStringLiteral("Nova Quartet"))));
    QVERIFY(fake().requests().isEmpty());
}

// Runs on a QCoreApplication, which gives the coroutines and the loopback traffic their event loop
// without needing a display. The moc file is included below because the Q_OBJECT class is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(MusicLibraryTest)
#include "tst_musiclibrary.moc"
