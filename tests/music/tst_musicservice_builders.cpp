// Catalog and library resources made into summaries, and web API pages mapped to items.
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "support/TempXdg.h"

#include <QJsonDocument>
#include <QtTest>

using namespace lirn;
using namespace lirn::applemusic;

namespace {

// Feeds hand-written JSON to the summary builders and to the web API page mapper, and compares the
// results field by field. Rows come from the _data slots, and the last test checks several fields
// of a single page. Summary rows go through one helper that parses the text into a resource, then
// to the catalog object of a service built once for the whole run; page rows go to a static mapper
// and leave that service alone. A typing error in a row's JSON shows up as an empty resource, not
// as a parse error, because the helper does not look at the parser's error.
MusicResource resource(const QByteArray &json) {
    return MusicResource(QJsonDocument::fromJson(json).object());
}

} // namespace

class MusicServiceBuildersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test pairs a slot with its table by name, so catalogSummaries_data() fills the rows for
    // catalogSummaries(). Rename the two together, or the test runs without its columns.
    void catalogSummaries_data();
    void catalogSummaries();
    void librarySummaries_data();
    void librarySummaries();
    void webAPIPages_data();
    void webAPIPages();
    void webAPIFieldMapping();

private:
    // Members are destroyed from the bottom up, so this order lets the service go before the
    // settings it points to, and the settings before the directory that holds their file.
    std::unique_ptr<test::TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<MusicService> m_service;
};

