/*
 * Checks how BrowseCollection::build combines board cards, evidence rows and the music library
 * into records, artists, related artists and shelves. Records are found under a normalized
 * "artist|title" key and artists under a normalized name, and many cases here turn on which
 * spellings meet under one key. Inputs come from the fixture helpers and the current time is
 * passed in, so results do not depend on the clock. Two tests look at shortcuts, the source link
 * parser and the board card cache, which must give the same result as doing the whole work afresh.
 */
#include "BrowseFixtures.h"
#include "browse/BoardCardsCache.h"
#include "browse/BrowseSourceLinks.h"
#include "core/LinkRules.h"

#include <QTest>

using namespace lirn;
using namespace lirn::test;
using namespace Qt::StringLiterals;

namespace {

const QString kHttps = QStringLiteral("https://press.example/a");
// Fixed, because the shelves depend on how many days ago something was played.
const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// Keeps the order of the group, so comparing the result also checks the sorting.
QStringList titlesOf(const BrowseAlbumGroup &group) {
    QStringList titles;
    for (const BrowseRecord &record : group.items)
        titles.append(record.title);
    return titles;
}

} // namespace

class TestBrowseCollection : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void libraryRecordKeys();
    void emptyInputsGiveAnEmptyCollection();
    void boardCardsMakeRecordsAndArtists();
    void unusableCardsAndBoardsContributeNothing();
    void evidenceBecomesSourcesAndCitedLibraryAlbums();
    void relatedArtistsByRelationPass();
    void relatedReasonsSayEachRowsWordingAndSpelling();
    void sourceLinksAreTheWholeParse_data();
    void sourceLinksAreTheWholeParse();
    void shelvesFromTheLibrary();
    void fromYourLibraryWhenFewShelves();
    void artistsSortedByName();
    void rebuildsReadOnlyTheBoardsThatChanged();
};

// The two halves of a key are normalized differently. In the artist, accents are dropped and
// punctuation becomes a space, with runs of spaces collapsed: "AB/CD" gives "ab cd". The title is
// only trimmed and lowercased, so "Blue Hour!" keeps its mark.
void TestBrowseCollection::keys_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("key");
    QTest::newRow("spaces and accents")
        << QStringLiteral(" Harbour Lights, Vol. 2 ") << QStringLiteral("Élodie  Marsh & the Tides")
        << QStringLiteral("elodie marsh the tides|harbour lights, vol. 2");
    QTest::newRow("punctuation kept")
        << QStringLiteral("Blue Hour!") << QStringLiteral("AB/CD") << QStringLiteral("ab cd|blue hour!");
    QTest::newRow("case and trailing space")
        << QStringLiteral("BLUE HOUR ") << QStringLiteral("Mór Rós") << QStringLiteral("mor ros|blue hour");
    // An artist made only of punctuation leaves an empty artist part. recordKey still returns a
    // key, so whoever must not accept such an artist has to check for it.
    QTest::newRow("punctuation artist")
        << QStringLiteral("X") << QStringLiteral("!!") << QStringLiteral("|x");
}

void TestBrowseCollection::keys() {
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, key);
    QCOMPARE(BrowseCollection::recordKey(title, artist), key);
}

void TestBrowseCollection::libraryRecordKeys() {
    QCOMPARE(BrowseCollection::libraryRecordKey(song(u"1"_s, u"Song"_s, u"Ann"_s, std::nullopt)),
             std::nullopt);
    // A song is filed under its album's title, not its own. Without an album title it has no key,
    // as the check above shows.
    QCOMPARE(BrowseCollection::libraryRecordKey(song(u"1"_s, u"Song"_s, u"Ann"_s, u"LP"_s)), u"ann|lp"_s);
    QCOMPARE(BrowseCollection::libraryRecordKey(item(CanvasNodeKind::playlist, u"p"_s, u"Mix"_s, u"Ann"_s)),
             std::nullopt);
    // The artist is tested for emptiness before normalizing: "?!" passes and gives an empty artist
    // part, while an empty string gives no key.
    QCOMPARE(BrowseCollection::libraryRecordKey(album(u"2"_s, u"LP"_s, u"?!"_s)), u"|lp"_s);
    QCOMPARE(BrowseCollection::libraryRecordKey(album(u"2"_s, u"LP"_s, QString())), std::nullopt);
}

