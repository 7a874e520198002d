// The browse screen signed in to the loopback Apple Music fake: the artist page's album refresh
// (the screen's memory, the disk cache, the one-hour rule, the library and catalog fetches), the
// catalog lookups of shared influences and the portrait prefetch, each judged by what the fake
// received.
#include "BrowseSignedInScreen.h"

#include "browse/BrowseAlbumCache.h"
#include "browse/BrowseArtwork.h"
#include "support/KnowledgeServerFake.h"
#include "support/TempXdg.h"

#include <QtTest>

#include <memory>

using namespace lirn;
using namespace lirn::test;
using namespace Qt::StringLiterals;

namespace {

/// One text field of every item, in order.
QStringList fieldOf(const QList<MusicItemSummary> &items, QString MusicItemSummary::*field) {
    // The field is passed as a pointer to member, so the same loop lists ids in one check and
    // titles in another.
    QStringList texts;
    for (const MusicItemSummary &item : items)
        texts.append(item.*field);
    return texts;
}

/// A whole second, as the disk keeps it.
QDateTime secondsAgo(qint64 seconds) {
    // The milliseconds are cut off because the tests compare whole BrowseAlbums values, dates
    // included, after a trip through the disk. At 12:00:00.700, secondsAgo(60) gives 11:59:00.000.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - seconds, Qt::UTC);
}

// The status stands twice: as text inside the errors array and as the HTTP status of the reply.
// The title is fixed, so it fits the 500 that both callers pass.
CannedResponse apiError(int status) {
    const QJsonObject entry{{QStringLiteral("status"), QString::number(status)},
                            {QStringLiteral("title"), QStringLiteral("Internal Server Error")}};
    return CannedResponse::json(QJsonObject{{QStringLiteral("errors"), QJsonArray{entry}}}, status);
}

} // namespace

// Each test builds a SignedInScreen of its own and works in much the same order: fill boards,
// evidence and disk, change the fake's answers, open the screen, then compare the requests
// received with the screen's state. A route or delay has to be set before the request it is meant
// for, and clearRequests() marks the point from which requests count.
class BrowseSignedInTest : public QObject {
    Q_OBJECT

private slots:
    // initTestCase() runs once for the whole class, init() before each test and each data row.
    void initTestCase();
    void init();

    void artistPageRefresh_data();
    void artistPageRefresh();
    void revisitStartsFromTheScreensMemory();
    void aSlowPassNeverOverwritesANewerPage();
    void sharedInfluenceLookups_data();
    void sharedInfluenceLookups();
    void anOvertakenLookupLeavesTheNewOneShowing();
    void portraitsArePrefetchedInBatches();
    void leavingTheScreenEndsItsCreditLookups();

private:
    // The process-wide caches keep the folders they were first given: one cache home for all.
    std::unique_ptr<TempXdg> m_caches;
    // The screen asks the shared knowledge server for its credit shelves: a loopback one.
    std::unique_ptr<KnowledgeServerFake> m_knowledge;
};

// The order matters: the temporary cache home has to exist before the first call of shared(),
// which is the check below it. If the folder lies elsewhere, the check fails and QtTest runs none
// of the tests.
void BrowseSignedInTest::initTestCase() {
    m_caches = std::make_unique<TempXdg>();
    QVERIFY(BrowseAlbumCache::shared().directory().startsWith(m_caches->cacheHome()));
}

void BrowseSignedInTest::init() {
    // As the log-out reset does: no test sees another's albums or pictures.
    BrowseAlbumCache::shared().clear().waitForFinished();
    BrowseArtwork::shared().clear();
    // A new server for each test or row, so its request counts start at zero.
    m_knowledge = std::make_unique<KnowledgeServerFake>();
    QVERIFY(m_knowledge->isListening());
    // The address is known once the server listens, and it has to be in the environment before the
    // test makes its screen.
    qputenv("LIRN_KNOWLEDGE_URL", m_knowledge->baseURL().toString().toUtf8());
    // A value inherited from the shell is removed, so that the tests start from the same
    // environment wherever they run.
    qunsetenv("LIRN_KNOWLEDGE_DISABLE");
}