void MusicServiceBuildersTest::initTestCase() {
    m_xdg = std::make_unique<test::TempXdg>();
    // The settings file lies below the temporary config home, which is why the directory object
    // has to be made first.
    m_defaults = std::make_unique<Defaults>(m_xdg->configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    // The service receives a bare pointer to the settings and null for its other three arguments.
    // Rows in this test therefore have to stay with builders that can work from the resource they
    // are given.
    m_service = std::make_unique<MusicService>(nullptr, nullptr, nullptr, m_defaults.get());
}

// Undoes the setup in reverse, because the service was given a raw pointer to the settings.
void MusicServiceBuildersTest::cleanupTestCase() {
    m_service.reset();
    m_defaults.reset();
    m_xdg.reset();
}

void MusicServiceBuildersTest::catalogSummaries_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("subtitle");
    // An empty string in this column and in albumTitle stands for an absent value: the test reads
    // both optionals with value_or(QString()).
    QTest::addColumn<QString>("artwork");
    QTest::addColumn<QString>("accent");
    QTest::addColumn<QString>("albumTitle");

    // An empty genre list falls back to the word "Artist", and without artwork the accent is the
    // default #008FD5.
    QTest::newRow("artist without genres")
        << QByteArray(R"({"id":"3","type":"artists","attributes":{"name":"Nova","genreNames":[]}})")
        << "Artist"
        << ""
        << "#008FD5"
        << "";
    // Of several genres the first one becomes the subtitle. The size marks in the link are filled
    // with 500, and bgColor 1a2b3c becomes #1A2B3C, with a leading # and capitals.
    QTest::newRow("artist with genre and artwork")
        << QByteArray(R"({"id":"3","type":"artists","attributes":{"name":"Nova","genreNames":["Jazz","Pop"],)"
                      R"("artwork":{"url":"https://img.example/a/{w}x{h}bb.jpg","bgColor":"1a2b3c"}}})")
        << "Jazz"
        << "https://img.example/a/500x500bb.jpg"
        << "#1A2B3C"
        << "";
    QTest::newRow("playlist without curator")
        << QByteArray(R"({"id":"pl.1","type":"playlists","attributes":{"name":"Mix"}})") << "Playlist"
        << ""
        << "#008FD5"
        << "";
    // A curator name that is present but empty is kept as it is. The word "Playlist" stands in
    // when the field is missing, as in the row above.
    QTest::newRow("playlist with empty curator")
        << QByteArray(R"({"id":"pl.1","type":"playlists","attributes":{"name":"Mix","curatorName":""}})")
        << ""
        << ""
        << "#008FD5"
        << "";
    QTest::newRow("album keeps its title; other scheme gives no link, colour still used")
        << QByteArray(R"({"id":"2","type":"albums","attributes":{"name":"Blue","artistName":"Nova",)"
                      R"("artwork":{"url":"ftp://img.example/{w}x{h}.jpg","bgColor":"ff0000"}}})")
        << "Nova"
        << ""
        << "#FF0000"
        << "Blue";
    // This artwork has a link but no bgColor, so the accent stays at the default even though the
    // link is used.
    QTest::newRow("upper-case scheme accepted")
        << QByteArray(R"({"id":"1","type":"songs","attributes":{"name":"Hi","artistName":"Nova",)"
                      R"("artwork":{"url":"HTTPS://img.example/{w}x{h}.jpg"}}})")
        << "Nova"
        << "https://img.example/500x500.jpg"
        << "#008FD5"
        << "";
}

void MusicServiceBuildersTest::catalogSummaries() {
    QFETCH(QByteArray, json);
    QFETCH(QString, subtitle);
    QFETCH(QString, artwork);
    QFETCH(QString, accent);
    QFETCH(QString, albumTitle);
    const MusicResource r = resource(json);
    MusicItemSummary s;
    // The type field in the row's JSON decides which builder runs, so one table can serve all four
    // kinds.
    switch (r.kind()) {
    case ResourceKind::artist:
        s = m_service->catalog()->summaryForArtist(Artist(r), false);
        break;
    case ResourceKind::playlist:
        s = m_service->catalog()->summaryForPlaylist(Playlist(r), false);
        QVERIFY(s.genreNames.isEmpty());
        break;
    case ResourceKind::album:
        s = m_service->catalog()->summaryForAlbum(Album(r), false);
        break;
    // Songs arrive here, and so would a row with an unexpected type. This is the one call that
    // passes true, and the check below shows that the flag ends up in isLibraryItem.
    default:
        s = m_service->catalog()->summaryForSong(Song(r), true);
        QVERIFY(s.isLibraryItem);
        break;
    }
    QCOMPARE(s.id, r.id());
    QCOMPARE(s.subtitle, subtitle);
    // Both sides are lowered because one row writes its scheme as HTTPS. The comparison therefore
    // says nothing about the letter case of the link.
    QCOMPARE(s.artworkURLString.value_or(QString()).toLower(), artwork.toLower());
    QCOMPARE(s.accentHex, accent);
    QCOMPARE(s.albumTitle.value_or(QString()), albumTitle);
    QVERIFY(!s.isFavorite);
}

void MusicServiceBuildersTest::librarySummaries_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id"); // empty: left out

    QTest::newRow("library album with catalog id")
        << QByteArray(R"({"id":"l.A","type":"library-albums","attributes":{"name":"X","playParams":)"
                      R"({"id":"l.A","kind":"album","isLibrary":true,"catalogId":"2001"}}})")
        << "2001";
    // A link is enough to keep an album that has no catalog id; the summary then carries the
    // library id l.A.
    QTest::newRow("library album with only a link")
        << QByteArray(R"({"id":"l.A","type":"library-albums","attributes":{"name":"X",)"
                      R"("url":"https://music.example/album/x"}})")
        << "l.A";
    // An empty catalogId counts as none, and the library id inside playParams does not make up for
    // it.
    QTest::newRow("library album with neither")
        << QByteArray(R"({"id":"l.A","type":"library-albums","attributes":{"name":"X","playParams":)"
                      R"({"id":"l.A","kind":"album","catalogId":""}}})")
        << "";
    QTest::newRow("library song without catalog id")
        << QByteArray(R"({"id":"i.S","type":"library-songs","attributes":{"name":"X"}})") << "";
    QTest::newRow("library song with catalog id")
        << QByteArray(R"({"id":"i.S","type":"library-songs","attributes":{"name":"X","playCount":7,)"
                      R"("playParams":{"id":"i.S","kind":"song","catalogId":"1001"}}})")
        << "1001";
    // An id without a library prefix is used directly, so 77 needs no play parameters.
    QTest::newRow("song of neither prefix")
        << QByteArray(R"({"id":"77","type":"songs","attributes":{"name":"X"}})") << "77";
}

void MusicServiceBuildersTest::librarySummaries() {
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    const MusicResource r = resource(json);
    const std::optional<MusicItemSummary> s = r.kind() == ResourceKind::album
                                                  ? m_service->catalog()->summaryForLibraryAlbum(Album(r))
                                                  : m_service->catalog()->buildLibrarySongSummary(Song(r));
    // The empty id in a row means that no summary may be built, so presence is compared before
    // anything is read from it.
    QCOMPARE(s.has_value(), !id.isEmpty());
    if (!s)
        return;
    QCOMPARE(s->id, id);
    QVERIFY(s->isLibraryItem);
    // Looks for the field name in the raw JSON. A new row with a playCount has to use 7 too, or
    // this expectation must become a column.
    if (json.contains("playCount"))
        QCOMPARE(s->libraryPlays, std::optional<qint64>(7));
}

void MusicServiceBuildersTest::webAPIPages_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("next");

    // The two addresses matter to the mapper: a query with include=catalog changes which albums
    // are kept, and the address also completes a relative next link.
    const QString catalog =
        QStringLiteral("https://api.example/v1/me/library/albums?limit=100&include=catalog");
    const QString plain = QStringLiteral("https://api.example/v1/me/library/albums/l.A/tracks");
    // The song names two catalog ids, 111 in its play parameters and 222 in its relationship, so
    // the result shows which source is preferred.
    QTest::newRow("catalog id from play parameters wins")
        << QByteArray(
               R"({"data":[{"id":"i.1","type":"library-songs","attributes":{"name":"A",)"
               R"("playParams":{"catalogId":"111"}},"relationships":{"catalog":{"data":[{"id":"222"}]}}}]})")
        << plain << true << QStringList{"111"} << "";
    QTest::newRow("library song without catalog id dropped")
        << QByteArray(R"({"data":[{"id":"i.1","type":"library-songs","attributes":{"name":"A"}}]})") << plain
        << true << QStringList{} << "";
    QTest::newRow("album without catalog kept only without include=catalog")
        << QByteArray(R"({"data":[{"id":"l.1","type":"library-albums","attributes":{"name":"A"}}]})") << plain
        << true << QStringList{"l.1"} << "";
    // Same album as in the row above, but the request asked for catalog data and got none, so the
    // album is left out. The page still succeeds, and its relative next link gains the scheme and
    // host of the request.
    QTest::newRow("album without catalog dropped with include=catalog")
        << QByteArray(R"({"data":[{"id":"l.1","type":"library-albums","attributes":{"name":"A"}}],)"
                      R"("next":"/v1/me/library/albums?offset=100"})")
        << catalog << true << QStringList{} << "https://api.example/v1/me/library/albums?offset=100";
    // The second resource has an id and a type but no name, which is enough to drop it without
    // failing the page.
    QTest::newRow("stations and broken resources dropped")
        << QByteArray(R"({"data":[{"id":"ra.1","type":"stations","attributes":{"name":"A"}},)"
                      R"({"id":"9","type":"songs","attributes":{}}]})")
        << plain << true << QStringList{} << "";
    // Numbers are accepted in both places an id can come from: 1440 as the resource's own id and
    // 112 as the catalogId.
    QTest::newRow("numeric ids read as their text")
        << QByteArray(
               R"({"data":[{"id":1440,"type":"songs","attributes":{"name":"A"}},)"
               R"({"id":"i.2","type":"library-songs","attributes":{"name":"B","playParams":{"catalogId":112}}}]})")
        << plain << true << QStringList{"1440", "112"} << "";
    // An object without a data list is a failed page, unlike the rows above whose list is there
    // but yields no items.
    QTest::newRow("empty object") << QByteArray("{}") << plain << false << QStringList{} << "";
    QTest::newRow("top-level array") << QByteArray("[]") << plain << false << QStringList{} << "";
}

void MusicServiceBuildersTest::webAPIPages() {
    QFETCH(QByteArray, body);
    QFETCH(QString, request);
    QFETCH(bool, ok);
    QFETCH(QStringList, ids);
    QFETCH(QString, next);
    const auto page = MusicLibrary::mapWebAPIReply(body, QUrl(request));
    QCOMPARE(page.ok(), ok);
    // The page holds a value on success alone, so the failing rows must stop before it is read.
    if (!ok)
        return;
    QStringList got;
    for (const MusicItemSummary &item : page->items)
        got.append(item.id);
    QCOMPARE(got, ids);
    QCOMPARE(page->next.value_or(QString()), next);
}

void MusicServiceBuildersTest::webAPIFieldMapping() {
    const QByteArray body = R"({"data":[
        {"id":"111","type":"songs","attributes":{"name":"A","albumName":"B","releaseDate":"1999-05-01",
         "durationInMillis":750,"genreNames":["Jazz"],"artwork":{"url":"https://img.example/{w}x{h}{c}.{f}"}}},
        {"id":"112","type":"songs","attributes":{"name":"C","releaseDate":"99",
         "artwork":{"url":"http://img.example/{w}x{h}bb.jpg"}}},
        {"id":"r.1","type":"library-artists","attributes":{"name":"D","genreNames":[]}},
        {"id":"p.1","type":"library-playlists","attributes":{"name":"E"}}]})";
    const auto page = MusicLibrary::mapWebAPIReply(body, QUrl(QStringLiteral("https://api.example/v1/me/x")));
    QVERIFY(page.ok());
    // Checked before the at() calls below, which need all four items to be there.
    QCOMPARE(page->items.size(), 4);
    const MusicItemSummary &song = page->items.at(0);
    QCOMPARE(song.kind, CanvasNodeKind::song);
    QCOMPARE(song.subtitle, QString()); // no artist name
    QCOMPARE(song.albumTitle, std::optional<QString>(QStringLiteral("B")));
    // The year is taken from the front of 1999-05-01. The second song's date, 99, is too short to
    // give one and leaves the field absent.
    QCOMPARE(song.releaseYear, std::optional<qint64>(1999));
    // Milliseconds become seconds with the fraction kept: 750 / 1000 = 0.75.
    QCOMPARE(song.durationSeconds, std::optional<double>(0.75));
    // All four marks are filled: width and height with 300, {c} with bb and {f} with jpg. The
    // catalog builders above use 500 for the size.
    QCOMPARE(song.artworkURLString,
             std::optional<QString>(QStringLiteral("https://img.example/300x300bb.jpg")));
    // The resource's type is the plain "songs", yet an item from this mapper counts as a library
    // item.
    QVERIFY(song.isLibraryItem);
    QCOMPARE(song.accentHex, QStringLiteral("#008FD5"));
    QCOMPARE(page->items.at(1).releaseYear, std::nullopt);
    QCOMPARE(page->items.at(1).artworkURLString, std::nullopt); // plain http is not taken here
    // Neither of the last two resources offers text for a subtitle, so the kind's own word is
    // used.
    QCOMPARE(page->items.at(2).subtitle, QStringLiteral("Artist"));
    QCOMPARE(page->items.at(3).subtitle, QStringLiteral("Playlist"));
}

// Runs on a core application without a display. The moc include that follows is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(MusicServiceBuildersTest)
#include "tst_musicservice_builders.moc"