void TestBrowseCollection::emptyInputsGiveAnEmptyCollection() {
    // With nothing to show, no section may appear as an empty group.
    const BrowseCollection collection = BrowseCollection::build({}, {}, DiscoveryLibrary{}, kNow);
    QVERIFY(collection.artists.isEmpty() && collection.records.isEmpty() && collection.related.isEmpty());
    QVERIFY(collection.sortedArtists.isEmpty() && collection.shelves.isEmpty());
    QVERIFY(collection.discoverSections.isEmpty() && collection.byArtist.isEmpty());
    QVERIFY(!collection.hasAlbumIndex);
}

void TestBrowseCollection::boardCardsMakeRecordsAndArtists() {
    // Only this card among the Harbour albums carries artwork, an id and a year, so the expected
    // cover, album id and year can be traced to it.
    const QJsonObject albumArt{{u"artworkUrl"_s, u"https://img.example/lp.jpg"_s},
                               {u"musicKitId"_s, u"500"_s},
                               {u"releaseYear"_s, 2019}};
    // The cards overlap on purpose. "Tide" comes twice with different ids, 11 and 12, and id 11
    // comes twice with different titles, "Tide" and "Swell". The two boards share the name
    // "Night", and "Harbour" is spelled with a trailing space, in lower case and plainly.
    const QList<BoardSnapshot> boards{
        board(u"Night"_s, {musicCard(u"song"_s, u"Tide"_s, u"Nadia Vos"_s,
                                     {{u"albumTitle"_s, u"Harbour "_s},
                                      {u"musicKitId"_s, u"11"_s},
                                      {u"artworkUrl"_s, u"https://img.example/song.jpg"_s},
                                      {u"durationSeconds"_s, 201.5}}),
                           musicCard(u"album"_s, u"harbour"_s, u"NADIA VOS"_s, albumArt),
                           musicCard(u"song"_s, u"Tide"_s, u"Nadia Vos"_s,
                                     {{u"albumTitle"_s, u"Harbour"_s}, {u"musicKitId"_s, u"12"_s}}),
                           musicCard(u"song"_s, u"Swell"_s, u"Nadia Vos"_s,
                                     {{u"albumTitle"_s, u"Harbour"_s}, {u"musicKitId"_s, u"11"_s}}),
                           musicCard(u"song"_s, u"Loose"_s, u"Ora"_s, {{u"musicKitId"_s, u"77"_s}}),
                           musicCard(u"song"_s, u"Odd"_s, u"Ora"_s,
                                     {{u"albumTitle"_s, u"Rare"_s}, {u"musicKitId"_s, u"x9"_s}}),
                           musicCard(u"artist"_s, u"Ora"_s, QString(),
                                     {{u"musicKitId"_s, u"ab1"_s},
                                      {u"artworkUrl"_s, u"https://img.example/ora.jpg"_s}})}),
        board(u"Night"_s, {musicCard(u"album"_s, u"Harbour"_s, u"Nadia Vos"_s)}),
    };
    const BrowseCollection collection = BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow);

    // "Harbour" and "Rare" make the two records. "Loose" names no album and the artist card is no
    // album, so neither adds one.
    QCOMPARE(collection.records.size(), 2);
    const BrowseRecord record = collection.records.value(u"nadia vos|harbour"_s);
    QCOMPARE(record.title, u"Harbour "_s); // as on the first card
    QCOMPARE(record.artist, u"Nadia Vos"_s);
    // Boards are kept by name, so two boards called "Night" count once.
    QCOMPARE(record.boards, QSet<QString>{u"Night"_s});
    // Songs are told apart by title: the second "Tide" is dropped and "Swell" stays.
    QCOMPARE(record.songs, (QStringList{u"Tide"_s, u"Swell"_s}));
    QCOMPARE(record.cover, u"https://img.example/lp.jpg"_s); // the album card's artwork wins
    QVERIFY(record.album.has_value());
    QCOMPARE(record.album->id, u"500"_s);
    QCOMPARE(record.album->releaseYear, 2019);
    // Tracks are told apart by id instead. "Swell" repeats id 11 and is dropped, while the second
    // "Tide" stays because its id is 12. So two songs and two tracks remain, but not the same two
    // cards.
    QCOMPARE(record.boardTracks.size(), 2);
    QCOMPARE(record.boardTracks[0].id, u"11"_s);
    // The number is the track's place among the kept ones, starting at 1, since the cards give
    // none.
    QCOMPARE(record.boardTracks[0].trackNumber, 1);
    QCOMPARE(record.boardTracks[0].durationSeconds, 201.5);
    QCOMPARE(record.boardTracks[1].id, u"12"_s);
    QCOMPARE(record.boardTracks[1].trackNumber, 2);

    const BrowseRecord rare = collection.records.value(u"ora|rare"_s);
    QCOMPARE(rare.boardTracks.size(), 1); // a track needs only an identifier

    const BrowseArtist nadia = collection.artists.value(u"nadia vos"_s);
    QCOMPARE(nadia.name, u"Nadia Vos"_s);
    // The album id comes from the album card and the song id from the first song card, so 12 does
    // not replace 11.
    QCOMPARE(nadia.albumID, u"500"_s);
    QCOMPARE(nadia.songID, u"11"_s);
    const BrowseArtist ora = collection.artists.value(u"ora"_s);
    // A later card by the same artist has the id "x9", and the first one, 77, stays.
    QCOMPARE(ora.songID, u"77"_s); // the song without album still names its artist
    QCOMPARE(ora.catalogID, u"ab1"_s);
    QCOMPARE(ora.portrait, u"https://img.example/ora.jpg"_s);
}