// "shown" holds the ids of the catalog list on the page. "written" says whether the result has to
// be in the screen's memory and on disk afterwards.
void BrowseSignedInTest::artistPageRefresh_data() {
    QTest::addColumn<bool>("withCatalogID");
    QTest::addColumn<bool>("albumIndex");
    QTest::addColumn<int>("diskAgeSeconds"); // -1: nothing on disk
    QTest::addColumn<bool>("catalogFails");
    QTest::addColumn<bool>("catalogAsked");
    QTest::addColumn<bool>("libraryAsked");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("written");
    // The order counts: 2002 comes before 2001. Id 9001 is used for the entry the test puts on
    // disk, so a page that shows it took its list from there.
    const QStringList fetched{u"2002"_s, u"2001"_s};
    const QStringList old{u"9001"_s};
    QTest::newRow("first visit: the library and the catalog are asked")
        << true << false << -1 << false << true << true << fetched << true;
    // Half an hour is inside the one-hour rule, and the imported index supplies the library
    // albums.
    QTest::newRow("a fresh disk entry with the album index: nothing is asked or written")
        << true << true << 1800 << false << false << false << old << false;
    // The library's answer has to be stored, so the entry is written although the catalog list and
    // its date stay as they were.
    QTest::newRow("a fresh disk entry without the index: only the library is asked")
        << true << false << 1800 << false << false << true << old << true;
    // Two hours is past the rule. The index still spares the library request.
    QTest::newRow("a stale disk entry: the catalog is asked again")
        << true << true << 7200 << false << true << false << fetched << true;
    // The failure must not replace the list with an empty one. The entry is written back with its
    // old date, so it still counts as stale.
    QTest::newRow("a failing catalog keeps the old list and its date")
        << true << true << 7200 << true << true << false << old << true;
    // With nothing on disk to fall back on, the catalog list is empty and the date unset, but the
    // library albums are shown and stored.
    QTest::newRow("a failing catalog on a first visit leaves the library albums")
        << true << false << -1 << true << true << true << QStringList() << true;
    QTest::newRow("without a catalog id the artist is found by name, kept under its key")
        << false << false << -1 << false << true << true << fetched << true;
}

