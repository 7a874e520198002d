/*
 * Checks how a BrowseCollection turns records, evidence and album lists into the sections of an
 * artist's profile and of Discover, and how BrowseAlbums is written, read and judged stale. Most
 * tests fill the collection's public containers by hand instead of building it, so keys such as
 * "mara quell" have to be spelled in their normalized form. Expected title lists are compared in
 * order, which makes them tests of sorting as well as of membership.
 */
#include "BrowseFixtures.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a record as a board would leave it, with the id derived from title and artist, so it can
// be inserted under that id. With withAlbum false the record has no album at all and the year is
// ignored.
BrowseRecord boardRecord(const QString &title, const QString &artist, std::optional<qint64> year,
                         bool withAlbum = true) {
    BrowseRecord record;
    record.title = title;
    record.artist = artist;
    record.id = BrowseCollection::recordKey(title, artist);
    record.boards = {u"Board"_s};
    if (withAlbum)
        record.album = album(u"b-"_s + title, title, artist, year);
    return record;
}

QStringList titlesOf(const BrowseAlbumGroup &group) {
    QStringList titles;
    for (const BrowseRecord &record : group.items)
        titles.append(record.title);
    return titles;
}

// Only name and key are set. The key has to equal the artist part of the record ids and the
// byArtist key, or the profile finds nothing.
const BrowseArtist kMara{u"Mara Quell"_s, u"mara quell"_s, {}, {}, {}, {}};

} // namespace

class TestBrowseAlbums : public QObject {
    Q_OBJECT

private slots:
    void inLirnOrderIsStrictAndTotal();
    void sectionsSortAlbumsIntoThreeLists();
    void albumsToStartFrom();
    void mergeAlbumKeepsTheBoardsRecord();
    void discoverExtrasByDistinctSubjects();
    void sharedInfluenceGroupOrder();
    void jsonFormAndEquality();
    void catalogListGoesStaleAfterAnHour_data();
    void catalogListGoesStaleAfterAnHour();
};

void TestBrowseAlbums::inLirnOrderIsStrictAndTotal() {
    // Years none and 0 count alike, yet a record with a year goes first; nones by id.
    BrowseCollection collection;
    // "d none" has an album without a year and "c none" has no album. Both count as having no
    // year, so their ids decide and c comes before d.
    const QList<BrowseRecord> records{
        boardRecord(u"d none"_s, u"Mara Quell"_s, std::nullopt),
        boardRecord(u"a zero"_s, u"Mara Quell"_s, 0),
        boardRecord(u"c none"_s, u"Mara Quell"_s, std::nullopt, false),
        boardRecord(u"new"_s, u"Mara Quell"_s, 2020),
        boardRecord(u"b zero"_s, u"Mara Quell"_s, 0),
        boardRecord(u"old"_s, u"Mara Quell"_s, 1990),
    };
    for (const BrowseRecord &record : records)
        collection.records.insert(record.id, record);
    // Empty album lists leave only the "In Lirn" section to fill.
    const QList<BrowseAlbumGroup> sections = collection.profileSections(kMara, BrowseAlbums{});
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections[0].id, u"In Lirn"_s);
    QCOMPARE(titlesOf(sections[0]),
             (QStringList{u"new"_s, u"old"_s, u"a zero"_s, u"b zero"_s, u"c none"_s, u"d none"_s}));
}