void TestBrowseCollection::unusableCardsAndBoardsContributeNothing() {
    QJsonObject placeholder = musicCard(u"album"_s, u"Ghost"_s, u"Ann"_s);
    // QJsonObject::value returns a copy, so the changed data has to be inserted back into the
    // card.
    QJsonObject data = placeholder.value(u"data"_s).toObject();
    data.insert(u"isPlaceholder"_s, true);
    placeholder.insert(u"data"_s, data);
    QJsonObject note = musicCard(u"album"_s, u"Note"_s, u"Ann"_s);
    note.insert(u"type"_s, u"note"_s);
    // Each card on board "A" fails for one reason: it is a placeholder, its node type is not
    // music, its artist normalizes to nothing, its kind is written "Album" with a capital, or its
    // title is empty.
    const QList<BoardSnapshot> boards{
        board(u"A"_s,
              {placeholder, note, musicCard(u"album"_s, u"Punct"_s, u"?!"_s),
               musicCard(u"Album"_s, u"Case"_s, u"Ann"_s), musicCard(u"album"_s, QString(), u"Ann"_s)}),
        BoardSnapshot{QUuid::createUuid(), u"Broken"_s, u"{not json"_s},
        BoardSnapshot{
            QUuid::createUuid(), u"Mixed"_s,
            u"{\"nodes\":[1,{\"type\":\"music\",\"data\":{\"kind\":\"album\",\"title\":\"T\",\"subtitle\":\"Bo\"}}]}"_s},
    };
    const BrowseCollection collection = BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow);
    // In "Mixed" the second node is a well-formed album card. It is dropped all the same, because
    // a node that is not an object spoils the whole board.
    QVERIFY(collection.records.isEmpty());
    QVERIFY(collection.artists.isEmpty());
}