void BrowseSignedInTest::artistPageRefresh() {
    QFETCH(bool, withCatalogID);
    QFETCH(bool, albumIndex);
    QFETCH(int, diskAgeSeconds);
    QFETCH(bool, catalogFails);
    QFETCH(bool, catalogAsked);
    QFETCH(bool, libraryAsked);
    QFETCH(QStringList, shown);
    QFETCH(bool, written);
    SignedInScreen s;
    QVERIFY(s.start());
    // Importing the library builds the album index. Without it the page has to ask the library for
    // the artist's albums.
    if (albumIndex) {
        QCoro::waitFor(s.music.service->library()->importLibrary());
        QVERIFY(s.music.service->library()->hasImportedAlbums());
    }
    QJsonObject card;
    if (withCatalogID)
        card.insert(QStringLiteral("musicKitId"), QStringLiteral("3001"));
    s.addBoard(
        QStringLiteral("Jazz"),
        QJsonArray{musicCard(QStringLiteral("artist"), QStringLiteral("Nova Quartet"), QString(), card)});
    // This has to be the key the screen itself uses: the catalog id when the card has one,
    // otherwise the normalised name.
    const QString key =
        withCatalogID ? QStringLiteral("3001") : normaliseName(QStringLiteral("Nova Quartet"));

    // What an earlier run left on disk, written by a cache of its own on the same folder.
    BrowseAlbumCache disk(BrowseAlbumCache::shared().directory());
    // Stays nullopt when nothing is on disk, so the date and disk checks at the end can compare
    // against it in either case.
    std::optional<BrowseAlbums> before;
    if (diskAgeSeconds >= 0) {
        before = BrowseAlbums{
            {}, {album(u"9001"_s, u"Old Record"_s, u"Nova Quartet"_s)}, secondsAgo(diskAgeSeconds)};
        // The separate cache object leaves the shared one without this entry in memory, so the
        // screen has to read it from disk. The wait has the file in place before the screen opens.
        disk.store(*before, key, disk.generation()).waitForFinished();
    }
    // The pattern ends at the artist's id, so the library requests still get the fake's usual
    // answers.
    if (catalogFails)
        s.fake().routeMatch("GET", QRegularExpression(QStringLiteral("^/v1/catalog/[a-z]{2}/artists/3001$")),
                            [](const RecordedRequest &) { return apiError(500); });
    QVERIFY(s.open());
    // Requests made while the screen opened are dropped; from here on they belong to the artist
    // page.
    s.fake().clearRequests();
    QVERIFY(s.openArtistPage(QStringLiteral("Nova Quartet")));

    QCOMPARE(!s.albumListings().isEmpty(), catalogAsked);
    QCOMPARE(!s.fake().requestsUnder(QStringLiteral("/v1/me/library/albums")).isEmpty(), libraryAsked);
    const BrowseAlbums &profile = s.view->navigation().profileAlbums;
    QCOMPARE(fieldOf(profile.catalog, &MusicItemSummary::id), shown);
    // The library album is expected in every row, whether it came from the index or a request and
    // whether or not the catalog failed.
    QCOMPARE(fieldOf(profile.saved, &MusicItemSummary::title), QStringList{u"Harbour Lights"_s});
    // The date moves only when a catalog list arrived.
    const bool arrived = catalogAsked && !catalogFails;
    // When a list arrived, the date has to be set and differ from the earlier one. Otherwise it
    // has to equal the earlier one, which is unset for a failed first visit.
    QVERIFY(arrived ? profile.refreshed && profile.refreshed != (before ? before->refreshed : std::nullopt)
                    : profile.refreshed == (before ? before->refreshed : std::nullopt));
    if (written)
        QCOMPARE(s.view->navigation().visitedAlbums.value(key), profile);
    // What the disk holds now, read by a cache that has nothing in memory.
    BrowseAlbumCache reader(BrowseAlbumCache::shared().directory());
    const std::optional<BrowseAlbums> after = reader.load(key).result();
    // A row that writes has to read back the very profile on the page, date included. The others
    // have to leave the disk entry as it was.
    QCOMPARE(after, written ? std::optional<BrowseAlbums>(profile) : before);
}

void BrowseSignedInTest::revisitStartsFromTheScreensMemory() {
    SignedInScreen s;
    QVERIFY(s.start());
    QCoro::waitFor(s.music.service->library()->importLibrary());
    s.addBoard(QStringLiteral("Jazz"),
               QJsonArray{musicCard(QStringLiteral("artist"), QStringLiteral("Nova Quartet"), QString(),
                                    QJsonObject{{QStringLiteral("musicKitId"), QStringLiteral("3001")}})});
    QVERIFY(s.open());
    QVERIFY(s.openArtistPage(QStringLiteral("Nova Quartet")));
    QCOMPARE(s.albumListings(), QStringList{u"3001"_s});
    // A copy, because the navigation's own value is replaced as pages are visited.
    const BrowseAlbums first = s.view->navigation().profileAlbums;

    // Meanwhile the disk cache learns something else; the screen's own memory comes first, and
    // a list fetched a moment ago is not asked for again.
    BrowseAlbumCache &cache = BrowseAlbumCache::shared();
    const BrowseAlbums elsewhere{{}, {album(u"9001"_s, u"Old Record"_s, u"Nova Quartet"_s)}, secondsAgo(60)};
    // The shared cache now holds album 9001 under this artist's key, so a revisit that read the
    // cache first would show it.
    cache.store(elsewhere, QStringLiteral("3001"), cache.generation()).waitForFinished();
    // Going back to the discover section makes the next openArtistPage() a real second visit.
    s.view->show(BrowseSection::discover, std::nullopt, false);
    s.fake().clearRequests();
    QVERIFY(s.openArtistPage(QStringLiteral("Nova Quartet")));
    QCOMPARE(s.view->navigation().profileAlbums, first);
    QVERIFY(s.albumListings().isEmpty());
    // The entry from elsewhere is still there, so the revisit wrote nothing over it.
    QCOMPARE(cache.load(QStringLiteral("3001")).result(), std::optional<BrowseAlbums>(elsewhere));
}

