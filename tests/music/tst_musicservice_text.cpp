// Title keys, catalog folding, colour text and the service's error texts.
#include "music/CatalogText.h"
#include "music/ColorHex.h"
#include "music/MusicService.h"
#include "music/MusicServiceError.h"
#include "music/QueueDisplayItem.h"
#include "support/ClusterSamples.h"

#include <QtTest>

using namespace lirn;

// Each check with a _data partner runs once per row: the partner declares columns and adds rows,
// and the check fetches them by the same column names. Renaming a column therefore means changing
// both methods.
class MusicServiceTextTest : public QObject {
    Q_OBJECT
private slots:
    void albumTitleKey_data();
    void albumTitleKey();
    void nonAsciiOrNul_data();
    void nonAsciiOrNul();
    void catalogContainment_data();
    void catalogContainment();
    void colorHex_data();
    void colorHex();
    void errorText();
    void queueRowEquality();
    // The rows come from shared test support and have to supply the "cluster" column that the
    // check fetches.
    void recentArtistNameCountsCharacters_data() { test::addClusterRows(); }
    void recentArtistNameCountsCharacters();
};

void MusicServiceTextTest::albumTitleKey_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("remastered year") << "Harbour Lights (Remastered 2009)"
                                     << "harbour lights";
    QTest::newRow("deluxe edition") << "Paper Moons (Deluxe Edition)"
                                    << "paper moons";
    QTest::newRow("super deluxe") << "Glasshouse (Super Deluxe Edition)"
                                  << "glasshouse";
    QTest::newRow("featuring") << "Night Song (feat. A Guest)"
                               << "night song";
    // A tag is dropped from the middle of a title too. The full stop after "Vol" goes as
    // punctuation, and the gaps left behind shrink to single spaces.
    QTest::newRow("tag inside") << "Greatest Hits [2015 Remaster] Vol. 2"
                                << "greatest hits vol 2";
    // A bracket alone is not enough for removal: "Remix" is no tag of its own here, so just the
    // brackets go and the word stays in the key.
    QTest::newRow("tag must follow bracket") << "Hello (Remix)"
                                             << "hello remix";
    QTest::newRow("dash EP") << "Quiet Hours - EP"
                             << "quiet hours";
    QTest::newRow("year at end") << "Northern Road (1959)"
                                 << "northern road";
    // The year ends the title only once " - Single" is gone, so both have to be stripped to reach
    // "slow tides".
    QTest::newRow("suffix then year") << "Slow Tides (2011) - Single"
                                      << "slow tides";
    QTest::newRow("punctuation") << "Sun/Moon: Back Home"
                                 << "sun moon back home";
    // Accented letters are dropped, not turned into their base letter, so the key is "caf" and not
    // "cafe".
    QTest::newRow("accented letter") << QString::fromUtf8("Caf\u00e9") << "caf";
    QTest::newRow("white space only") << " \t\n "
                                      << "";
    // With no ASCII letter or digit the key is empty, the same as for a blank title, so an empty
    // key does not identify an album.
    QTest::newRow("other script") << QString::fromUtf8("\u041f\u0435\u0441\u043d\u044f") << "";
    QTest::newRow("case of suffix") << "Blue Road - deluxe edition"
                                    << "blue road";
}

void MusicServiceTextTest::albumTitleKey() {
    QFETCH(QString, title);
    QFETCH(QString, key);
    QCOMPARE(normalizedAlbumTitle(title), key);
}

void MusicServiceTextTest::nonAsciiOrNul_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("ascii") << "Abc 123 xyz" << false;
    QTest::newRow("accent") << QString::fromUtf8("caf\u00e9") << true;
    // The NUL is joined in as a QChar, giving four characters with the NUL third. A conversion
    // from a plain char literal would stop at it and leave just "ab".
    QTest::newRow("nul") << QString(QStringLiteral("ab") + QChar(0) + QStringLiteral("c")) << true;
}