void TestBrowseCollection::evidenceBecomesSourcesAndCitedLibraryAlbums() {
    DiscoveryLibrary library;
    // Two library albums by one artist that differ in who cites them: a known subject names the
    // first, an unknown one the second.
    library.albums = {album(u"1"_s, u"Named LP"_s, u"Quiet Engines"_s),
                      album(u"2"_s, u"Unnamed"_s, u"Quiet Engines"_s)};
    // The artist card is what makes Nadia Vos a known subject, so her rows can be kept.
    const QList<BoardSnapshot> boards{
        board(u"B"_s, {musicCard(u"album"_s, u"Blue Hour"_s, u"Quiet Engines"_s),
                       musicCard(u"artist"_s, u"Nadia Vos"_s, QString())})};
    // Three of the five rows survive. The third has a plain http source, and the last is by a
    // subject that is on no board and not in the library.
    const QList<EvidenceDTO> rows{
        evidence(u"Nadia Vos"_s, u"Quiet Engines"_s, u"admiration"_s, kHttps, u"other"_s),
        evidence(u"Nadia Vos"_s, u"Quiet Engines"_s, u"technique_model"_s, kHttps, u"BLUE HOUR"_s),
        evidence(u"Nadia Vos"_s, u"Quiet Engines"_s, u"admiration"_s, u"http://press.example/x"_s,
                 u"Blue Hour"_s),
        evidence(u"Nadia Vos"_s, u"Quiet Engines"_s, u"admiration"_s, kHttps, u"named lp"_s),
        evidence(u"Stranger"_s, u"Quiet Engines"_s, u"admiration"_s, kHttps, u"Unnamed"_s),
    };
    const BrowseCollection collection = BrowseCollection::build(boards, rows, library, kNow);

    // Only rows by known subjects with a public source are kept.
    QCOMPARE(collection.byArtist.value(u"quiet engines"_s).size(), 3);
    const BrowseRecord blue = collection.records.value(u"quiet engines|blue hour"_s);
    // A record receives all kept rows about its artist, not only those that name the album.
    QCOMPARE(blue.sources.size(), 3);
    QCOMPARE(blue.sources[0].artistWork, u"BLUE HOUR"_s); // the citing row comes first
    // Behind the citing row the others follow in their given order, so the first input row comes
    // second.
    QCOMPARE(blue.sources[1].artistWork, u"other"_s);
    // The library album a kept row names becomes a record; the other does not.
    QVERIFY(collection.records.contains(u"quiet engines|named lp"_s));
    QVERIFY(!collection.records.contains(u"quiet engines|unnamed"_s));
    // The record takes the library's own album, so its id is available.
    QCOMPARE(collection.records.value(u"quiet engines|named lp"_s).album->id, u"1"_s);
    // The unknown subject still relates the artists.
    QVERIFY(collection.related.contains(u"stranger"_s));

    // Titles beyond ASCII are matched ignoring case all the same.
    const QList<BoardSnapshot> accented{
        board(u"C"_s, {musicCard(u"album"_s, u"Café Noir"_s, u"Quiet Engines"_s),
                       musicCard(u"artist"_s, u"Nadia Vos"_s, QString())})};
    // Comparing these titles needs Unicode case rules: folding only ASCII letters would leave "É"
    // and "é" different and the citing row in second place.
    const QList<EvidenceDTO> accentedRows{
        evidence(u"Nadia Vos"_s, u"Quiet Engines"_s, u"admiration"_s, kHttps, u"other"_s),
        evidence(u"Nadia Vos"_s, u"Quiet Engines"_s, u"admiration"_s, kHttps, u"CAFÉ NOIR"_s),
    };
    // The accent stays in the title half of the key, whereas in an artist's name it would be
    // dropped.
    const BrowseRecord cafe = BrowseCollection::build(accented, accentedRows, DiscoveryLibrary{}, kNow)
                                  .records.value(u"quiet engines|café noir"_s);
    QCOMPARE(cafe.sources.size(), 2);
    QCOMPARE(cafe.sources[0].artistWork, u"CAFÉ NOIR"_s);
}