void BrowseSignedInTest::aSlowPassNeverOverwritesANewerPage() {
    SignedInScreen s;
    QVERIFY(s.start());
    QCoro::waitFor(s.music.service->library()->importLibrary());
    s.addBoard(QStringLiteral("Jazz"),
               QJsonArray{musicCard(QStringLiteral("artist"), QStringLiteral("Nova Quartet"), QString(),
                                    QJsonObject{{QStringLiteral("musicKitId"), QStringLiteral("3001")}}),
                          musicCard(QStringLiteral("artist"), QStringLiteral("The Paper Moons"), QString(),
                                    QJsonObject{{QStringLiteral("musicKitId"), QStringLiteral("3003")}})});
    QVERIFY(s.open());
    // The first artist's albums answer while the second artist's are still on their way.
    s.fake().delayResponses(QStringLiteral("/v1/catalog/gb/artists/3001"), 100);
    s.fake().delayResponses(QStringLiteral("/v1/catalog/gb/artists/3003"), 600);
    // show() is called directly, and the wait below ends when the first listing request arrives,
    // not when it is answered. The second page therefore opens with the first pass still running.
    s.view->show(BrowseSection::discover, normaliseName(QStringLiteral("Nova Quartet")), false);
    QVERIFY(QTest::qWaitFor([&] { return !s.albumListings().isEmpty(); }, 20000));
    QVERIFY(s.openArtistPage(QStringLiteral("The Paper Moons")));
    QCOMPARE(s.albumListings(), (QStringList{u"3001"_s, u"3003"_s}));
    // Album 2004 belongs to the second artist; the first one's 2002 and 2001 must not have got
    // onto the page.
    QCOMPARE(fieldOf(s.view->navigation().profileAlbums.catalog, &MusicItemSummary::id),
             QStringList{u"2004"_s});
    // The overtaken answer is dropped altogether: it is not in the screen's memory and, as the
    // last check shows, not on disk.
    QVERIFY(!s.view->navigation().visitedAlbums.contains(QStringLiteral("3001")));
    BrowseAlbumCache reader(BrowseAlbumCache::shared().directory());
    QCOMPARE(reader.load(QStringLiteral("3001")).result(), std::nullopt);
}

