/*
 * Checks the rules that choose an encyclopedia page for an item on the canvas, calling them
 * directly on fixed texts without any request. The rules cover four stages: cleaning edition words
 * from a title, proposing page titles and a search query, comparing a page title with the wanted
 * one, and judging from a summary whether the page is about the right music. Several rows pin down
 * loose matches, such as part of a word being enough, so that a change in how strict a rule is
 * shows up here.
 */
#include "knowledge/WikipediaService.h"

#include <QtTest>

using namespace lirn;

// Lets the enum be stored in a QVariant, which is how test columns carry their values. The macro
// has to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(lirn::CanvasNodeKind)

/// The pure title and relevance rules of the encyclopedia lookup.
class WikipediaRulesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanedTitle_data();
    void cleanedTitle();
    void candidatesAndQuery_data();
    void candidatesAndQuery();
    void titleMatches_data();
    void titleMatches();
    void relevance_data();
    void relevance();
};

void WikipediaRulesTest::cleanedTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("remastered year") << "Glass Tides (Remastered 2019)"
                                     << "Glass Tides";
    QTest::newRow("year first") << "Glass Tides (2011 Remaster)"
                                << "Glass Tides";
    QTest::newRow("single suffix") << "Glass Tides - Single"
                                   << "Glass Tides";
    // The suffix is found in any case and without spaces around the hyphen.
    QTest::newRow("ep suffix any case") << "Glass Tides-ep"
                                        << "Glass Tides";
    // Removal does not stop at the first hit: two brackets and the suffix all go from one title.
    QTest::newRow("brackets and suffix") << "Song [Live] (feat. X) - EP"
                                         << "Song";
    // Nothing is left once the bracket goes, so callers must expect an empty result.
    QTest::newRow("only edition words") << "(Deluxe Edition)"
                                        << "";
    // Compare "(2011 Remaster)", which is dropped: a leading year is allowed for, but "25th" is
    // not, and Edition further in does not count by itself.
    QTest::newRow("25th stays") << "Northern Lanterns (25th Anniversary Edition)"
                                << "Northern Lanterns (25th Anniversary Edition)";
    // A bracket in the middle goes too, and the spaces on either side of it close up to one.
    QTest::newRow("middle bracket") << "Song (Mono) Part 2"
                                    << "Song Part 2";
    // "Livestream" merely begins with "Live", and that is enough to drop the bracket.
    QTest::newRow("prefix is enough") << "Set (Livestream)"
                                      << "Set";
    QTest::newRow("other words stay") << "Song (Hum Along)"
                                      << "Song (Hum Along)";
    // The closing bracket need not be of the same sort as the opening one.
    QTest::newRow("mixed closing bracket") << "Song [Bonus Tracks)"
                                           << "Song";
    QTest::newRow("trimmed") << "  Song \n"
                             << "Song";
}

void WikipediaRulesTest::cleanedTitle() {
    QFETCH(QString, title);
    QFETCH(QString, cleaned);
    QCOMPARE(WikipediaService::cleanedTitle(title), cleaned);
}

void WikipediaRulesTest::candidatesAndQuery_data() {
    QTest::addColumn<CanvasNodeKind>("kind");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("query"); // "<none>": no query
    // Candidates run from the most specific to the bare title: with artist and kind, with kind,
    // then alone. Their order is part of what is compared.
    QTest::newRow("song") << CanvasNodeKind::song << "The Owls"
                          << QStringList{"Tides (The Owls song)", "Tides (song)", "Tides"}
                          << R"("Tides" "The Owls" song)";
    // Without an artist the first candidate and the second quoted phrase fall away, so no empty
    // brackets or quotes appear.
    QTest::newRow("song without artist")
        << CanvasNodeKind::song << "" << QStringList{"Tides (song)", "Tides"} << R"("Tides" song)";
    QTest::newRow("album") << CanvasNodeKind::album << "K9"
                           << QStringList{"Tides (K9 album)", "Tides (album)", "Tides"}
                           << R"("Tides" "K9" album)";
    // For an artist the bare title comes first and the subtitle is not used, neither in the
    // candidates nor in the query.
    QTest::newRow("artist") << CanvasNodeKind::artist << "ignored"
                            << QStringList{"Tides", "Tides (band)", "Tides (musician)", "Tides (singer)",
                                           "Tides (rapper)"}
                            << R"("Tides" musician OR band OR singer)";
    // Playlists and notes have no pages to look for: the list is empty and there is no query,
    // which the marker tells apart from an empty one.
    QTest::newRow("playlist") << CanvasNodeKind::playlist << "x" << QStringList{} << "<none>";
    QTest::newRow("note") << CanvasNodeKind::note << "x" << QStringList{} << "<none>";
}

void WikipediaRulesTest::candidatesAndQuery() {
    QFETCH(CanvasNodeKind, kind);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, candidates);
    QFETCH(QString, query);
    QCOMPARE(WikipediaService::candidateTitles(u"Tides"_qs, subtitle, kind), candidates);
    QCOMPARE(WikipediaService::searchQuery(u"Tides"_qs, subtitle, kind).value_or(u"<none>"_qs), query);
}