void TestBrowseAlbums::sectionsSortAlbumsIntoThreeLists() {
    BrowseCollection collection;
    // Has no album of its own, so that the catalog album "board lp" can fill the gap.
    BrowseRecord onBoard = boardRecord(u"Board LP"_s, u"Mara Quell"_s, 2001, false);
    collection.records.insert(onBoard.id, onBoard);
    BrowseRecord elsewhere = boardRecord(u"Other"_s, u"Someone Else"_s, 2001);
    collection.records.insert(elsewhere.id, elsewhere);
    // The evidence names the album in capitals. It still has to match "Cited LP" from the library,
    // which moves that album into the first section.
    collection.byArtist.insert(u"mara quell"_s, {evidence(u"Ann"_s, u"Mara Quell"_s, u"admiration"_s,
                                                          u"https://a.example/"_s, u"CITED LP"_s)});

    MusicItemSummary libraryCopy = album(u"10"_s, u"Saved LP"_s, u"Mara Quell"_s, 2010);
    libraryCopy.isLibraryItem = true;
    MusicItemSummary cited = album(u"11"_s, u"Cited LP"_s, u"mara quell"_s, 2011);
    cited.isLibraryItem = true;
    MusicItemSummary boardMatch = album(u"12"_s, u"board lp"_s, u"Mara Quell"_s, 2001);
    MusicItemSummary coverless = album(u"13"_s, u"Catalog LP"_s, u"Mara Quell"_s);
    // A song with the same title and artist as the coverless album. It lends its artwork and makes
    // no entry of its own.
    MusicItemSummary coverSource = item(CanvasNodeKind::song, u"14"_s, u"Catalog LP"_s, u"Mara Quell"_s);
    coverSource.artworkURLString = u"https://img.example/cat.jpg"_s;
    // Shares id 10 with the saved copy, so it is left out although its title differs.
    MusicItemSummary renamed = album(u"10"_s, u"Saved LP (Deluxe)"_s, u"Mara Quell"_s);
    MusicItemSummary foreign = album(u"15"_s, u"Foreign"_s, u"Other Band"_s);
    // The saved copy is in both lists and must be shown once, under the library. The album by
    // another band has to drop out.
    BrowseAlbums albums{
        {libraryCopy, cited, foreign}, {boardMatch, coverless, coverSource, renamed, libraryCopy}, {}};

    const QList<BrowseAlbumGroup> sections = collection.profileSections(kMara, albums);
    QCOMPARE(sections.size(), 3);
    // Newest first: 2011 comes before 2001.
    QCOMPARE(titlesOf(sections[0]), (QStringList{u"Cited LP"_s, u"Board LP"_s}));
    QCOMPARE(sections[0].items[1].album->id, u"12"_s); // the board record takes the catalog album
    QCOMPARE(sections[1].id, u"In Your Library"_s);
    QCOMPARE(titlesOf(sections[1]), QStringList{u"Saved LP"_s});
    QCOMPARE(sections[2].id, u"More by Mara Quell"_s);
    QCOMPARE(titlesOf(sections[2]), QStringList{u"Catalog LP"_s});
    QCOMPARE(sections[2].items[0].cover, u"https://img.example/cat.jpg"_s);

    // Without album lists the cited album has no source, and only the board record is left.
    QVERIFY(collection.profileSections(kMara, BrowseAlbums{}).size() == 1);
    QVERIFY(BrowseCollection{}.profileSections(kMara, BrowseAlbums{}).isEmpty());
}

void TestBrowseAlbums::albumsToStartFrom() {
    BrowseCollection collection;
    collection.albumsByArtist.insert(u"mara quell"_s, {album(u"1"_s, u"Index"_s, u"Mara Quell"_s)});
    const BrowseAlbums cached{{album(u"2"_s, u"Cached"_s, u"Mara Quell"_s)},
                              {album(u"3"_s, u"Cat"_s, u"Mara Quell"_s)},
                              QDateTime::fromSecsSinceEpoch(1000, Qt::UTC)};
    // While hasAlbumIndex is false, a cached value is returned whole and the index entry "Index"
    // is not used.
    QCOMPARE(collection.albums(u"mara quell"_s, cached), cached);
    // With nothing cached, the index supplies the saved albums. The catalog is empty and the
    // refresh time unset.
    const BrowseAlbums fresh = collection.albums(u"mara quell"_s, std::nullopt);
    QCOMPARE(fresh.saved.size(), 1);
    QVERIFY(fresh.catalog.isEmpty() && !fresh.refreshed);
    collection.hasAlbumIndex = true;
    // Once the index is marked complete, it decides the saved list: it has nothing for "nobody",
    // so the cached saved album is dropped. Catalog and refresh time still come from the cache.
    const BrowseAlbums indexed = collection.albums(u"nobody"_s, cached);
    QVERIFY(indexed.saved.isEmpty());
    QCOMPARE(indexed.catalog, cached.catalog);
    QCOMPARE(indexed.refreshed, cached.refreshed);
}