// An evidence row reads citing artist, influence and, if there is one, the work, parted by bars.
// "searched" lists the search terms in order. "merged" is the key of a record that a lookup has to
// add, empty where none is checked.
void BrowseSignedInTest::sharedInfluenceLookups_data() {
    QTest::addColumn<QStringList>("evidence");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("searched");
    QTest::addColumn<QString>("merged");
    // Nova Quartet is cited by three artists and the other two by two each. That tie goes by
    // character code, where "Z" comes before "b".
    QTest::newRow("the most widely shared first, then by name, capitals first")
        << QStringList{u"Alpha|beta muse"_s,   u"Beta|beta muse"_s,     u"Alpha|Zeta Muse"_s,
                       u"Beta|Zeta Muse"_s,    u"Alpha|Nova Quartet"_s, u"Beta|Nova Quartet"_s,
                       u"Gamma|Nova Quartet"_s}
        << QString() << QStringList{u"Nova Quartet"_s, u"Zeta Muse"_s, u"beta muse"_s}
        << BrowseCollection::recordKey(u"Harbour Lights"_s, u"Nova Quartet"_s);
    // Lonely Muse has one citing artist and no work, so it isn't searched. Solo Muse is searched
    // once, by the first of its two works. "Alpha" and "ALPHA" count as two citing artists, so
    // Case Muse is searched by name alone.
    QTest::newRow("a group cited by one artist is looked up only by a named work")
        << QStringList{u"Alpha|Lonely Muse"_s, u"Alpha|Solo Muse|Deep Cut"_s, u"Alpha|Solo Muse|Other Cut"_s,
                       u"Alpha|Case Muse"_s, u"ALPHA|Case Muse"_s}
        << QString() << QStringList{u"Case Muse"_s, u"Deep Cut Solo Muse"_s} << QString();
    // Kay Fold has a record already, from the album on the board, and "!!!" holds no letter or
    // digit to make a key from.
    QTest::newRow("an artist with a record, or with no name key, costs nothing")
        << QStringList{u"Alpha|Kay Fold"_s, u"Beta|Kay Fold"_s,   u"Alpha|!!!"_s,
                       u"Beta|!!!"_s,       u"Alpha|Open Muse"_s, u"Beta|Open Muse"_s}
        << QString() << QStringList{u"Open Muse"_s} << QString();
    QStringList twenty;
    QStringList sixteen;
    // Two digits keep the order by name the same as the order by number: "Muse 02" comes before
    // "Muse 10". All twenty have two citing artists, so the names alone decide which sixteen are
    // searched.
    for (int n = 1; n <= 20; ++n) {
        const QString muse = QStringLiteral("Muse %1").arg(n, 2, 10, QLatin1Char('0'));
        twenty << QStringLiteral("Alpha|") + muse << QStringLiteral("Beta|") + muse;
        if (n <= 16)
            sixteen << muse;
    }
    // Muse 03 fails, and Muse 17 is not tried in its place.
    QTest::newRow("sixteen lookups at most, a failed one counting")
        << twenty << u"Muse 03"_s << sixteen << QString();
}

void BrowseSignedInTest::sharedInfluenceLookups() {
    QFETCH(QStringList, evidence);
    QFETCH(QString, failing);
    QFETCH(QStringList, searched);
    QFETCH(QString, merged);
    SignedInScreen s;
    QVERIFY(s.start());
    QJsonArray nodes;
    for (const QString &artist : {u"Alpha"_s, u"Beta"_s, u"Gamma"_s})
        nodes.append(musicCard(QStringLiteral("artist"), artist, QString()));
    nodes.append(musicCard(QStringLiteral("album"), QStringLiteral("Blue Hour"), QStringLiteral("Kay Fold")));
    s.addBoard(QStringLiteral("Sources"), nodes);
    for (const QString &row : evidence)
        s.addEvidence(row);
    // Rows without a failing term keep the fake's own search, which is where the merged album of
    // the first row is found.
    if (!failing.isEmpty())
        // One search fails; the others find nothing, in the API's own empty answer.
        s.fake().routeMatch(
            "GET", QRegularExpression(QStringLiteral("^/v1/catalog/[a-z]{2}/search$")),
            [failing](const RecordedRequest &request) {
                if (request.queryValue(QStringLiteral("term")) == failing)
                    return apiError(500);
                const QJsonObject meta{
                    {QStringLiteral("results"), QJsonObject{{QStringLiteral("order"), QJsonArray{}}}}};
                return CannedResponse::json(
                    QJsonObject{{QStringLiteral("results"), QJsonObject{}}, {QStringLiteral("meta"), meta}});
            });
    QVERIFY(s.open());
    // The lists are compared as they stand, so order, repeats and extra searches all count.
    QCOMPARE(s.albumSearches(), searched);
    QCOMPARE(s.view->library().records.contains(merged), !merged.isEmpty());
    // The record came from a lookup and not from a card, so it must not claim to be on a board.
    if (!merged.isEmpty())
        QVERIFY(s.view->library().records.value(merged).boards.isEmpty());
}