void TestBrowseCollection::relatedArtistsByRelationPass() {
    // Each row here reads as "the first name was shaped by the second". The rows are mixed so that
    // neither their order nor their number explains the result: Lia's weaker relation comes before
    // her stronger one, two of Ike's sources are refused, one relation is unknown, and "Chloé" and
    // "CHLOE" share the key "chloe".
    const QList<EvidenceDTO> rows{
        evidence(u"Nadia Vos"_s, u"Lia"_s, u"admiration"_s),
        evidence(u"Nadia Vos"_s, u"The Quiet Engines"_s, u"technique_model"_s),
        evidence(u"Nadia Vos"_s, u"The Quiet Engines"_s, u"admiration"_s),
        evidence(u"Nadia Vos"_s, u"Lia"_s, u"formative_listening"_s),
        evidence(u"Nadia Vos"_s, u"Ike"_s, u"favorite_only"_s, u"https://user@press.example/a"_s),
        evidence(u"Nadia Vos"_s, u"Ike"_s, u"favorite_only"_s, u"https://localhost/a"_s),
        evidence(u"Chloé"_s, u"CHLOE"_s, u"explicit_influence"_s),
        evidence(u"Nadia Vos"_s, u"Ike"_s, u"unknown"_s),
        evidence(u"Oda"_s, u"Ike"_s, u"favorite_only"_s),
    };
    // Called on an empty collection, since this step takes its names from the rows alone.
    BrowseCollection collection;
    collection.relatedArtists(rows);

    const QList<BrowseRelatedArtist> nadia = collection.related.value(u"nadia vos"_s);
    QCOMPARE(nadia.size(), 2);
    // Relations are taken kind by kind, and the first that joins two artists wins. The technique
    // model therefore comes before early listening although Lia's row is first, and the later
    // admiration rows add no second entry.
    QCOMPARE(nadia[0].person.name, u"The Quiet Engines"_s);
    QCOMPARE(nadia[0].reason, u"A model for Nadia Vos"_s);
    QCOMPARE(nadia[1].person.name, u"Lia"_s);
    QCOMPARE(nadia[1].reason, u"Early listening for Nadia Vos"_s);
    QCOMPARE(nadia[0].source, QUrl(u"https://press.example/review"_s));
    // Each relation is entered on both artists' pages, with wording that fits the side it is read
    // from.
    const QList<BrowseRelatedArtist> engines = collection.related.value(u"the quiet engines"_s);
    QCOMPARE(engines.size(), 1);
    QCOMPARE(engines[0].reason, u"Learned from The Quiet Engines"_s);
    // Only Oda's row counts for Ike. The source with a user name, the one on a host without a dot
    // and the row with an unknown relation leave no trace.
    QCOMPARE(collection.related.value(u"ike"_s).size(), 1);
    QCOMPARE(collection.related.value(u"ike"_s)[0].reason, u"Named Ike a favorite"_s);
    QCOMPARE(collection.related.value(u"oda"_s)[0].reason, u"A favorite of Oda"_s);
    // Both names lead to the same key, and an artist is not related to itself.
    QVERIFY(!collection.related.contains(u"chloe"_s));
}

void TestBrowseCollection::relatedReasonsSayEachRowsWordingAndSpelling() {
    // One name on both sides of a relation, and a name written two ways under one key: each
    // entry says its own row's wording and spelling.
    const QList<EvidenceDTO> rows{
        evidence(u"Mara"_s, u"Ike"_s, u"explicit_influence"_s),
        evidence(u"Ike"_s, u"Oda"_s, u"explicit_influence"_s),
        evidence(u"MARA"_s, u"Oda"_s, u"admiration"_s),
    };
    BrowseCollection collection;
    collection.relatedArtists(rows);

    // Puts name and reason in one string, so a single comparison checks the order, the spelling
    // and the wording of a page.
    const auto reasons = [&](const QString &page) {
        QStringList said;
        for (const BrowseRelatedArtist &related : collection.related.value(page))
            said.append(related.person.name + u": "_s + related.reason);
        return said;
    };
    // Both rows land on the page "mara", yet the second says "MARA" as its own row does. A name
    // remembered per key would give "Mara" in both.
    QCOMPARE(reasons(u"mara"_s), QStringList({u"Ike: Inspired Mara"_s, u"Oda: Admired by MARA"_s}));
    QCOMPARE(reasons(u"ike"_s), QStringList({u"Mara: Inspired by Ike"_s, u"Oda: Inspired Ike"_s}));
    // Here the spelling shows in the entry's name rather than in its reason.
    QCOMPARE(reasons(u"oda"_s), QStringList({u"Ike: Inspired by Oda"_s, u"MARA: Admires Oda"_s}));
}