void TestBrowseAlbums::mergeAlbumKeepsTheBoardsRecord() {
    BrowseCollection collection;
    BrowseRecord record = boardRecord(u"Harbour"_s, u"Nadia Vos"_s, 2000);
    record.cover = u"https://img.example/board.jpg"_s;
    record.songs = {u"Tide"_s};
    collection.records.insert(record.id, record);
    collection.byArtist.insert(u"nadia vos"_s, {evidence(u"Ann"_s, u"Nadia Vos"_s, u"admiration"_s)});
    // "HARBOUR " by "nadia vos" gives the key "nadia vos|harbour", the same as the board's record,
    // so the two are merged. The song with that album title does not become the record's album.
    collection.mergeAlbums({song(u"s"_s, u"Harbour"_s, u"Nadia Vos"_s, u"Harbour"_s),
                            album(u"99"_s, u"HARBOUR "_s, u"nadia vos"_s, 2001)});
    QCOMPARE(collection.records.size(), 1);
    const BrowseRecord merged = collection.records.value(record.id);
    QCOMPARE(merged.title, u"Harbour"_s);
    QCOMPARE(merged.songs, QStringList{u"Tide"_s});
    QCOMPARE(merged.album->id, u"99"_s);
    QCOMPARE(merged.cover, u"https://img.example/board.jpg"_s);
    // The record had no sources before. The merge attached the artist's evidence, and that puts it
    // into a Discover section.
    QCOMPARE(merged.sources.size(), 1);
    QCOMPARE(collection.discoverSections.size(), 1); // now cited: "Connections"

    collection.shelves = {BrowseAlbumGroup{u"Shelf"_s, {}}};
    // Merging nothing must leave the Discover sections as they are, so the shelf set just before
    // does not appear.
    collection.mergeAlbums({});
    QCOMPARE(collection.discoverSections.size(), 1);
    QCOMPARE(collection.discoverSections[0].id, u"Connections"_s);
}

void TestBrowseAlbums::discoverExtrasByDistinctSubjects() {
    BrowseCollection collection;
    // Gives the record one evidence row for each subject and returns a copy, which a shelf can
    // then hold.
    const auto add = [&](const QString &title, const QStringList &subjects) {
        BrowseRecord record = boardRecord(title, u"Art"_s, std::nullopt);
        for (const QString &subject : subjects)
            record.sources.append(evidence(subject, u"Art"_s, u"admiration"_s));
        collection.records.insert(record.id, record);
        return record;
    };
    add(u"same thrice"_s, {u"Ann"_s, u"Ann"_s, u"Ann"_s});
    // Spellings that differ only in case count as two subjects here, so this record qualifies as a
    // shared influence.
    add(u"case pair"_s, {u"Oda Brin"_s, u"oda brin"_s});
    add(u"Track 10"_s, {u"A"_s, u"B"_s});
    add(u"track 9"_s, {u"A"_s, u"B"_s});
    add(u"none"_s, {});
    const BrowseRecord shelved = add(u"shelved"_s, {u"A"_s, u"B"_s, u"C"_s});
    collection.shelves = {BrowseAlbumGroup{u"Recently added"_s, {shelved}}};
    // Of six records, "none" has no evidence and "shelved" already stands on a shelf, so neither
    // appears in the extra sections. Three rows by Ann are one subject, which puts "same thrice"
    // in the section before "Shared influences".
    collection.completeDiscoverSections();
    QCOMPARE(collection.discoverSections.size(), 3);
    QCOMPARE(titlesOf(collection.discoverSections[1]), QStringList{u"same thrice"_s});
    QCOMPARE(collection.discoverSections[2].id, u"Shared influences"_s);
    // Each has two subjects, so the title decides, ignoring case and reading digits as numbers: 9
    // before 10.
    QCOMPARE(titlesOf(collection.discoverSections[2]),
             (QStringList{u"case pair"_s, u"track 9"_s, u"Track 10"_s}));
}