void BrowseSignedInTest::anOvertakenLookupLeavesTheNewOneShowing() {
    SignedInScreen s;
    QVERIFY(s.start());
    s.addBoard(QStringLiteral("Sources"),
               QJsonArray{musicCard(QStringLiteral("artist"), u"Alpha"_s, QString()),
                          musicCard(QStringLiteral("artist"), u"Beta"_s, QString())});
    for (const QString &row :
         {u"Alpha|First Muse"_s, u"Beta|First Muse"_s, u"Alpha|Second Muse"_s, u"Beta|Second Muse"_s})
        s.addEvidence(row);
    QVERIFY(s.storage->knowledge().save().ok());
    // Every search answers late, so that the first pass is still waiting when a second starts.
    s.fake().delayResponses(QStringLiteral("/v1/catalog/"), 300);
    // Whether the screen says it is still finding music, as each search arrives.
    QList<bool> resolvingAtSearch;
    // The state is noted as each album search arrives, because a gap between two lookups could not
    // be seen once everything has ended. Requests may come in before the view exists, hence the
    // null check, and the check of the types leaves out other searches.
    connect(s.music.fake.get(), &LoopbackHttpServer::requestReceived, this, [&] {
        if (s.view && s.fake().lastRequest().path.endsWith(QStringLiteral("/search")) &&
            AppleMusicFake::queryList(s.fake().lastRequest(), QStringLiteral("types")) ==
                QStringList{u"albums"_s})
            resolvingAtSearch.append(s.view->resolving());
    });
    // The view is made by hand here so that the test can step in between the two passes.
    s.view = std::make_unique<BrowseView>(&s.storage->knowledge(), s.music.service.get(), &s.theme);
    s.view->setBoards(s.boards);
    s.view->setScreenVisible(true);
    // One search has arrived and its answer is 300 ms away, so the first pass is now waiting.
    QVERIFY(QTest::qWaitFor([&] { return resolvingAtSearch.size() == 1; }, 20000));
    // Hidden and shown again: the rebuild starts over and so do its lookups.
    s.view->setScreenVisible(false);
    s.view->setScreenVisible(true);
    // The rebuild and its lookups end separately, so both are waited for.
    QVERIFY(QTest::qWaitFor([&] { return s.view->completedInputs() && !s.view->resolving(); }, 20000));
    // The first pass's late answer came while the second pass was waiting for its own: the
    // second pass still showed as finding until its last lookup ended.
    QCOMPARE(s.albumSearches(), (QStringList{u"First Muse"_s, u"First Muse"_s, u"Second Muse"_s}));
    // The third value is the telling one. That search follows the late answer of the first pass,
    // which must not have cleared the finding state.
    QCOMPARE(resolvingAtSearch, (QList<bool>{true, true, true}));
}