void TestBrowseCollection::sourceLinksAreTheWholeParse_data() {
    // There is no column for the expected result: the test asks publicSourceLink for it. A new row
    // therefore needs only a text, whether the link is accepted or refused.
    QTest::addColumn<QString>("text");
    QTest::newRow("path") << u"https://press.example/review/2"_s;
    QTest::newRow("root") << u"https://press.example/"_s;
    QTest::newRow("no path") << u"https://press.example"_s;
    QTest::newRow("host in capitals") << u"https://Press.Example/Review"_s;
    QTest::newRow("sub-delimiters") << u"https://press.example/a;b=c/d,e@f:g!'()*+$&~"_s;
    QTest::newRow("dot segments") << u"https://press.example/a/../b/./c"_s;
    QTest::newRow("escapes") << u"https://press.example/a%2Fb%41"_s;
    QTest::newRow("bad escape") << u"https://press.example/a%zz"_s;
    QTest::newRow("query") << u"https://press.example/a?utm_source=x"_s;
    QTest::newRow("fragment") << u"https://press.example/a#part"_s;
    QTest::newRow("space in path") << u"https://press.example/a b"_s;
    QTest::newRow("space after host") << u"https://press.example /a"_s;
    QTest::newRow("trailing space") << u"https://press.example/a "_s;
    QTest::newRow("user") << u"https://user@press.example/a"_s;
    QTest::newRow("empty user") << u"https://@press.example/a"_s;
    QTest::newRow("port") << u"https://press.example:8443/a"_s;
    QTest::newRow("host without a dot") << u"https://localhost/a"_s;
    QTest::newRow("empty host") << u"https:///a"_s;
    QTest::newRow("empty label") << u"https://press..example/a"_s;
    QTest::newRow("address") << u"https://127.0.0.1/a"_s;
    QTest::newRow("international host") << u"https://prèss.example/a"_s;
    QTest::newRow("punycode host") << u"https://xn--prss-bpa.example/a"_s;
    QTest::newRow("bad punycode") << u"https://xn--.example/a"_s;
    QTest::newRow("unicode path") << u"https://press.example/caf\u00e9"_s;
    QTest::newRow("http") << u"http://press.example/a"_s;
    QTest::newRow("scheme in capitals") << u"HTTPS://press.example/a"_s;
}

void TestBrowseCollection::sourceLinksAreTheWholeParse() {
    QFETCH(QString, text);
    // A new object for each row, so no host is known from an earlier one.
    BrowseSourceLinks links;
    // Once with the host not yet seen, once with it known from another link.
    const std::optional<QUrl> expected = publicSourceLink(text);
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<QUrl> link = links.link(text);
        QCOMPARE(link.has_value(), expected.has_value());
        if (link) {
            QCOMPARE(*link, *expected);
            // Compares the encoded text and the path as well as the QUrl, so a link put together
            // from a known host must match a full parse in its parts too.
            QCOMPARE(link->toString(QUrl::FullyEncoded), expected->toString(QUrl::FullyEncoded));
            QCOMPARE(link->path(), expected->path());
        }
        const qsizetype hostEnd = text.indexOf(u'/', 8);
        links.link((hostEnd < 0 ? text : text.first(hostEnd)) + u"/other"_s);
    }
}