void TestBrowseAlbums::sharedInfluenceGroupOrder() {
    QList<QList<EvidenceDTO>> groups{
        {evidence(u"A"_s, u"beta"_s, u"admiration"_s)},
        {},
        {evidence(u"A"_s, u"Zeta"_s, u"admiration"_s), evidence(u"B"_s, u"Zeta"_s, u"admiration"_s)},
        {evidence(u"A"_s, u"alpha"_s, u"admiration"_s), evidence(u"A"_s, u"alpha"_s, u"admiration"_s)},
    };
    // Zeta and alpha both have two rows, but alpha's come from one subject, so Zeta leads with
    // two.
    sortSharedInfluenceGroups(groups);
    QCOMPARE(groups[0].first().influencedArtist, u"Zeta"_s);
    QCOMPARE(groups[1].first().influencedArtist, u"alpha"_s);
    QCOMPARE(groups[2].first().influencedArtist, u"beta"_s);
    // The empty group goes last, and the sort has to cope with a group that has no first row.
    QVERIFY(groups[3].isEmpty());
}

void TestBrowseAlbums::jsonFormAndEquality() {
    BrowseAlbums value{{album(u"1"_s, u"A"_s, u"B"_s, 1999)}, {album(u"2"_s, u"C"_s, u"B"_s)}, {}};
    // An unset refresh time is left out when writing, and a null one is accepted when reading.
    QVERIFY(!value.toJson().contains("refreshed"));
    QCOMPARE(BrowseAlbums::fromJson(value.toJson()), value);
    BrowseAlbums dated = value;
    dated.refreshed = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QVERIFY(dated != value);
    QCOMPARE(BrowseAlbums::fromJson(dated.toJson()), dated);
    QCOMPARE(BrowseAlbums::fromJson(R"({"saved":[],"catalog":[],"refreshed":null})"), BrowseAlbums{});
    // Both lists are required and must be arrays. Anything else gives no value instead of a
    // half-filled one.
    QCOMPARE(BrowseAlbums::fromJson(R"({"saved":[]})"), std::nullopt);
    QCOMPARE(BrowseAlbums::fromJson(R"({"saved":[],"catalog":{}})"), std::nullopt);
}

void TestBrowseAlbums::catalogListGoesStaleAfterAnHour_data() {
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("stale");
    // The casts matter: QTest checks that the type of a value is exactly that of its column.
    QTest::newRow("never fetched") << false << qint64(0) << true;
    // The limit itself is still fresh: 3,600,000 ms passes and 3,600,001 ms does not.
    QTest::newRow("exactly an hour ago") << true << qint64(3'600'000) << false;
    QTest::newRow("a millisecond more") << true << qint64(3'600'001) << true;
    QTest::newRow("a day in the future") << true << qint64(-86'400'000) << false;
}

void TestBrowseAlbums::catalogListGoesStaleAfterAnHour() {
    QFETCH(bool, fetched);
    QFETCH(qint64, ageMs);
    QFETCH(bool, stale);
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    BrowseAlbums albums;
    // The refresh time is now minus the age, so a negative age lies in the future. A list that was
    // not fetched keeps a null time.
    if (fetched)
        albums.refreshed = now.addMSecs(-ageMs);
    QCOMPARE(albums.isStale(now), stale);
}

// These tests use no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestBrowseAlbums)
#include "tst_browsealbums.moc"
