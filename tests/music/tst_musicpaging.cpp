// Paged reads of the library over real HTTP against the loopback Apple Music fake, with a
// service that pages as it likes: fewer items than asked on every page (its default of 25,
// whatever the limit), or a listing that never ends. Only the end of the "next" links ends a
// listing, and every listing stops at its page cap with a failure the caller records.
#include "music/MusicService.h"
#include "support/SignedInMusicService.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QtTest>

using namespace lirn;

class MusicPagingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void importReadsEveryPage_data();
    void importReadsEveryPage();
    void artistAlbumsAreSoughtOnEveryPage();
    void favouritesStopAtTheCapOfAListingThatNeverEnds_data();
    void favouritesStopAtTheCapOfAListingThatNeverEnds();

private:
    MusicService &service() { return *m_library->music.service; }
    test::AppleMusicFake &fake() { return *m_library->music.fake; }
    std::unique_ptr<test::SignedInLibrary> m_library;
};

void MusicPagingTest::init() {
    m_library = std::make_unique<test::SignedInLibrary>();
    m_library->start(QStringLiteral("lirn.test.musicpaging"));
}

void MusicPagingTest::cleanup() {
    m_library.reset();
}

void MusicPagingTest::importReadsEveryPage_data() {
    QTest::addColumn<int>("pageCap");
    QTest::addColumn<QStringList>("songOffsets");
    QTest::newRow("the service pages at 25 whatever the limit")
        << 25 << QStringList{{}, QStringLiteral("25")};
    QTest::newRow("the service sends the 100 asked for") << 0 << QStringList{QString()};
}

void MusicPagingTest::importReadsEveryPage() {
    QFETCH(int, pageCap);
    QFETCH(QStringList, songOffsets);
    fake().useGeneratedLibrary(40, 40, 40, 40);
    fake().setLibraryPageCap(pageCap);
    QCoro::waitFor(service().library()->importLibrary());
    QVERIFY(!service().library()->isLoadingLibrary());
    QVERIFY(service().library()->failedLibraryRequests().isEmpty());
    QCOMPARE(service().library()->librarySongs().size(), 40);
    QCOMPARE(service().library()->libraryAlbums().size(), 40);
    QCOMPARE(service().library()->libraryArtists().size(), 40);
    QCOMPARE(service().library()->libraryPlaylists().size(), 40);
    // What the welcome screen counts.
    for (const QString &kind : {QStringLiteral("songs"), QStringLiteral("albums"), QStringLiteral("artists"),
                                QStringLiteral("playlists")})
        QCOMPARE(service().library()->importCounts().value(kind), 40);
    QStringList asked;
    for (const auto &request : fake().requestsUnder(QStringLiteral("/v1/me/library/songs")))
        asked.append(request.queryValue(QStringLiteral("offset")));
    QCOMPARE(asked, songOffsets);
}

void MusicPagingTest::artistAlbumsAreSoughtOnEveryPage() {
    fake().useGeneratedLibrary(0, 40, 0, 0);
    fake().setLibraryPageCap(25);
    // Album 30 is on the second page of 25.
    const auto albums =
        QCoro::waitFor(service().libraryAlbumsByArtist(QStringLiteral("Generated Artist 30")));
    QVERIFY(albums);
    QCOMPARE(albums->size(), 1);
    QCOMPARE(albums->first().title, QStringLiteral("Generated Album 30"));
}

void MusicPagingTest::favouritesStopAtTheCapOfAListingThatNeverEnds_data() {
    QTest::addColumn<bool>("firstRouteFails");
    QTest::newRow("the playlist listing fails at first, then never ends") << true;
    QTest::newRow("the playlist listing never ends") << false;
}

void MusicPagingTest::favouritesStopAtTheCapOfAListingThatNeverEnds() {
    QFETCH(bool, firstRouteFails);
    // A listing that keeps giving new playlists, none of them the favourites; it gives up only
    // after far more pages than any read should take, so a read without a cap still ends.
    constexpr int endOfListing = 1000;
    auto served = std::make_shared<int>(0);
    fake().route(
        "GET", QStringLiteral("/v1/me/library/playlists"),
        [served, firstRouteFails](const test::RecordedRequest &request) {
            const int page = (*served)++;
            if (firstRouteFails && page == 0)
                return test::CannedResponse::empty(500);
            if (page >= endOfListing)
                return test::CannedResponse::json(QJsonObject{{QStringLiteral("data"), QJsonArray()}});
            const int offset = request.queryValue(QStringLiteral("offset")).toInt();
            const QJsonObject playlist{
                {QStringLiteral("id"), QStringLiteral("p.E%1").arg(page)},
                {QStringLiteral("type"), QStringLiteral("library-playlists")},
                {QStringLiteral("attributes"),
                 QJsonObject{{QStringLiteral("name"), QStringLiteral("Mix %1").arg(page)},
                             {QStringLiteral("canEdit"), true}}}};
            return test::CannedResponse::json(QJsonObject{
                {QStringLiteral("data"), QJsonArray{playlist}},
                {QStringLiteral("next"),
                 QStringLiteral("/v1/me/library/playlists?limit=100&offset=%1").arg(offset + 1)}});
        });
    MusicItemSummary known;
    known.id = QStringLiteral("1001");
    known.kind = CanvasNodeKind::song;
    known.title = QStringLiteral("Harbour Lights");
    service().favorites()->setFavoriteSongs({known});

    QCoro::waitFor(service().favorites()->loadFavorites());
    QVERIFY(*served < endOfListing);
    QVERIFY(!service().favorites()->isLoadingFavorites());
    QCOMPARE(service().library()->failedLibraryRequests(), QStringList{QStringLiteral("favorites")});
    QCOMPARE(service().favorites()->favoriteSongs(), QList<MusicItemSummary>{known});
}

QTEST_GUILESS_MAIN(MusicPagingTest)
#include "tst_musicpaging.moc"