void MusicServiceTextTest::nonAsciiOrNul() {
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(containsNonASCIIOrNulByte(text), expected);
}

void MusicServiceTextTest::catalogContainment_data() {
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("expected");
    QTest::newRow("typographic apostrophe")
        << QString::fromUtf8("Don't Stop") << QString::fromUtf8("Don\u2019t Stop") << true;
    QTest::newRow("case folded") << "NIGHT SONG"
                                 << "night" << true;
    // An empty needle matches nothing, unlike QString::contains, which finds the empty string
    // everywhere.
    QTest::newRow("empty needle") << "anything"
                                  << "" << false;
    // The haystack holds "e" plus a combining accent, the needle one precomposed letter. Folding
    // has to bring both to one form, or a search by code units would miss the match.
    QTest::newRow("composed vs decomposed")
        << QString::fromUtf8("Cafe\u0301 Blue") << QString::fromUtf8("caf\u00e9") << true;
}

void MusicServiceTextTest::catalogContainment() {
    QFETCH(QString, haystack);
    QFETCH(QString, needle);
    QFETCH(bool, expected);
    QCOMPARE(catalogTextContains(foldForCatalogMatch(haystack), foldForCatalogMatch(needle)), expected);
}

void MusicServiceTextTest::colorHex_data() {
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("hex");
    QTest::newRow("plain") << QColor(0x00, 0x8F, 0xD5) << "#008FD5";
    // The colour is stored as hue, saturation and value, so it must be converted to RGB before its
    // digits are written.
    QTest::newRow("from hsv") << QColor::fromHsv(0, 255, 255) << "#FF0000";
}

void MusicServiceTextTest::colorHex() {
    QFETCH(QColor, color);
    QFETCH(QString, hex);
    QCOMPARE(cgColorHexString(color), std::optional<QString>(hex));
    // These two results do not depend on the row: a missing colour and a default-constructed,
    // invalid QColor both give no text.
    QCOMPARE(cgColorHexString(std::nullopt), std::nullopt);
    QCOMPARE(cgColorHexString(QColor()), std::nullopt);
}

void MusicServiceTextTest::errorText() {
    QCOMPARE(MusicServiceError::itemNotFound(QStringLiteral("Blue Road")).errorDescription(),
             QStringLiteral("Could not locate \"Blue Road\" in Apple Music."));
}

void MusicServiceTextTest::queueRowEquality() {
    QueueDisplayItem a{QStringLiteral("e1"), QStringLiteral("42"), QStringLiteral("T"), QString(), false};
    QueueDisplayItem b = a;
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    // The current flag is part of equality, so the same entry compares as changed when it becomes
    // the current one.
    b.isCurrent = true;
    QVERIFY(a != b);
    b = a;
    b.musicKitID.reset();
    QVERIFY(a != b);
}

void MusicServiceTextTest::recentArtistNameCountsCharacters() {
    QFETCH(QString, cluster);
    MusicItemSummary artist;
    artist.kind = CanvasNodeKind::artist;
    // 32 characters a reader sees, however many code units they take: the name stays whole.
    artist.title = cluster.repeated(14) + QStringLiteral(" & ") + cluster.repeated(15);
    // The separator counts as three characters: 14 + 3 + 15 = 32. With a cluster of two code units
    // the title has 61 units, so a limit on QString::size() would already shorten it.
    QCOMPARE(MusicLibrary::recentArtistName(artist), artist.title);
    // 33: only the part before " & " names the artist.
    artist.title = cluster.repeated(15) + QStringLiteral(" & ") + cluster.repeated(15);
    QCOMPARE(MusicLibrary::recentArtistName(artist), cluster.repeated(15));
}

// QColor is a plain value type, so a core application without a GUI is enough here.
QTEST_GUILESS_MAIN(MusicServiceTextTest)
#include "tst_musicservice_text.moc"