void BrowseSignedInTest::portraitsArePrefetchedInBatches() {
    SignedInScreen s;
    QVERIFY(s.start());
    // Forty catalog artists, each with a picture on the fake's image host.
    AppleMusicFake &fake = s.fake();
    // The artist's number runs through everything: id 4007 gives the name "Artist 07" and the
    // picture path artist-4007, so each request can be traced back to its artist.
    fake.routeMatch(
        "GET", QRegularExpression(QStringLiteral("^/v1/catalog/[a-z]{2}/artists/(40\\d\\d)$")),
        [&fake](const RecordedRequest &request) {
            const QString id = request.captures.value(0);
            // The picture address points back to the fake, so lookups and picture downloads end up
            // in the same request list, in the order they arrived.
            const QJsonObject artwork{
                {QStringLiteral("width"), 1000},
                {QStringLiteral("height"), 1000},
                {QStringLiteral("url"),
                 QString(fake.baseURL().toString() +
                         QStringLiteral("/image/thumb/artist-%1/{w}x{h}bb.jpg").arg(id))}};
            const QJsonObject artist{
                {QStringLiteral("id"), id},
                {QStringLiteral("type"), QStringLiteral("artists")},
                {QStringLiteral("href"), request.path},
                {QStringLiteral("attributes"),
                 QJsonObject{{QStringLiteral("name"), QStringLiteral("Artist %1").arg(id.right(2))},
                             {QStringLiteral("artwork"), artwork}}}};
            return CannedResponse::json(QJsonObject{{QStringLiteral("data"), QJsonArray{artist}}});
        });
    QJsonArray nodes;
    // The cards are added from 40 down to 1, so an order by name has to come from sorting and not
    // from the board.
    for (int n = 40; n >= 1; --n)
        nodes.append(musicCard(QStringLiteral("artist"),
                               QStringLiteral("Artist %1").arg(n, 2, 10, QLatin1Char('0')), QString(),
                               QJsonObject{{QStringLiteral("musicKitId"), QString::number(4000 + n)}}));
    s.addBoard(QStringLiteral("Crowd"), nodes);
    // The screen is never drawn: only the prefetch asks for portraits.
    QVERIFY(s.open());
    const QList<BrowseArtist> artists = s.view->library().sortedArtists;
    QCOMPARE(artists.size(), 40);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::all_of(artists.cbegin(), artists.cbegin() + 32, [](const BrowseArtist &artist) {
                return BrowseArtwork::shared().cachedPortrait(BrowseArtwork::portraitKey(artist)).has_value();
            });
        },
        20000));

    // The first 32 by name, three at a time: no artist of a batch is asked for before every
    // picture of the batches before it was.
    QStringList looked;
    // Thirty-two artists in threes make eleven batches: ten of three and a last one of two.
    QList<int> picturesOfBatch(11, 0);
    for (const RecordedRequest &request : fake.requests()) {
        static const QRegularExpression lookup(QStringLiteral("/artists/40(\\d\\d)$"));
        static const QRegularExpression picture(QStringLiteral("^/image/thumb/artist-40(\\d\\d)/"));
        if (const auto m = picture.match(request.path); m.hasMatch()) {
            // Artist 7 gives (7 - 1) / 3 = 2, the third batch.
            ++picturesOfBatch[(m.captured(1).toInt() - 1) / 3];
        } else if (const auto m = lookup.match(request.path); m.hasMatch()) {
            const int number = m.captured(1).toInt();
            looked.append(QStringLiteral("Artist ") + m.captured(1));
            // When artist 7 is asked for, batches 0 and 1 must have had three picture requests
            // each. For artists 1 to 3 no batch comes before, and the loop doesn't run.
            for (int batch = 0; batch < (number - 1) / 3; ++batch)
                QVERIFY2(picturesOfBatch.at(batch) == std::min(3, 32 - 3 * batch),
                         qPrintable(QStringLiteral("artist %1 was asked for too early").arg(number)));
        }
    }
    QStringList first32;
    for (qsizetype i = 0; i < 32; ++i)
        first32.append(artists.at(i).name);
    // Within a batch the three requests may arrive in any order.
    looked.sort();
    // The padded names sort as text in number order. A repeated, missing or extra lookup would
    // make the lists differ.
    QCOMPARE(looked, first32);
    // Index 32 is the 33rd artist, the first one past the limit.
    QVERIFY(!BrowseArtwork::shared().cachedPortrait(BrowseArtwork::portraitKey(artists.at(32))));
}

void BrowseSignedInTest::leavingTheScreenEndsItsCreditLookups() {
    // The server holds both shelves' lookups unanswered.
    m_knowledge->routePrefix("GET", u"/v1/credits"_s,
                             [](const RecordedRequest &) { return CannedResponse::hang(); });
    SignedInScreen s;
    QVERIFY(s.start());
    QVERIFY(s.open());
    QVERIFY(m_knowledge->waitForRequests(2));
    // Both requests have to be held open at this point, or the fall to zero below would prove
    // nothing.
    QCOMPARE(m_knowledge->heldRequestCount(), 2);

    // Destroying the view has to end the open requests by itself; the server never answers them.
    s.view.reset();
    QVERIFY(QTest::qWaitFor([&] { return m_knowledge->heldRequestCount() == 0; }, 10000));
    // The total is still two, so ending the lookups didn't start them again.
    QCOMPARE(m_knowledge->requestsTo(u"/v1/credits"_s).size(), 2);
}

QTEST_MAIN(BrowseSignedInTest)
#include "tst_browsesignedin.moc"
