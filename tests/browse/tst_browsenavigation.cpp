/*
 * Checks how BrowseNavigation moves through a small collection built in memory, covering section
 * names, album and artist pages, going back and text filtering. One fixture supplies the boards,
 * evidence and library index, and the tests pass the resulting collection into the navigation
 * calls. The history test is a single long sequence in which each step relies on the state left by
 * the one before, so its calls can't be reordered. The filter test sets the filter and query
 * fields directly and compares the groups as flat strings.
 */
#include "BrowseFixtures.h"
#include "browse/BrowseNavigation.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;
using namespace Qt::StringLiterals;

namespace {

BrowseCollection fixture() {
    // A fixed time keeps the built collection independent of the clock.
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    DiscoveryLibrary library;
    library.albums = {album(u"1"_s, u"Saved LP"_s, u"Mara Quell"_s, 2001)};
    library.hasAlbumIndex = true;
    // Track 10 is placed before Track 9 on purpose: the tests expect 9 first, which neither card
    // order nor plain text order would give.
    const QList<BoardSnapshot> boards{
        board(u"B"_s,
              {musicCard(u"album"_s, u"Harbour"_s, u"Nadia Vos"_s),
               musicCard(u"album"_s, u"Track 10"_s, u"Ora"_s), musicCard(u"album"_s, u"Track 9"_s, u"Ora"_s),
               musicCard(u"artist"_s, u"Lia"_s, QString()), musicCard(u"artist"_s, u"Ike"_s, QString())})};
    const QList<EvidenceDTO> rows{
        evidence(u"Lia"_s, u"Ora"_s, u"admiration"_s, u"https://a.example/"_s, u"Track 10"_s),
        evidence(u"Ike"_s, u"Ora"_s, u"admiration"_s)};
    return BrowseCollection::build(boards, rows, library, now);
}

// Keeps group and record order, so one comparison checks membership, grouping and sorting
// together. A group without items leaves no trace in the result.
QStringList titlesOf(const QList<BrowseAlbumGroup> &groups) {
    QStringList titles;
    for (const BrowseAlbumGroup &group : groups)
        for (const BrowseRecord &record : group.items)
            titles.append(group.id + u": "_s + record.title);
    return titles;
}

} // namespace

class TestBrowseNavigation : public QObject {
    Q_OBJECT

private slots:
    void sections();
    void backHistoryAndEscape();
    void searchFilters();
};

void TestBrowseNavigation::sections() {
    QCOMPARE(rawValue(BrowseSection::albums), u"On your boards"_s);
    QCOMPARE(browseSectionFromRaw(u"Shared influences"_s), BrowseSection::shared);
    // Lookup takes the display text, so the enumerator's own spelling finds nothing.
    QCOMPARE(browseSectionFromRaw(u"discover"_s), std::nullopt);
}

void TestBrowseNavigation::backHistoryAndEscape() {
    // Not const, because openArtist adds an artist the collection lacks.
    BrowseCollection collection = fixture();
    BrowseNavigation navigation;
    navigation.show(BrowseSection::albums, std::nullopt, false, collection, true);
    navigation.query = u"har"_s;
    const BrowseRecord harbour = collection.records.value(u"nadia vos|harbour"_s);
    navigation.openAlbum(harbour);

    // From the album page to an artist the collection does not know yet.
    navigation.openArtist(u"Néw Árt"_s, harbour, collection, true);
    // The key is folded: case and accents are dropped, so "Néw Árt" becomes "new art".
    QCOMPARE(navigation.artist, u"new art"_s);
    QVERIFY(collection.artists.contains(u"new art"_s));
    // Only openArtist has pushed an entry; show and openAlbum added none.
    QCOMPARE(navigation.history.size(), 1);
    QVERIFY(!navigation.selected && navigation.query.isEmpty());
    navigation.openArtist(u"Mara Quell"_s, std::nullopt, collection, true);
    QCOMPARE(navigation.profileAlbums.saved.size(), 1);             // from the library index
    navigation.openArtist(u"?!"_s, std::nullopt, collection, true); // no key: nothing
    QCOMPARE(navigation.history.size(), 2);

    // Each escape undoes one layer: back to the first artist, back to the albums section with its
    // query and open album, then the album closes, the query clears, and the section returns to
    // discover.
    navigation.escape(collection, true);
    QCOMPARE(navigation.artist, u"new art"_s);
    // The profile follows the restored artist, so Mara Quell's saved album must not linger.
    QVERIFY(navigation.profileAlbums.saved.isEmpty());
    navigation.escape(collection, true);
    QCOMPARE(navigation.filter, BrowseSection::albums);
    QCOMPARE(navigation.artist, std::nullopt);
    QCOMPARE(navigation.query, u"har"_s);
    QCOMPARE(navigation.selected->id, harbour.id); // the album page that was open
    navigation.escape(collection, true);
    QVERIFY(!navigation.selected);
    navigation.escape(collection, true);
    QVERIFY(navigation.query.isEmpty());
    QCOMPARE(navigation.filter, BrowseSection::albums);
    navigation.escape(collection, true);
    QCOMPARE(navigation.filter, BrowseSection::discover);
    navigation.goBack(collection, true); // empty history: nothing
    QCOMPARE(navigation.filter, BrowseSection::discover);
}

void TestBrowseNavigation::searchFilters() {
    const BrowseCollection collection = fixture();
    BrowseNavigation navigation;
    navigation.show(BrowseSection::albums, std::nullopt, false, collection, true);
    QCOMPARE(titlesOf(navigation.filteredGroups(collection, {})),
             (QStringList{u"On your boards: Harbour"_s, u"On your boards: Track 9"_s,
                          u"On your boards: Track 10"_s}));
    navigation.filter = BrowseSection::shared;
    QCOMPARE(titlesOf(navigation.filteredGroups(collection, {})),
             (QStringList{u"Shared influences: Track 9"_s, u"Shared influences: Track 10"_s}));
    navigation.filter = BrowseSection::discover;
    navigation.query = u"ike"_s; // only a cited subject artist matches
    QCOMPARE(titlesOf(navigation.filteredGroups(collection, {})).size(), 2);
    navigation.query = u"saved"_s;
    // Saved LP exists only in the library, so it is found under discover but was absent from the
    // board section above.
    QCOMPARE(titlesOf(navigation.filteredGroups(collection, {})), QStringList{u"Albums: Saved LP"_s});
    navigation.query = u"nothing at all"_s;
    QVERIFY(navigation.filteredGroups(collection, {}).isEmpty());
    navigation.query = u"l"_s;
    // Mara Quell has no card on the board, so library artists count here too; Nadia Vos, Ora and
    // Ike contain no "l".
    QCOMPARE(navigation.sidebarArtists(collection).size(), 2); // Lia, Mara Quell
}

QTEST_GUILESS_MAIN(TestBrowseNavigation)
#include "tst_browsenavigation.moc"