void TestBrowseCollection::shelvesFromTheLibrary() {
    DiscoveryLibrary library;
    // More albums than the shelf holds: 40 go in and 12 are shown.
    for (int i = 0; i < 40; ++i)
        library.added.append(album(QString::number(100 + i), u"Added %1"_s.arg(i), u"Ann"_s));
    MusicItemSummary rotating = song(u"s1"_s, u"One"_s, u"Bea"_s, u"Rotating"_s);
    rotating.libraryPlays = 5;
    rotating.lastPlayed = kNow.addDays(-10);
    // Played only once. It reaches the rotation shelf through library.played below, where the same
    // song is listed.
    MusicItemSummary once = song(u"s2"_s, u"Two"_s, u"Bea"_s, u"Once"_s);
    once.libraryPlays = 1;
    once.lastPlayed = kNow.addDays(-10);
    MusicItemSummary old = song(u"s3"_s, u"Three"_s, u"Bea"_s, u"Old"_s);
    old.libraryPlays = 5;
    old.lastPlayed = kNow.addDays(-120);
    // Has many plays but no date, so it can be called neither recent nor long unplayed and lands
    // on no shelf.
    MusicItemSummary undated = song(u"s4"_s, u"Four"_s, u"Bea"_s, u"Undated"_s);
    undated.libraryPlays = 9;
    // Belongs to "Added 0", which is among the newly added. Despite 50 plays it must not be shown
    // a second time under "In rotation".
    MusicItemSummary addedAndPlayed = song(u"s5"_s, u"Five"_s, u"Ann"_s, u"Added 0"_s);
    addedAndPlayed.libraryPlays = 50;
    addedAndPlayed.lastPlayed = kNow.addDays(-1);
    library.songs = {rotating, once, old, undated, addedAndPlayed};
    library.albums = {album(u"r"_s, u"Rotating"_s, u"Bea"_s), album(u"o"_s, u"Once"_s, u"Bea"_s),
                      album(u"d"_s, u"Old"_s, u"Bea"_s), album(u"u"_s, u"Undated"_s, u"Bea"_s)};
    library.played = {song(u"s2"_s, u"Two"_s, u"Bea"_s, u"Once"_s)};

    const BrowseCollection collection = BrowseCollection::build({}, {}, library, kNow);
    QCOMPARE(collection.shelves.size(), 3);
    QCOMPARE(collection.shelves[0].id, u"Recently added"_s);
    QCOMPARE(collection.shelves[0].items.size(), 12);
    QCOMPARE(collection.shelves[1].id, u"In rotation"_s);
    // Ten days since the last play counts as rotation, and 120 days puts "Old" on the next shelf.
    QCOMPARE(titlesOf(collection.shelves[1]), (QStringList{u"Rotating"_s, u"Once"_s}));
    QCOMPARE(collection.shelves[2].id, u"Rediscover"_s);
    QCOMPARE(titlesOf(collection.shelves[2]), QStringList{u"Old"_s});
    // The shelf was worked out from a song, but the item carries the library album with the same
    // key.
    QCOMPARE(collection.shelves[1].items[0].album->id, u"r"_s);
    // Nothing is cited here, so Discover gets no sections beyond the shelves.
    QCOMPARE(collection.discoverSections, collection.shelves);
}

void TestBrowseCollection::fromYourLibraryWhenFewShelves() {
    DiscoveryLibrary library;
    MusicItemSummary covered = album(u"c"_s, u"Covered"_s, u"Ann"_s);
    covered.artworkURLString = u"https://img.example/c.jpg"_s;
    // "Fav" is last in the library and has no artwork, so its first place on the shelf can only
    // come from the favorite song.
    library.albums = {album(u"p"_s, u"Plain"_s, u"Ann"_s), covered, album(u"f"_s, u"Fav"_s, u"Ann"_s)};
    library.added = {album(u"p"_s, u"Plain"_s, u"Ann"_s)};
    library.favorites = {song(u"x"_s, u"Song"_s, u"Ann"_s, u"Fav"_s)};
    const BrowseCollection collection = BrowseCollection::build({}, {}, library, kNow);
    QCOMPARE(collection.shelves.size(), 2);
    QCOMPARE(collection.shelves[1].id, u"From your library"_s);
    // "Plain" is missing because it already stands under "Recently added".
    QCOMPARE(titlesOf(collection.shelves[1]), (QStringList{u"Fav"_s, u"Covered"_s}));

    // Without library albums, songs with an album make the shelf albums.
    DiscoveryLibrary songsOnly;
    // Two songs of one album make one entry, and the song without an album makes none.
    songsOnly.songs = {song(u"1"_s, u"A"_s, u"Ann"_s, u"LP"_s), song(u"2"_s, u"B"_s, u"Ann"_s, u"LP"_s),
                       song(u"3"_s, u"C"_s, u"Ann"_s, std::nullopt)};
    const BrowseCollection fromSongs = BrowseCollection::build({}, {}, songsOnly, kNow);
    QCOMPARE(fromSongs.shelves.size(), 1);
    QCOMPARE(titlesOf(fromSongs.shelves[0]), QStringList{u"LP"_s});
}

