/*
 * Checks how the local library index is built and searched, and how its matches are scored. Small
 * helpers make item summaries, which become an index in one of two ways: straight from given
 * entries, repeats kept, or through buildLocalLibraryIndex, which joins several lists, drops
 * repeated keys and marks favourites. Expected results are written out by hand for small cases;
 * for random or large ones they come from a plain reference search over the same entries. The
 * tests share no fixture data, so they can run in any order, but one of them changes the size of
 * the global thread pool for a moment and puts it back.
 */
#include "core/CancelToken.h"
#include "core/NameKeys.h"
#include "music/FavoriteTitleIndex.h"
#include "music/LibraryKeys.h"
#include "music/LocalLibraryIndex.h"
#include "music/LocalLibrarySearch.h"
#include "music/LocalLibrarySearchData.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <map>

using namespace lirn;

namespace {

// Fields without a parameter here, such as the favourite and library flags, keep their defaults,
// so a test that needs them sets them on the returned copy. The accent colour is the same for
// every item and cannot make two summaries differ.
MusicItemSummary item(CanvasNodeKind kind, const QString &id, const QString &title, const QString &subtitle,
                      const std::optional<QString> &album = {}, bool artwork = false) {
    MusicItemSummary s;
    s.id = id;
    s.kind = kind;
    s.title = title;
    s.subtitle = subtitle;
    s.albumTitle = album;
    if (artwork)
        s.artworkURLString = QStringLiteral("https://example.com/%1.jpg").arg(id);
    s.accentHex = QStringLiteral("#008FD5");
    return s;
}

// Passes no artwork, so a song made here has no artwork address and cannot earn the artwork bonus
// in its score.
MusicItemSummary song(const QString &id, const QString &title, const QString &subtitle,
                      const std::optional<QString> &album = {}) {
    return item(CanvasNodeKind::song, id, title, subtitle, album);
}

// Keeps the order of the items, so comparing two id lists checks the ranking as well as the
// membership.
QStringList idsOf(const QList<MusicItemSummary> &items) {
    QStringList ids;
    for (const MusicItemSummary &s : items)
        ids << s.id;
    return ids;
}

// Makes one entry per summary in the given order. Unlike buildLocalLibraryIndex it drops no
// repeats: 600 equal songs stay 600 entries, which the cancellation test relies on.
LocalLibraryIndex indexOf(const QList<MusicItemSummary> &summaries) {
    QList<IndexedLibraryItem> entries;
    for (const MusicItemSummary &s : summaries)
        entries << IndexedLibraryItem::make(s);
    return LocalLibraryIndex(entries);
}

// The search spelled out plainly on the entries' texts, to check the prepared fast path against.
QList<MusicItemSummary> referenceSearch(const QList<IndexedLibraryItem> &entries, const QString &query,
                                        const QSet<QString> &recentKeys, const QString &scope = {}) {
    // The query is split at spaces and is not folded here, while the entry texts are folded.
    // Callers must therefore pass a query that is already folded, or "Café" would never be found
    // in "cafe". A blank query gives no terms and so no results; without this exit, all_of over no
    // terms would let every entry through.
    const QStringList terms = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (terms.isEmpty())
        return {};
    // Scope names must match exactly. A name that is not in the table, such as an empty one,
    // "songs" or "Playlist", limits nothing.
    const std::map<QString, CanvasNodeKind> kinds{{"Artists", CanvasNodeKind::artist},
                                                  {"Albums", CanvasNodeKind::album},
                                                  {"Songs", CanvasNodeKind::song},
                                                  {"Playlists", CanvasNodeKind::playlist}};
    // Favourites are chosen by flag and cut across the kinds, so that scope is handled before the
    // lookup by kind.
    const auto inScope = [&](const MusicItemSummary &s) {
        if (scope == QLatin1String("Favorites"))
            return s.isFavorite;
        const auto kind = kinds.find(scope);
        return kind == kinds.end() || s.kind == kind->second;
    };
    // Ordered from the highest score down. Entries are visited in index order and appended, so
    // ties within a group stay in index order.
    std::map<int, QList<MusicItemSummary>, std::greater<int>> groups;
    for (const IndexedLibraryItem &e : entries) {
        if (!inScope(e.summary))
            continue;
        // Each term must occur somewhere in title, subtitle or album, in any order. The score
        // cannot replace this filter: a playlist found only through its album title scores 0 and
        // still belongs in the result, while a favourite that matches nothing scores 180 or more.
        if (!std::all_of(terms.begin(), terms.end(),
                         [&](const QString &t) { return e.normCombined.contains(t); }))
            continue;
        // A group holds at most 40 because the result does too: the 41st entry of one score could
        // not be shown even if that score were the best.
        QList<MusicItemSummary> &group =
            groups[localItemScore(e.summary, e.normTitle, e.normSubtitle, query, terms, recentKeys)];
        if (group.size() < 40)
            group << e.summary;
    }
    QList<MusicItemSummary> out;
    for (const auto &[score, group] : groups)
        out << group;
    // Several groups together can exceed 40, so the joined list is cut once more, dropping the
    // lowest scores first.
    return out.mid(0, 40);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row and reads its values with QFETCH.
class LocalLibraryTest : public QObject {
    Q_OBJECT

private slots:
    // Twelve items go in and nine come out, in the order the lists are read: favourite songs,
    // recently played, recent artists, library albums, library songs, playlists. The first item
    // with a key wins, so the favourite i.1 stays and its later copy i.9 is dropped.
    void indexBuildOrderDuplicatesAndFavourites() {
        LocalLibraryInputs in;
        MusicItemSummary favourite =
            song(QStringLiteral("i.1"), QStringLiteral("Angel"), QStringLiteral("Massive Attack"));
        // Set so that the check below can show the build clears the play count; without a value
        // here that check would prove nothing.
        favourite.libraryPlays = 5;
        in.favoriteSongs = {favourite};
        in.recentlyPlayed = {
            song(QStringLiteral("2"), QStringLiteral("Blue"), QStringLiteral("Joni Mitchell"))};
        in.recentArtists = {
            item(CanvasNodeKind::artist, QStringLiteral("3"), QStringLiteral("Björk"), QString())};
        in.libraryAlbums = {item(CanvasNodeKind::album, QStringLiteral("l.4"), QStringLiteral("Mezzanine"),
                                 QStringLiteral("Massive Attack"))};
        // The key is kind, title and subtitle in lower case. i.6 repeats i.5 although only i.5
        // names an album, because the album is not part of the key. i.10 repeats i.8 because
        // lowering case also works on É. i.11 is kept because the key does not strip accents:
        // "cafe" and "café" are two keys.
        in.librarySongs = {
            song(QStringLiteral("i.9"), QStringLiteral("angel"),
                 QStringLiteral("MASSIVE ATTACK")), // the favourite again
            song(QStringLiteral("i.5"), QStringLiteral("Teardrop"), QStringLiteral("Massive Attack"),
                 QStringLiteral("Mezzanine")),
            song(QStringLiteral("i.6"), QStringLiteral("Teardrop"),
                 QStringLiteral("Massive Attack")), // same key
            song(QStringLiteral("i.7"), QStringLiteral("Hyperballad"), QStringLiteral("Björk")),
            song(QStringLiteral("i.8"), QStringLiteral("Café"), QStringLiteral("Ed")),
            song(QStringLiteral("i.10"), QStringLiteral("CAFÉ"),
                 QStringLiteral("ED")), // same key outside ASCII
            song(QStringLiteral("i.11"), QStringLiteral("Cafe"), QStringLiteral("Ed")), // another key
        };
        in.libraryPlaylists = {item(CanvasNodeKind::playlist, QStringLiteral("p.1"), QStringLiteral("Blue"),
                                    QStringLiteral("Joni Mitchell"))}; // another kind, another key
        // Marks i.7 through its id. The map on the next line marks i.8 instead, by lowercased
        // title and subtitle, so each of these ways is tested on an entry the others do not reach.
        in.favoriteIDs = {QStringLiteral("i.7")};
        in.favoriteSubtitlesByTitle = {{QStringLiteral("café"), {QStringLiteral("ed")}}};

        const LocalLibraryIndex built = buildLocalLibraryIndex(in);
        const QList<IndexedLibraryItem> &entries = built.items();
        QCOMPARE(idsOf([&] {
                     QList<MusicItemSummary> s;
                     for (const IndexedLibraryItem &e : entries)
                         s << e.summary;
                     return s;
                 }()),
                 (QStringList{"i.1", "2", "3", "l.4", "i.5", "i.7", "i.8", "i.11", "p.1"}));
        // The library flag must be set even on entries that came from the recently played lists,
        // and each entry's stored key must be the one libraryItemKey gives for its summary, or
        // lookups by key would miss it.
        for (const IndexedLibraryItem &e : entries) {
            QVERIFY(e.summary.isLibraryItem);
            QVERIFY(!e.summary.libraryPlays);
            QCOMPARE(e.key, libraryItemKey(e.summary));
            QVERIFY(built.containsKey(e.key));
        }
        QVERIFY(built.containsKey(QStringLiteral("song|café|ed")));
        QVERIFY(built.containsKey(QStringLiteral("song|teardrop|massive attack")));
        // Keys are compared exactly: no other spelling, kind or near miss counts.
        for (const QString &other : {QStringLiteral("song|Café|ed"), QStringLiteral("album|café|ed"),
                                     QStringLiteral("song|cafe|ed "), QStringLiteral("song|café"), QString()})
            QVERIFY2(!built.containsKey(other), qPrintable(other));

        // Returns false for an id that is not in the index, so the positive checks below also fail
        // if the entry itself is gone.
        const auto favouriteOf = [&](const QString &id) {
            for (const IndexedLibraryItem &e : entries) {
                if (e.summary.id == id)
                    return e.summary.isFavorite;
            }
            return false;
        };
        QVERIFY(favouriteOf(QStringLiteral("i.1"))); // from the favourites list
        QVERIFY(favouriteOf(QStringLiteral("i.7"))); // by id
        QVERIFY(favouriteOf(QStringLiteral("i.8"))); // by lowercased title and subtitle
        QVERIFY(!favouriteOf(QStringLiteral("i.5")));

        // Entry 2 is the artist Björk. Search texts are folded, accents included, unlike the keys.
        QCOMPARE(entries[2].normTitle, QStringLiteral("bjork"));
        // The combined text is title, space, subtitle, space, album. With both subtitle and album
        // missing, the two separators remain, hence the two spaces at the end.
        QCOMPARE(entries[2].normCombined, QStringLiteral("bjork  "));
        QCOMPARE(entries[4].normCombined, QStringLiteral("teardrop massive attack mezzanine"));
        QCOMPARE(entries[6].normTitle, QStringLiteral("cafe"));

        // An index without entries must answer lookups and searches without touching a table that
        // has nothing in it. The key "song||" is what a song with an empty title and subtitle
        // would have.
        const LocalLibraryIndex empty = buildLocalLibraryIndex({});
        QVERIFY(empty.isEmpty());
        QVERIFY(!empty.containsKey(QStringLiteral("song||")));
        QVERIFY(searchLocalLibrary(empty, QStringLiteral("a"), QString(), {}).isEmpty());
    }

    void indexBuildsOnAPoolOfOneThread() {
        // The service builds the index in a task on the global pool, and the build spreads its
        // chunks over that pool: on one core it must not wait for chunks queued behind itself.
        LocalLibraryInputs in;
        // Ten thousand distinct keys, so that the build has several chunks to hand out and none of
        // the songs is merged away.
        for (int i = 0; i < 10000; ++i)
            in.librarySongs << song(QString::number(i), QStringLiteral("Song %1").arg(i),
                                    QStringLiteral("Band"));
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        // result() waits until the build has finished, so taking the inputs by reference is sound.
        // A build that waited for chunks which cannot start would hang the test here.
        const LocalLibraryIndex index =
            QtConcurrent::run([&in] { return buildLocalLibraryIndex(in); }).result();
        // Put back before the checks, because a failing QCOMPARE returns at once and would leave
        // the later tests with a pool of one thread.
        pool->setMaxThreadCount(threads);
        QCOMPARE(index.size(), 10000);
        QVERIFY(index.containsKey(QStringLiteral("song|song 9999|band")));
        // Both terms must match, and among the titles "Song 0" to "Song 9999" just one contains
        // "9999".
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("song 9999"), QString(), {})),
                 QStringList{QStringLiteral("9999")});
    }

    // The distances go from neighbouring items to items far apart, with two of them on either side
    // of a power of two, so that a mistake at the edge of a run shows up.
    void indexKeepsTheFirstOfEachKeyAcrossChunks_data() {
        // Item j repeats the key of item j - distance (one in five does), so that an item and its
        // repeat fall into different parts of a build split into runs of a few thousand.
        QTest::addColumn<int>("distance");
        QTest::newRow("each repeats the item before it") << 1;
        QTest::newRow("repeats 4,095 items later") << 4095;
        QTest::newRow("repeats 4,096 items later") << 4096;
        QTest::newRow("repeats 9,001 items later") << 9001;
        // Distance 0 is a special case in the test: every item takes its texts from item 0. Songs
        // and albums still differ by kind, so just two entries remain, items 0 and 3200.
        QTest::newRow("every song one key, every album another") << 0;
    }

    void indexKeepsTheFirstOfEachKeyAcrossChunks() {
        QFETCH(int, distance);
        // Gives the number whose texts item j takes. With distance 4096, item 4096 takes those of
        // item 0 and item 4101 those of item 5, while item 4097 keeps its own because 4097 - 4096
        // is not a multiple of 5.
        const auto original = [&](int j) {
            if (distance == 0)
                return 0;
            return j >= distance && (j - distance) % 5 == 0 ? j - distance : j;
        };
        // Read in list order: favourite songs, recently played songs, library albums, library
        // songs. A repeat is spelled in other case, which the key ignores.
        LocalLibraryInputs in;
        for (int j = 0; j < 14000; ++j) {
            const int n = original(j);
            // Every third number gets a title with an é, so that repeats in capitals, such as
            // "CAFÉ 3", also test keys outside ASCII.
            QString title = (n % 3 ? QStringLiteral("Song %1") : QStringLiteral("Café %1")).arg(n);
            QString subtitle = QStringLiteral("Band %1").arg(n % 7);
            if (j != n)
                title = title.toUpper(), subtitle = subtitle.toUpper();
            // The albums sit in the middle of the numbering, so a song and an album can carry the
            // same texts and must both be kept.
            const CanvasNodeKind kind = j >= 3200 && j < 5000 ? CanvasNodeKind::album : CanvasNodeKind::song;
            // The id is the item's own number j and not the number its texts came from, so the ids
            // in the index tell which copy survived. The items are dealt out by j in the order the
            // lists are read: 3000 favourites, 200 recently played, 1800 albums and 9000 songs.
            const MusicItemSummary s = item(kind, QString::number(j), title, subtitle);
            (j < 3000   ? in.favoriteSongs
             : j < 3200 ? in.recentlyPlayed
             : j < 5000 ? in.libraryAlbums
                        : in.librarySongs)
                << s;
        }
        // The rule done plainly: every item in order, the first of each key kept.
        QSet<QString> seen;
        // The expected ids are worked out and not assumed, since a repeated text is not always a
        // repeated key. At distance 4096, item 4096 has the texts of song 0 but is an album, so
        // both stay.
        QStringList keys, ids, favourites;
        for (const QList<MusicItemSummary> *list :
             {&in.favoriteSongs, &in.recentlyPlayed, &in.libraryAlbums, &in.librarySongs}) {
            for (const MusicItemSummary &s : *list) {
                const QString key = libraryItemKey(s);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                keys << key;
                ids << s.id;
                // Nothing else marks favourites in this test, so the favourites are exactly the
                // kept items that came from the first list.
                if (list == &in.favoriteSongs)
                    favourites << s.id;
            }
        }

        const LocalLibraryIndex built = buildLocalLibraryIndex(in);
        QStringList builtIDs, builtFavourites;
        for (const IndexedLibraryItem &e : built.items()) {
            builtIDs << e.summary.id;
            if (e.summary.isFavorite)
                builtFavourites << e.summary.id;
        }
        // Comparing whole lists checks three things at once: no key lost, no key doubled, and the
        // order kept when the chunks are put back together.
        QCOMPARE(builtIDs, ids);
        QCOMPARE(builtFavourites, favourites);
        // Each entry's prepared texts, which the search reads, are its own item's.
        for (qsizetype i = 0; i < built.size(); ++i) {
            // The prepared texts are stored apart from the entries and looked up by position. If
            // the two got out of step, a search would match one item's text and return another
            // item.
            const IndexedLibraryItem &e = built.items().at(i);
            const LocalLibraryFoldedTexts prepared = built.searchData().foldedTexts(std::size_t(i));
            if (prepared.combined != e.normCombined || prepared.title != e.normTitle ||
                prepared.subtitle != e.normSubtitle)
                QFAIL(qPrintable(QStringLiteral("entry %1 (%2) has the texts \"%3\"")
                                     .arg(i)
                                     .arg(e.summary.id, prepared.combined)));
        }
        // An index made from every item, repeats included, names the first of each key too. A key
        // is found only where the table leads to an entry with that very key.
        QList<MusicItemSummary> all =
            in.favoriteSongs + in.recentlyPlayed + in.libraryAlbums + in.librarySongs;
        // All 14,000 items go in as entries here, so the table of keys meets repeats that
        // buildLocalLibraryIndex would have removed first.
        const LocalLibraryIndex given = indexOf(all);
        for (const QString &key : keys) {
            QVERIFY2(built.containsKey(key), qPrintable(key));
            QVERIFY2(given.containsKey(key), qPrintable(key));
        }
        // The next key in the series, well formed but never added, since the numbers stop at
        // 13999. The band fits too: 14000 divided by 7 leaves 0.
        QVERIFY(!built.containsKey(QStringLiteral("song|song 14000|band 0")));
    }

    void indexTakesKeysThatCrowdOnePartOfTheTable() {
        // Keys whose fingerprints share their top bits, which split the table of keys into parts
        // filled apart: far more of them than one part holds.
        LocalLibraryInputs in;
        // The loop counts the songs it has kept, not those it has tried; n goes on until 3000 fit.
        for (int n = 0; in.librarySongs.size() < 3000; ++n) {
            const MusicItemSummary s =
                song(QString::number(n), QStringLiteral("Song %1").arg(n), QStringLiteral("Band"));
            // The shift is done before the comparison, so this keeps fingerprints whose top six
            // bits are zero. If fingerprints spread evenly, that is one in 64, or about 192,000
            // songs tried for 3000 kept.
            if (keyFingerprint(libraryItemKey(s)).a >> 58 == 0)
                in.librarySongs << s;
        }
        const LocalLibraryIndex index = buildLocalLibraryIndex(in);
        // Titles differ in their number, so no two keys are equal and a smaller size would mean
        // that different keys were taken for one. The loop below then finds each key again in the
        // crowded part.
        QCOMPARE(index.size(), 3000);
        for (const MusicItemSummary &s : in.librarySongs)
            QVERIFY2(index.containsKey(libraryItemKey(s)), qPrintable(s.title));
    }

    // Recent keys are shorter than library keys: kind and title, with no subtitle. The one played
    // song gives two of them, one for itself and one for its artist, so that other songs of that
    // artist can gain from it.
    void recentKeysAndFavouriteTitles() {
        const QList<MusicItemSummary> played{
            song(QStringLiteral("1"), QStringLiteral("Angel"), QStringLiteral("Massive Attack"))};
        const QList<MusicItemSummary> added{
            item(CanvasNodeKind::playlist, QStringLiteral("p.1"), QStringLiteral("Mix"), QString())};
        QCOMPARE(buildRecentActivityKeys(played, added),
                 (QSet<QString>{"song|angel", "artist|massive attack", "playlist|mix"}));

        const MusicItemSummary a = song(QStringLiteral("1"), QStringLiteral("Angel"), QStringLiteral("A"));
        const MusicItemSummary b = song(QStringLiteral("2"), QStringLiteral("ANGEL"), QStringLiteral("B"));
        const MusicItemSummary c = song(QStringLiteral("3"), QStringLiteral("Other"), QStringLiteral("C"));
        // The items go in as a, c, b to show that a group collects titles which are not next to
        // each other, ignoring case, and keeps them in the order given.
        const auto grouped = buildFavoriteTitleIndex({a, c, b});
        QCOMPARE(grouped.size(), 2);
        QCOMPARE(grouped.value(QStringLiteral("angel")), (QList<MusicItemSummary>{a, b}));
        QVERIFY(buildFavoriteTitleIndex({}).isEmpty());
    }

    // The rows fix the exact scores, which decide the order of search results. Rows that differ in
    // one respect can be subtracted to see what that respect is worth; other tests here rely on
    // the same distances.
    void score_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<bool>("library");
        QTest::addColumn<bool>("artwork");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<int>("score");
        // The kind column is an int that the test casts back to CanvasNodeKind. Inside this
        // function the name song means this number and hides the helper of that name.
        const int song = int(CanvasNodeKind::song), album = int(CanvasNodeKind::album),
                  artist = int(CanvasNodeKind::artist), playlist = int(CanvasNodeKind::playlist),
                  note = int(CanvasNodeKind::note);
        const QStringList none;
        QTest::newRow("album title equals two-word query")
            << album << "Kind of Blue"
            << "Miles Davis"
            << "kind of blue" << false << true << false << none << 1030;
        // The same album as the row above, so artwork and the recent key together are worth 1195 -
        // 1030 = 165.
        QTest::newRow("... with artwork and recent")
            << album << "Kind of Blue"
            << "Miles Davis"
            << "kind of blue" << false << true << true << QStringList{"album|kind of blue"} << 1195;
        QTest::newRow("artist equals") << artist << "Air"
                                       << ""
                                       << "air" << false << false << false << none << 1080;
        // Compare the row above: the same exact title gives an artist 1080 and a song 910, so a
        // search for a name lists the artist before a song called the same.
        QTest::newRow("song equals") << song << "Air"
                                     << "Bach"
                                     << "air" << false << false << false << none << 910;
        // For songs, a title equal to the query gives 910, one that goes on after it 550, and one
        // that holds it further in 330.
        QTest::newRow("prefix") << song << "Teardrop Remix"
                                << "x"
                                << "teardrop" << false << false << false << none << 550;
        QTest::newRow("artist prefix") << artist << "Air France"
                                       << ""
                                       << "air" << false << false << false << none << 710;
        QTest::newRow("contains") << song << "The Teardrop"
                                  << "x"
                                  << "teardrop" << false << false << false << none << 330;
        QTest::newRow("artist contains") << artist << "Hot Air"
                                         << ""
                                         << "air" << false << false << false << none << 430;
        // A subtitle equal to the whole query gives a song 290; the row further down, where the
        // query is only part of the subtitle, gives 170.
        QTest::newRow("subtitle equals beats all terms")
            << song << "Angel"
            << "Massive Attack"
            << "massive attack" << false << false << false << none << 290;
        QTest::newRow("all terms in title and subtitle")
            << album << "Mezzanine"
            << "Massive Attack"
            << "massive mezzanine" << false << false << false << none << 480;
        QTest::newRow("one term in subtitle") << song << "Angel"
                                              << "Massive Attack"
                                              << "massive" << false << false << false << none << 170;
        // Nothing matches, so what is left is the 10 a song gets for its kind. The rows with "zzz"
        // below show the other bonuses alone in the same way.
        QTest::newRow("no match") << song << "Angel"
                                  << "Massive Attack"
                                  << "mezzanine" << false << false << false << none << 10;
        // 190 is 180 for the favourite plus the song's 10. The album and artist rows, 200 and 210,
        // fit 20 and 30 for those kinds, and the playlist rows, 0 and 180, show no kind bonus.
        QTest::newRow("favourite song") << song << "Angel"
                                        << "x"
                                        << "zzz" << true << false << false << none << 190;
        QTest::newRow("favourite album") << album << "Angel"
                                         << "x"
                                         << "zzz" << true << false << false << none << 200;
        QTest::newRow("favourite artist") << artist << "Angel"
                                          << "x"
                                          << "zzz" << true << false << false << none << 210;
        QTest::newRow("playlist") << playlist << "Angel"
                                  << "x"
                                  << "zzz" << false << false << false << none << 0;
        QTest::newRow("favourite playlist") << playlist << "Angel"
                                            << "x"
                                            << "zzz" << true << false << false << none << 180;
        QTest::newRow("favourite note") << note << "Angel"
                                        << "x"
                                        << "zzz" << true << false << false << none << 180;
        // The song itself was not played recently, but its subtitle names a recent artist: 10 for
        // the kind plus 140.
        QTest::newRow("recent artist of a song")
            << song << "Angel"
            << "Massive Attack"
            << "zzz" << false << false << false << QStringList{"artist|massive attack"} << 150;
        // "Café" in lower case is "café", which is not "cafe", so the recent bonus stays away
        // although a search for "cafe" would match the title.
        QTest::newRow("recent keys are lowercased, not folded")
            << song << "Café"
            << "x"
            << "zzz" << false << false << false << QStringList{"song|cafe"} << 10;
        QTest::newRow("recent kind must match")
            << song << "Angel"
            << "x"
            << "zzz" << false << false << false << QStringList{"album|angel"} << 10;
        // Scores 910, the same as an exact title without accents, because title and query are
        // compared in folded form.
        QTest::newRow("folded title") << song << "Café del Mar"
                                      << "x"
                                      << "cafe del mar" << false << false << false << none << 910;
    }

    void score() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, query);
        QFETCH(bool, favourite);
        QFETCH(bool, library);
        QFETCH(bool, artwork);
        QFETCH(QStringList, recent);
        QFETCH(int, score);
        MusicItemSummary s = item(CanvasNodeKind(kind), QStringLiteral("id"), title, subtitle, {}, artwork);
        s.isFavorite = favourite;
        s.isLibraryItem = library;
        const QSet<QString> recentKeys(recent.begin(), recent.end());
        const QStringList terms = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The scorer expects texts that are already folded, so title and subtitle are folded here.
        // The queries in the table are written in folded form and go in as they are.
        QCOMPARE(localItemScore(s, foldForLibrarySearch(title), foldForLibrarySearch(subtitle), query, terms,
                                recentKeys),
                 score);

        // The index search scores a match the same way (entries without a match are left out).
        const QList<MusicItemSummary> found = searchLocalLibrary(indexOf({s}), query, QString(), recentKeys);
        // Only the number of results is checked here. The "zzz" rows have scores up to 210 and
        // must still give no result, since bonuses alone do not make a match.
        const bool matches = std::all_of(terms.begin(), terms.end(), [&](const QString &t) {
            return IndexedLibraryItem::make(s).normCombined.contains(t);
        });
        QCOMPARE(found.size(), matches ? 1 : 0);
    }

    void searchGroupsByScore() {
        // An exact artist, a title prefix, subtitle matches and album-only matches, shuffled.
        const QList<MusicItemSummary> items{
            song(QStringLiteral("s-album-only"), QStringLiteral("Angel"), QStringLiteral("X"),
                 QStringLiteral("Air Best Of")),
            song(QStringLiteral("s-sub1"), QStringLiteral("Cherry"), QStringLiteral("Air")),
            item(CanvasNodeKind::artist, QStringLiteral("artist"), QStringLiteral("Air"), QString()),
            song(QStringLiteral("s-prefix"), QStringLiteral("Air On A String"), QStringLiteral("Bach")),
            song(QStringLiteral("s-sub2"), QStringLiteral("Kelly"), QStringLiteral("Air")),
            song(QStringLiteral("nomatch"), QStringLiteral("Blue"), QStringLiteral("Joni")),
            song(QStringLiteral("s-exact"), QStringLiteral("Air"), QStringLiteral("Bach")),
        };
        // By the rows of score_data: the artist has 1080, the exact title 910, the prefix 550 and
        // the whole subtitle 290. The two subtitle matches tie and stay in index order. The song
        // matched only through its album has just its kind bonus and comes last, and "nomatch" is
        // left out.
        QCOMPARE(idsOf(searchLocalLibrary(indexOf(items), QStringLiteral("air"), QString(), {})),
                 (QStringList{"artist", "s-exact", "s-prefix", "s-sub1", "s-sub2", "s-album-only"}));
        // Spaces alone leave no terms, which counts as no query and not as a query that everything
        // matches.
        QVERIFY(searchLocalLibrary(indexOf(items), QStringLiteral("   "), QString(), {}).isEmpty());
        QVERIFY(searchLocalLibrary(indexOf(items), QString(), QString(), {}).isEmpty());
    }

    void searchCapsEachScoreAndTheResult() {
        QList<MusicItemSummary> items;
        for (int i = 0; i < 100; ++i)
            items << song(QStringLiteral("same%1").arg(i), QStringLiteral("Love %1").arg(i),
                          QStringLiteral("Band"));
        // The best match is added last, after a hundred weaker ones, so a search that stopped as
        // soon as it had 40 matches would miss it.
        items << song(QStringLiteral("best"), QStringLiteral("Love"), QStringLiteral("Band"));
        const QList<MusicItemSummary> found =
            searchLocalLibrary(indexOf(items), QStringLiteral("love"), QString(), {});
        // One exact title and the first 39 of the tied ones make 40; same39 and those after it
        // fall off the end.
        QStringList expected{QStringLiteral("best")};
        for (int i = 0; i < 39; ++i)
            expected << QStringLiteral("same%1").arg(i);
        QCOMPARE(idsOf(found), expected);

        // Two full groups: only the better one shows, and a lower group never fills the gap of a capped one.
        QList<MusicItemSummary> two;
        // The weaker group comes first in the index, so its entries are collected and must later
        // be pushed out by the titles that start with the query.
        for (int i = 0; i < 45; ++i)
            two << song(QStringLiteral("low%1").arg(i), QStringLiteral("x"), QStringLiteral("love band"));
        for (int i = 0; i < 45; ++i)
            two << song(QStringLiteral("high%1").arg(i), QStringLiteral("Love %1").arg(i),
                        QStringLiteral("Band"));
        const QStringList ids =
            idsOf(searchLocalLibrary(indexOf(two), QStringLiteral("love"), QString(), {}));
        QCOMPARE(ids.size(), 40);
        QCOMPARE(ids.first(), QStringLiteral("high0"));
        // The last five of the better group, high40 to high44, are cut, and no "low" entry appears
        // in their place.
        QCOMPARE(ids.last(), QStringLiteral("high39"));
    }

    void searchScopes_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("ids");
        // The order of the ids in this table does not matter, because the test sorts both lists
        // before comparing them.
        const QStringList all{"artist", "album", "song", "playlist", "favsong"};
        QTest::newRow("all") << "All" << all;
        QTest::newRow("empty") << "" << all;
        QTest::newRow("singular is no scope") << "Playlist" << all;
        QTest::newRow("lower case is no scope") << "songs" << all;
        QTest::newRow("favourites") << "Favorites" << QStringList{"favsong"};
        QTest::newRow("artists") << "Artists" << QStringList{"artist"};
        QTest::newRow("albums") << "Albums" << QStringList{"album"};
        // A favourite song is still a song, so it shows up under both names.
        QTest::newRow("songs") << "Songs" << QStringList{"song", "favsong"};
        QTest::newRow("playlists") << "Playlists" << QStringList{"playlist"};
    }

    void searchScopes() {
        QFETCH(QString, scope);
        QFETCH(QStringList, ids);
        MusicItemSummary favourite =
            song(QStringLiteral("favsong"), QStringLiteral("Zed"), QStringLiteral("Moon"));
        favourite.isFavorite = true;
        // All share one base score, so the order is the kind bonus and then index order.
        const LocalLibraryIndex index = indexOf({
            song(QStringLiteral("song"), QStringLiteral("Zed"), QStringLiteral("Moon")),
            item(CanvasNodeKind::playlist, QStringLiteral("playlist"), QStringLiteral("Zed"),
                 QStringLiteral("Moon")),
            item(CanvasNodeKind::album, QStringLiteral("album"), QStringLiteral("Zed"),
                 QStringLiteral("Moon")),
            favourite,
            item(CanvasNodeKind::artist, QStringLiteral("artist"), QStringLiteral("Zed"),
                 QStringLiteral("Moon")),
        });
        // "moon" is the whole subtitle of every item, so only bonuses tell them apart. The
        // favourite leads with 180 + 10, against at most 30 for the other kinds.
        QStringList found = idsOf(searchLocalLibrary(index, QStringLiteral("moon"), scope, {}));
        // favsong outranks everyone through its bonus; compare sets, then check it leads when present.
        QStringList sortedFound = found, sortedIDs = ids;
        sortedFound.sort();
        sortedIDs.sort();
        QCOMPARE(sortedFound, sortedIDs);
        // Reading the first result is fine here: the lists were found equal above, so a row that
        // expects favsong has at least one result.
        if (ids.contains(QStringLiteral("favsong")))
            QCOMPARE(found.first(), QStringLiteral("favsong"));
    }

    void searchMultiTermAndAlbumOnlyTerms() {
        const LocalLibraryIndex index = indexOf({
            song(QStringLiteral("track"), QStringLiteral("Angel"), QStringLiteral("Massive Attack"),
                 QStringLiteral("Mezzanine")),
            item(CanvasNodeKind::album, QStringLiteral("album"), QStringLiteral("Mezzanine"),
                 QStringLiteral("Massive Attack")),
            song(QStringLiteral("other"), QStringLiteral("Mezzanine Floor"), QStringLiteral("Someone")),
        });
        // Order and adjacency of terms do not matter for the filter.
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("attack mezzanine"), QString(), {})),
                 (QStringList{"album", "track"}));
        // "track" passes only through its album title and scores its bonus alone.
        const QList<MusicItemSummary> results = localMatchScore(
            {index.items()[0].summary, index.items()[1].summary}, QStringLiteral("Attack Mezzanine"), {});
        // localMatchScore gets plain summaries and a query in mixed case, with the track first,
        // and must still put the album ahead. "Mezzanine Floor" is absent from the first search
        // because it lacks "attack"; here it was simply not passed in.
        QCOMPARE(idsOf(results), (QStringList{"album", "track"}));
        // The scope removes the album. Of the songs, "other" starts with the query, while "track"
        // has the word only in its album title.
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("mezzanine"), QStringLiteral("Songs"), {})),
                 (QStringList{"other", "track"}));
    }

    void searchRecentBonus() {
        const LocalLibraryIndex index = indexOf({
            song(QStringLiteral("a"), QStringLiteral("Night Song"), QStringLiteral("One")),
            song(QStringLiteral("b"), QStringLiteral("Night Song"), QStringLiteral("Two")),
        });
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("night"), QString(), {})),
                 (QStringList{"a", "b"}));
        // The artist key fits only the second song, so its bonus breaks the tie and turns the
        // order round.
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("night"), QString(),
                                          {QStringLiteral("artist|two")})),
                 (QStringList{"b", "a"}));
        // A recent song key carries no artist, so this one fits both songs. Both gain the same and
        // index order decides again.
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("night"), QString(),
                                          {QStringLiteral("song|night song")})),
                 (QStringList{"a", "b"}));
    }

    void searchOutsideAscii() {
        const LocalLibraryIndex index = indexOf({
            item(CanvasNodeKind::album, QStringLiteral("album"), QStringLiteral("Ágætis byrjun"),
                 QStringLiteral("Sigur Rós")),
            song(QStringLiteral("song"), QStringLiteral("Svefn-g-englar"), QStringLiteral("Sigur Rós"),
                 QStringLiteral("Ágætis byrjun")),
            song(QStringLiteral("nul"), QStringLiteral("a\u0000b"), QStringLiteral("Z")),
        });
        // Folding drops the accent from Á and ó but keeps æ, so the query needs the æ and not the
        // accents. The album matches by its own title, the song only by its album title.
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("agætis"), QString(), {})),
                 (QStringList{"album", "song"}));
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("ros agætis"), QString(), {})),
                 (QStringList{"album", "song"}));
        // A zero byte neither ends the text nor the term early.
        QCOMPARE(idsOf(searchLocalLibrary(index, QStringLiteral("b"), QStringLiteral("Songs"), {})),
                 (QStringList{"nul", "song"}));
        // The length is given because fromUtf16 would otherwise stop at the zero. A term cut there
        // would be "a", which the other two entries contain as well, so the single result shows
        // that the whole term was used.
        QCOMPARE(idsOf(searchLocalLibrary(index, QString::fromUtf16(u"a\u0000b", 3), QString(), {})),
                 (QStringList{"nul"}));
    }

    void searchMatchesPlainReference_data() {
        QTest::addColumn<QString>("scope");
        QTest::newRow("all") << QString();
        QTest::newRow("songs") << QStringLiteral("Songs");
        QTest::newRow("artists") << QStringLiteral("Artists");
        QTest::newRow("favourites") << QStringLiteral("Favorites");
    }

    void searchMatchesPlainReference() {
        // Random titles from a small vocabulary, so that terms hit in every position of the
        // texts and most queries have far more matches than are kept, so that the search
        // passes over entries by what it knows of them without their texts (title length and
        // start, bonuses, recent-key tags); the prepared search must agree with the plain one
        // on every query.
        QFETCH(QString, scope);
        // Many words are pieces of others: "lo" and "ve" make up "love", and "ve" is also in
        // "live". Terms therefore match inside words as well as whole words.
        QStringList words{"love", "night", "blue", "the",  "a",    "mix", "live",  "moon",
                          "sun",  "ø",     "café", "rock", "roll", "xo",  "ab",    "ba",
                          "lo",   "ve",    "é",    "zz",   "æ",    "ætt", "straße"};
        // Texts outside Latin, one beyond U+FFFF and one with a lone surrogate half, which has
        // no UTF-8 form of its own (the fold makes it U+FFFD).
        words << QStringLiteral("ночь") << QStringLiteral("夜") << QStringLiteral("𝄞")
              << QChar(0xd834) + QStringLiteral("x");
        // The fixed seed gives the same numbers on each run, so a query that fails can be made to
        // fail again.
        QRandomGenerator rng(7);
        // Gives one to maxWords words, possibly the same word twice, with single spaces between
        // them.
        const auto phrase = [&](int maxWords) {
            QStringList p;
            const int n = 1 + int(rng.bounded(maxWords));
            for (int i = 0; i < n; ++i)
                p << words[int(rng.bounded(words.size()))];
            return p.join(QLatin1Char(' '));
        };
        QList<MusicItemSummary> items;
        for (int i = 0; i < 3000; ++i) {
            MusicItemSummary s =
                item(CanvasNodeKind(rng.bounded(5)), QString::number(i), phrase(4), phrase(2),
                     rng.bounded(2) ? std::optional<QString>(phrase(3)) : std::nullopt, rng.bounded(2));
            s.isFavorite = rng.bounded(10) == 0;
            s.isLibraryItem = rng.bounded(2);
            items << s;
        }
        // Every 50th entry has its combined text laid out otherwise, so that it has no short
        // text reference and nothing to bound its title by.
        QList<IndexedLibraryItem> entries;
        // Sixty of the 3000 entries get subtitle first, title second and no album. The plain
        // search reads the same changed text, so both searches still have to agree on them.
        for (const MusicItemSummary &s : items) {
            IndexedLibraryItem e = IndexedLibraryItem::make(s);
            if (entries.size() % 50 == 0)
                e.normCombined = e.normSubtitle + QLatin1Char(' ') + e.normTitle;
            entries << e;
        }
        const LocalLibraryIndex index(entries);
        // The same items built as the service builds them: sorted into its lists, with
        // favourites by list, by id and by title and subtitle.
        LocalLibraryInputs inputs;
        // Dealing the items into lists changes their order, and the build may drop repeated keys.
        // The two indexes can thus rank ties differently, which is why the reference below runs on
        // each index's own items.
        for (qsizetype i = 0; i < items.size(); ++i) {
            const MusicItemSummary &s = items[i];
            if (s.kind == CanvasNodeKind::song && i % 13 == 0)
                inputs.favoriteSongs << s;
            else if (i % 11 == 0)
                inputs.recentlyPlayed << s;
            else if (s.kind == CanvasNodeKind::artist)
                inputs.libraryArtists << s;
            else if (s.kind == CanvasNodeKind::album)
                inputs.libraryAlbums << s;
            else if (s.kind == CanvasNodeKind::song)
                inputs.librarySongs << s;
            else
                inputs.libraryPlaylists << s;
            if (i % 17 == 0)
                inputs.favoriteIDs << s.id;
            // Keys and values must be in lower case, as the build looks them up by lowercased
            // title and subtitle. Several subtitles can collect under one title.
            if (s.kind == CanvasNodeKind::song && i % 19 == 0)
                inputs.favoriteSubtitlesByTitle[s.title.toLower()] << s.subtitle.toLower();
        }
        const LocalLibraryIndex built = buildLocalLibraryIndex(inputs);
        // Two fixed keys, which may or may not fit an item, and up to 80 more taken from items
        // that exist, so that the recent bonus really comes into play.
        QSet<QString> recent{QStringLiteral("song|love"), QStringLiteral("artist|blue moon")};
        for (int i = 0; i < 40; ++i) {
            const MusicItemSummary &s = items[int(rng.bounded(items.size()))];
            recent << recentItemKey(s) << recentArtistKey(s);
        }
        for (int q = 0; q < 300; ++q) {
            // Folded first, since the reference looks for the query's terms in folded texts
            // exactly as they are written.
            QString query = foldForLibrarySearch(phrase(3));
            // Every fifth query is cut after one character or more, up to its full length, like
            // one still being typed: "love night" may become "love ni". qMax keeps the bound for
            // the random number at 1 or above.
            if (q % 5 == 0)
                query = query.left(1 + int(rng.bounded(qMax<qsizetype>(1, query.size()))));
            for (const LocalLibraryIndex *searched : {&index, &built}) {
                const QList<MusicItemSummary> expected =
                    referenceSearch(searched->items(), query, recent, scope);
                const QList<MusicItemSummary> actual = searchLocalLibrary(*searched, query, scope, recent);
                // Compares whole summaries, not just ids. The message gives the index, the query
                // and both id lists, enough to repeat the case by hand.
                if (actual != expected)
                    QFAIL(qPrintable(
                        QStringLiteral("%1 index, query \"%2\": %3 vs %4")
                            .arg(searched == &index ? QStringLiteral("given") : QStringLiteral("built"),
                                 query, idsOf(actual).join(u','), idsOf(expected).join(u','))));
            }
        }
    }

    void searchPassesOverBlocksExactly_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("filler");
        QTest::addColumn<bool>("fillerFavourite"); // with artwork
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<bool>("artwork");
        QTest::addColumn<bool>("recent"); // the second copy
        QTest::addColumn<bool>("reordered");
        QTest::addColumn<QString>("scope");
        // Most rows need neither the changed text layout nor a scope, so those two come last with
        // defaults.
        const auto row = [](const char *name, const char *query, const char *filler, bool fillerFavourite,
                            const char *title, CanvasNodeKind kind, bool favourite, bool artwork, bool recent,
                            bool reordered = false, const char *scope = "") {
            QTest::newRow(name) << query << filler << fillerFavourite << title << int(kind) << favourite
                                << artwork << recent << reordered << scope;
        };
        const CanvasNodeKind song = CanvasNodeKind::song, artist = CanvasNodeKind::artist;
        // The filler songs score 910 each. The two copies have the same title but add 180 as
        // favourites, and artwork on top, so a search that skipped their blocks because the list
        // was full would lose them.
        row("equal title, favourite", "love", "Love", false, "Love", song, true, true, false);
        // A close case: 710 for an artist whose name starts with the query plus 180 for a
        // favourite makes 890, just under the filler's 910 until artwork is counted. An upper
        // bound that forgot a bonus would skip the block wrongly.
        row("title starts like it, favourite artist", "love", "Love", false, "Lovers", artist, true, true,
            false);
        // The favourite fillers have 910 + 180 = 1090 and the artist 1080, with artwork on both
        // sides. Without a recent bonus the copies stay 10 short.
        row("recent, equal title", "love", "Love", true, "Love", artist, false, true, true);
        row("recent, title starts like it", "love", "Lovely", true, "Lovers", artist, false, false, true);
        row("recent, title only contains it", "love", "Lovely", false, "A Love", song, true, true, true);
        row("one byte", "l", "L", false, "L", song, true, true, false);
        row("one byte, longer title", "l", "L", false, "Lo", artist, true, true, true);
        row("three bytes", "lov", "Lov", false, "Lova", artist, true, true, false);
        row("two terms", "love me", "Love Me", false, "Love Me", song, true, true, false);
        row("two terms, title starts like it", "love me", "Love Me", false, "Love Me Do", artist, true, true,
            true);
        // The title has both words but not the query as written: "me love" neither equals, starts
        // with nor contains "love me". It passes the filter term by term.
        row("two terms apart", "love me", "Love Mex", false, "Me Love", artist, true, true, false);
        row("recent, two terms apart", "love me", "Love Mex", true, "Me Love", song, true, false, true);
        // The copies have their subtitle first in the combined text, so nothing about the title
        // can be taken from the start of that text.
        row("no title to bound by", "love", "Love", false, "Love", song, true, false, false, true);
        row("in scope", "love", "Love", false, "Love", song, true, true, false, false, "Songs");
        // The copies are artists, so the scope must keep them out however well they would score.
        row("out of scope", "love", "Love", false, "Lovers", artist, true, true, true, false, "Songs");
    }

    void searchPassesOverBlocksExactly() {
        // 45 equal titles fill the result early, so that the search passes over whole blocks of
        // 64 entries that cannot beat them; two copies of one entry lie in later blocks among
        // titles that only contain the query, and must come out exactly as the plain search
        // finds them, in index order.
        QFETCH(QString, query);
        QFETCH(QString, filler);
        QFETCH(bool, fillerFavourite);
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(bool, favourite);
        QFETCH(bool, artwork);
        QFETCH(bool, recent);
        QFETCH(bool, reordered);
        QFETCH(QString, scope);
        QList<MusicItemSummary> items;
        LocalLibraryInputs inputs;
        // Items go into the list and the inputs together, so position i means the same item in
        // both indexes. The favourite is also passed by id, since that is one of the ways the
        // build marks favourites.
        const auto add = [&](MusicItemSummary s) {
            // One list keeps the built index in the same order.
            items << s;
            inputs.librarySongs << s;
            if (s.isFavorite)
                inputs.favoriteIDs << s.id;
        };
        // 45 is more than the 40 a result can hold. The numbered subtitles keep the keys
        // different, so the build does not merge the equal titles into one entry.
        for (int i = 0; i < 45; ++i) {
            MusicItemSummary s = item(CanvasNodeKind::song, QStringLiteral("filler%1").arg(i), filler,
                                      QStringLiteral("Band %1").arg(i), std::nullopt, fillerFavourite);
            s.isFavorite = fillerFavourite;
            add(s);
        }
        // With blocks of 64 entries, 300 lies in the block from 256 to 319 and 777 in the one from
        // 768 to 831, both well after the fillers in the first block.
        const int specials[] = {300, 777};
        // Outside the two special positions, every third title ends in the filler: 48 gives "qq 48
        // Love" when the filler is "Love", and 49 gives "qq 49". The query is thus found in most
        // blocks, but never at the start of these titles.
        for (int i = 45; i < 900; ++i) {
            if (std::find(std::begin(specials), std::end(specials), i) != std::end(specials)) {
                MusicItemSummary s = item(CanvasNodeKind(kind), QStringLiteral("special%1").arg(i), title,
                                          QStringLiteral("Special %1").arg(i), std::nullopt, artwork);
                s.isFavorite = favourite;
                add(s);
            } else {
                // Titles that only contain the query, and titles without it.
                add(song(QStringLiteral("other%1").arg(i),
                         (i % 3 ? QStringLiteral("qq %1") : QStringLiteral("qq %1 ") + filler).arg(i),
                         QStringLiteral("Other")));
            }
        }
        // No entry has exactly this title, as the numbers start at 45. It keeps the set of recent
        // keys from being empty in the rows without a recent copy.
        QSet<QString> recentKeys{QStringLiteral("song|qq 3")};
        // Items were added in the order of i, so position 777 is the second copy. The first copy,
        // with another subtitle, does not share this key.
        if (recent)
            recentKeys << recentArtistKey(items[specials[1]]);
        QList<IndexedLibraryItem> entries;
        for (const MusicItemSummary &s : items) {
            IndexedLibraryItem e = IndexedLibraryItem::make(s);
            // Only the entries handed over directly are changed; the other index prepares its own
            // texts. Such a row therefore tests both layouts.
            if (reordered && s.id.startsWith(QLatin1String("special")))
                e.normCombined = e.normSubtitle + QLatin1Char(' ') + e.normTitle;
            entries << e;
        }
        const LocalLibraryIndex given(entries);
        const LocalLibraryIndex built = buildLocalLibraryIndex(inputs);
        for (const LocalLibraryIndex *index : {&given, &built}) {
            const QList<MusicItemSummary> expected =
                referenceSearch(index->items(), query, recentKeys, scope);
            // Ids are compared first because their failure message is easy to read; the next line
            // compares the complete summaries.
            QCOMPARE(idsOf(searchLocalLibrary(*index, query, scope, recentKeys)), idsOf(expected));
            QCOMPARE(searchLocalLibrary(*index, query, scope, recentKeys), expected);
        }
    }

    void searchStopsOnlyWhenTheListIsFull_data() {
        QTest::addColumn<int>("better");
        QTest::addColumn<int>("tied");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("tiedTitle");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("lateTitle");
        const int song = int(CanvasNodeKind::song), playlist = int(CanvasNodeKind::playlist);
        // 38 of the 40 places are taken, so both late matches must come in, although they only tie
        // with what is already there.
        QTest::newRow("room for both late ties") << 0 << 38 << song << "Love %1" << QString() << "Love X";
        // 1 + 38 leaves one place: the first late match takes it and the second does not.
        QTest::newRow("room for one late tie") << 1 << 38 << song << "Love %1" << QString() << "Love X";
        // 1 + 39 fills the list, and a late match with the same score may not push out an earlier
        // one.
        QTest::newRow("no room for a late tie") << 1 << 39 << song << "Love %1" << QString() << "Love X";
        QTest::newRow("full of ties") << 0 << 45 << song << "Love %1" << QString() << "Love X";
        // The list is full here too, but an exact title beats the titles that only start with the
        // query, so the late ones must come first.
        QTest::newRow("late ones score better") << 0 << 45 << song << "Love %1" << QString() << "Love";
        // Only 33 places are taken, so the weaker late matches still belong at the end, 35 results
        // in all.
        QTest::newRow("late ones score lower") << 3 << 30 << song << "Love %1" << QString() << "A Love";
        // These playlists match through their album title and score 0. A score of 0 must not be
        // read as no match: 30 + 2 results are expected.
        QTest::newRow("matches that score nothing")
            << 0 << 30 << playlist << "Mix %1" << QStringLiteral("Love") << "Mix X";
        QTest::newRow("full of matches that score nothing")
            << 0 << 45 << playlist << "Mix %1" << QStringLiteral("Love") << "Mix X";
    }

    void searchStopsOnlyWhenTheListIsFull() {
        // A match found late comes after the kept ones of its score: once the kept matches of
        // its score and above fill the list it cannot enter, and until then it must.
        QFETCH(int, better);
        QFETCH(int, tied);
        QFETCH(int, kind);
        QFETCH(QString, tiedTitle);
        QFETCH(QString, album);
        QFETCH(QString, lateTitle);
        // An empty cell means that there is no album title, which is not the same as an album
        // title that is empty.
        const std::optional<QString> albumTitle =
            album.isEmpty() ? std::nullopt : std::optional<QString>(album);
        QList<MusicItemSummary> items;
        // The titles are all equal, so the numbered subtitles are what keeps the keys apart and
        // the entries from being merged by the build.
        for (int i = 0; i < better; ++i)
            items << song(QStringLiteral("better%1").arg(i), QStringLiteral("Love"),
                          QStringLiteral("Band %1").arg(i));
        for (int i = 0; i < tied; ++i) {
            items << item(CanvasNodeKind(kind), QStringLiteral("tied%1").arg(i), tiedTitle.arg(i),
                          QStringLiteral("Band"), albumTitle);
        }
        // The songs in between do not match. With 45 tied items in front, the late ones land at
        // positions 195 and 296, long after the list could have filled up.
        for (int i = 0; i < 300; ++i) {
            if (i == 150 || i == 250)
                items << item(CanvasNodeKind(kind), QStringLiteral("late%1").arg(i), lateTitle,
                              QStringLiteral("Late %1").arg(i), albumTitle);
            items << song(QStringLiteral("other%1").arg(i), QStringLiteral("qq %1").arg(i),
                          QStringLiteral("Other"));
        }
        LocalLibraryInputs inputs;
        inputs.librarySongs = items;
        const LocalLibraryIndex given = indexOf(items);
        const LocalLibraryIndex built = buildLocalLibraryIndex(inputs);
        for (const LocalLibraryIndex *index : {&given, &built}) {
            const QList<MusicItemSummary> expected =
                referenceSearch(index->items(), QStringLiteral("love"), {});
            QCOMPARE(idsOf(searchLocalLibrary(*index, QStringLiteral("love"), QString(), {})),
                     idsOf(expected));
        }
    }

    void searchHandlesUnusualEntries() {
        // Entries made by hand need not have title + " " + subtitle at the start of their
        // combined text, and a huge title does not fit the short text references: both take
        // the long way and must still agree with the plain search.
        IndexedLibraryItem reordered = IndexedLibraryItem::make(
            song(QStringLiteral("reordered"), QStringLiteral("Moon River"), QStringLiteral("Andy")));
        // "extra" is in neither title nor subtitle, so a search that looked only at those two
        // would miss this entry.
        reordered.normCombined = QStringLiteral("andy moon river  extra");
        // The title has 70,005 characters, and "xxxx" can be found only beyond its first word.
        const IndexedLibraryItem huge = IndexedLibraryItem::make(
            song(QStringLiteral("huge"), QStringLiteral("moon ") + QString(70000, QLatin1Char('x')),
                 QStringLiteral("Andy")));
        const IndexedLibraryItem plain = IndexedLibraryItem::make(
            song(QStringLiteral("plain"), QStringLiteral("Moon"), QStringLiteral("Andy")));
        const QList<IndexedLibraryItem> entries{reordered, huge, plain};
        const LocalLibraryIndex index(entries);
        for (const QString &query :
             {QStringLiteral("moon"), QStringLiteral("andy"), QStringLiteral("extra"),
              QStringLiteral("moon andy"), QStringLiteral("xxxx"), QStringLiteral("river")}) {
            QCOMPARE(idsOf(searchLocalLibrary(index, query, QString(), {})),
                     idsOf(referenceSearch(entries, query, {})));
        }
    }

    void searchChecksCancellationEvery256Entries() {
        QList<MusicItemSummary> items;
        // All 600 songs score the same, so the list is full after 40. The search must still ask
        // about cancelling further on, while it passes over entries that cannot get in.
        for (int i = 0; i < 600; ++i)
            items << song(QString::number(i), QStringLiteral("Song"), QStringLiteral("Band"));
        const LocalLibraryIndex index = indexOf(items);
        int checks = 0;
        QCOMPARE(searchLocalLibrary(index, QStringLiteral("song"), QString(), {},
                                    [&] {
                                        ++checks;
                                        return false;
                                    })
                     .size(),
                 40);
        QCOMPARE(checks, 3); // before entries 0, 256 and 512

        checks = 0;
        // The second question comes before entry 256, when 40 matches have already been found.
        // Cancelling must drop them and return nothing, and must not ask a third time.
        QVERIFY(searchLocalLibrary(index, QStringLiteral("song"), QString(), {}, [&] {
                    return ++checks == 2;
                }).isEmpty());
        QCOMPARE(checks, 2);

        CancelToken token;
        // A token can stand in for the callback. Until it is cancelled the result is as usual;
        // once cancelled before the start, the search returns nothing.
        QCOMPARE(searchLocalLibrary(index, QStringLiteral("song"), QString(), {}, token).size(), 40);
        token.cancel();
        QVERIFY(searchLocalLibrary(index, QStringLiteral("song"), QString(), {}, token).isEmpty());
    }

    void matchScoreOrdersStably() {
        const QList<MusicItemSummary> items{
            song(QStringLiteral("1"), QStringLiteral("Other"), QStringLiteral("X")),
            song(QStringLiteral("2"), QStringLiteral("Teardrop (Live)"), QStringLiteral("X")),
            song(QStringLiteral("3"), QStringLiteral("Also Other"), QStringLiteral("Y")),
            song(QStringLiteral("4"), QStringLiteral("TEARDROP"), QStringLiteral("X")),
        };
        // The query is folded and trimmed here; nothing is dropped and ties keep their order.
        QCOMPARE(idsOf(localMatchScore(items, QStringLiteral("  Teardrop\n"), {})),
                 (QStringList{"4", "2", "1", "3"}));
        QVERIFY(localMatchScore({}, QStringLiteral("x"), {}).isEmpty());
    }

    void searchFoldMatchesTheNameKeyFold() {
        // The fast paths of the search fold must give exactly the full fold: every character
        // below U+0300 alone and between others, and mixed texts that leave the fast path.
        for (char16_t c = 1; c < 0x300; ++c) {
            // Each character stands once after a plain letter and once after an é, so it is folded
            // both before and after the text has left ASCII.
            const QString text = QStringLiteral("A") + QChar(c) + QStringLiteral("é") + QChar(c);
            QCOMPARE(foldForLibrarySearch(text), foldCaseAndDiacritics(text));
        }
        // These cover what single characters cannot: an accent as a separate mark, a Greek word in
        // capitals, ß, the dotted capital İ, and an empty text.
        for (const QString &text :
             {QStringLiteral("Ágætis Byrjun"), QStringLiteral("STRASSE Straße"), QStringLiteral("İstanbul"),
              QStringLiteral("e\u0301 combining"), QStringLiteral("Ελληνικά ΣΟΦΙΑ"),
              QStringLiteral("plain ascii"), QString()})
            QCOMPARE(foldForLibrarySearch(text), foldCaseAndDiacritics(text));
    }

    void containsAllTermsComparesBytes() {
        // The length counts the zero byte: 5 + 1 + 5 = 11. Without it the array would end after
        // "hello".
        const QByteArray text("hello\0world", 11);
        // No terms means nothing is missing, so the answer is true. A caller that wants a blank
        // query to find nothing has to check for that before.
        QVERIFY(containsAllTerms(text, {}));
        // "world" lies behind the zero byte and "hell" is only part of a word; the order of the
        // terms is not that of the text.
        QVERIFY(containsAllTerms(text, {QByteArray("world"), QByteArray("hell")}));
        // One missing term is enough for false, even when it shares its first three letters with
        // "hello".
        QVERIFY(!containsAllTerms(text, {QByteArray("world"), QByteArray("help")}));
    }
};

// Supplies main() with a core application and no user interface, so the tests run without a
// display. The include after it brings in the code moc makes for this class, needed because the
// class is declared in a source file.
QTEST_GUILESS_MAIN(LocalLibraryTest)
#include "tst_locallibrary.moc"