void WikipediaRulesTest::titleMatches_data() {
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("matches");
    // The page title loses its closing bracket, and accents are dropped before comparing, so ö
    // equals o.
    QTest::newRow("diacritics and bracket") << "Mork Skog (band)" << QString::fromUtf8("Mörk Skog") << true;
    // A leading "The" is ignored on either side and in any case, as the next two rows show.
    QTest::newRow("article on the page") << "The Lanterns"
                                         << "Lanterns" << true;
    QTest::newRow("article wanted") << "Lanterns"
                                    << "The Lanterns" << true;
    QTest::newRow("capital article") << "THE LANTERNS (band)"
                                     << "lanterns" << true;
    // The two texts are the same, yet they do not match: the bracket is taken off the page title
    // only, which leaves "Night Drive" against "Night Drive (Part Two)".
    QTest::newRow("wanted keeps its brackets") << "Night Drive (Part Two)"
                                               << "Night Drive (Part Two)" << false;
    // Only "(y)" is removed, and the "A (x)" that remains equals the wanted title.
    QTest::newRow("only the last bracket") << "A (x) (y)"
                                           << "A (x)" << true;
    QTest::newRow("square brackets stay") << "A [x]"
                                          << "A" << false;
    QTest::newRow("other title") << "Night Drive"
                                 << "Day Drive" << false;
}

void WikipediaRulesTest::titleMatches() {
    QFETCH(QString, candidate);
    QFETCH(QString, wanted);
    QFETCH(bool, matches);
    QCOMPARE(WikipediaService::titleMatches(candidate, wanted), matches);
}

// A page is relevant when its title matches, its text has a word fitting the kind and, for songs
// and albums with a usable subtitle, the artist is mentioned. The wanted title is "Tides" in each
// row.
void WikipediaRulesTest::relevance_data() {
    QTest::addColumn<CanvasNodeKind>("kind");
    QTest::addColumn<QString>("pageTitle");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("extract");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("relevant");
    QTest::newRow("artist band") << CanvasNodeKind::artist << "Tides (band)"
                                 << ""
                                 << "Tides are a band."
                                 << "" << true;
    // Words are looked for inside other words: "rockets" contains "rock", and that passes as
    // music.
    QTest::newRow("artist via rockets") << CanvasNodeKind::artist << "Tides"
                                        << ""
                                        << "Tides built rockets."
                                        << "" << true;
    QTest::newRow("artist not music") << CanvasNodeKind::artist << "Tides"
                                      << "Ocean motion"
                                      << "Tides are waves."
                                      << "" << false;
    // The text speaks of a band, but the page title is not the wanted one, which settles it.
    QTest::newRow("title mismatch") << CanvasNodeKind::artist << "Ebbs"
                                    << ""
                                    << "A band."
                                    << "" << false;
    // Accents are dropped in the text as well, so "Mörk Skog" answers to "Mork Skog".
    QTest::newRow("song by artist") << CanvasNodeKind::song << "Tides (song)"
                                    << ""
                                    << "A single by Mörk Skog."
                                    << "Mork Skog" << true;
    QTest::newRow("song other artist") << CanvasNodeKind::song << "Tides"
                                       << ""
                                       << "A single by someone."
                                       << "Mork Skog" << false;
    // The reverse of the row above: the artist is named, but "poem" is not a word for a song.
    QTest::newRow("song, no kind word") << CanvasNodeKind::song << "Tides"
                                        << ""
                                        << "A poem by Mork Skog."
                                        << "Mork Skog" << false;
    // One word of the artist's name is enough, and "The" is such a word: the text has "the sea"
    // but no Owls.
    QTest::newRow("the counts as a word") << CanvasNodeKind::song << "Tides"
                                          << ""
                                          << "A song about the sea."
                                          << "The Owls" << true;
    // "K9" does not appear in the text, but a name this short is not demanded, so "track" alone
    // decides.
    QTest::newRow("short artist: kind decides") << CanvasNodeKind::song << "Tides"
                                                << ""
                                                << "A track."
                                                << "K9" << true;
    QTest::newRow("no subtitle") << CanvasNodeKind::album << "Tides"
                                 << ""
                                 << "A soundtrack."
                                 << "" << true;
    // "EP" is recognised together with the space after it. In the next row a full stop follows
    // instead, so "Tides is an EP." has no word for an album.
    QTest::newRow("album via 'ep '") << CanvasNodeKind::album << "Tides"
                                     << ""
                                     << "It is the second EP by K9."
                                     << "K9" << true;
    QTest::newRow("album ending in EP.") << CanvasNodeKind::album << "Tides"
                                         << ""
                                         << "Tides is an EP."
                                         << "" << false;
    // The extract says nothing about an album; the word comes from the description, which is
    // searched too.
    QTest::newRow("description counts") << CanvasNodeKind::album << "Tides"
                                        << "2001 album by K9"
                                        << "It sold well."
                                        << "" << true;
    // The text has a word for each of the other kinds, so the refusal comes from the kind itself.
    QTest::newRow("playlist never") << CanvasNodeKind::playlist << "Tides"
                                    << ""
                                    << "A song album band."
                                    << "" << false;
}

void WikipediaRulesTest::relevance() {
    QFETCH(CanvasNodeKind, kind);
    QFETCH(QString, pageTitle);
    QFETCH(QString, description);
    QFETCH(QString, extract);
    QFETCH(QString, subtitle);
    QFETCH(bool, relevant);
    // An empty description column becomes an absent one, so those rows test a page that has none.
    const WikipediaSummary summary{
        pageTitle, description.isEmpty() ? std::nullopt : std::optional(description), extract, std::nullopt};
    QCOMPARE(WikipediaService::isRelevant(summary, u"Tides"_qs, subtitle, kind), relevant);
}

QTEST_GUILESS_MAIN(WikipediaRulesTest)
#include "tst_wikipediarules.moc"