void TestBrowseCollection::artistsSortedByName() {
    DiscoveryLibrary library;
    // All five share one catalog id, so artists must be told apart by name. "!!!" normalizes to an
    // empty key and is left out.
    for (const QString &name : {u"track 10"_s, u"Zed"_s, u"alpha"_s, u"Track 9"_s, u"!!!"_s})
        library.artists.append(item(CanvasNodeKind::artist, u"123"_s, name, QString()));
    BrowseCollection collection = BrowseCollection::build({}, {}, library, kNow);
    QStringList names;
    for (const BrowseArtist &artist : collection.sortedArtists)
        names.append(artist.name);
    // Case is ignored and digits compare as numbers: 9 comes before 10.
    QCOMPARE(names, (QStringList{u"alpha"_s, u"Track 9"_s, u"track 10"_s, u"Zed"_s}));
    QCOMPARE(collection.artists.value(u"zed"_s).catalogID, u"123"_s);

    collection.addArtist(BrowseArtist{u"b"_s, u"b"_s, {}, {}, {}, {}});
    // The key "zed" is taken, so this adds nothing. Only "b" was added, at its sorted place after
    // "alpha", which makes 4 + 1 = 5.
    collection.addArtist(BrowseArtist{u"Other"_s, u"zed"_s, {}, {}, {}, {}});
    QCOMPARE(collection.sortedArtists[1].name, u"b"_s);
    QCOMPARE(collection.sortedArtists.size(), 5);
}

void TestBrowseCollection::rebuildsReadOnlyTheBoardsThatChanged() {
    QList<BoardSnapshot> boards{board(u"Night"_s, {musicCard(u"album"_s, u"Harbour"_s, u"Nadia Vos"_s)}),
                                board(u"Day"_s, {musicCard(u"album"_s, u"Swell"_s, u"Ora"_s)}),
                                board(u"Dusk"_s, {musicCard(u"artist"_s, u"Ora"_s, QString())})};
    // Carried from build to build. documentsRead is a running total, so the counts below are
    // compared with the previous one.
    BoardCardsCache cards;
    BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow, cards);
    QCOMPARE(cards.documentsRead(), 3);

    // Nothing changed, though one document was read back from the store as a text of its own:
    // nothing is read again.
    boards[0].documentJSON = QString(boards[0].documentJSON.constData(), boards[0].documentJSON.size());
    BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow, cards);
    QCOMPARE(cards.documentsRead(), 3);

    // One document changed and one board came: those two are read, and the collection is the
    // one a build from nothing makes.
    boards[1] = BoardSnapshot{boards[1].id, boards[1].name,
                              board(QString(), {musicCard(u"album"_s, u"Tides"_s, u"Ora"_s)}).documentJSON};
    // The changed board above kept its id and name and differs only in its document. With this new
    // board the total goes from 3 to 5.
    boards.append(board(u"Dawn"_s, {musicCard(u"album"_s, u"Lanterns"_s, u"Ana Reyes"_s)}));
    const BrowseCollection rebuilt = BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow, cards);
    QCOMPARE(cards.documentsRead(), 5);
    // Built without the shared cache, as the measure for the result above.
    const BrowseCollection fresh = BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow);
    // "ora|swell" has to be gone: cards from the old document must not linger beside the new ones.
    QCOMPARE(QSet<QString>(rebuilt.records.keyBegin(), rebuilt.records.keyEnd()),
             (QSet<QString>{u"nadia vos|harbour"_s, u"ora|tides"_s, u"ana reyes|lanterns"_s}));
    QCOMPARE(QSet<QString>(rebuilt.records.keyBegin(), rebuilt.records.keyEnd()),
             QSet<QString>(fresh.records.keyBegin(), fresh.records.keyEnd()));

    // A board that went is forgotten: coming back, it is read again.
    const BoardSnapshot gone = boards.takeFirst();
    // This build without the board is what makes the cache forget it. It reads nothing, because
    // the remaining boards are unchanged.
    BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow, cards);
    QCOMPARE(cards.documentsRead(), 5);
    boards.append(gone);
    BrowseCollection::build(boards, {}, DiscoveryLibrary{}, kNow, cards);
    // One more than before: only the returning board is read, and the others are still remembered.
    QCOMPARE(cards.documentsRead(), 6);
}

QTEST_GUILESS_MAIN(TestBrowseCollection)
#include "tst_browsecollection.moc"
