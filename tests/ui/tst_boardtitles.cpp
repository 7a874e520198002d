// The names a board takes: from its first music card, and from a research prompt.

#include "ui/window/BoardTitles.h"

#include <QTest>

using namespace lirn;

// Checks the two functions that name a board, one reading a JSON snapshot and the other a typed
// prompt. Qt Test runs each slot once per row that its _data partner adds, and a default-built
// Title in a row means that no name is expected. The snapshot rows build their JSON through the
// helpers below, so a row shows just the cards that matter to it.
class TestBoardTitles : public QObject {
    Q_OBJECT
private slots:
    void fromSnapshot_data();
    void fromSnapshot();
    void fromPrompt_data();
    void fromPrompt();
};

namespace {

// Neither argument is escaped. The extra text lands right after the closing quote of the title, so
// it must bring its own leading comma, and a backslash in the title is read as a JSON escape.
QString music(const QString &title, const QString &extra = QString()) {
    return QStringLiteral("{\"type\":\"music\",\"data\":{\"title\":\"%1\"%2}}").arg(title, extra);
}

// Nodes are joined as raw text, which lets a row slip in something that is not an object, such as
// 7.
QString document(const QStringList &nodes) {
    return QStringLiteral("{\"version\":\"reactflow-1\",\"nodes\":[") + nodes.join(QLatin1Char(',')) +
           QStringLiteral("],\"edges\":[]}");
}

using Title = std::optional<QString>;

} // namespace

void TestBoardTitles::fromSnapshot_data() {
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<Title>("title");
    const QString forty(40, QLatin1Char('a'));
    QTest::newRow("first music card")
        << document({music(QStringLiteral("Night Ferry"))}) << Title(QStringLiteral("Night Ferry"));
    QTest::newRow("placeholder skipped")
        << document({music(QStringLiteral("Placeholder"), QStringLiteral(",\"isPlaceholder\":true")),
                     music(QStringLiteral("Harbour"))})
        << Title(QStringLiteral("Harbour"));
    QTest::newRow("placeholder false counts")
        << document({music(QStringLiteral("Kept"), QStringLiteral(",\"isPlaceholder\":false"))})
        << Title(QStringLiteral("Kept"));
    QTest::newRow("blank title skipped")
        << document({music(QStringLiteral("   ")), music(QStringLiteral("Next"))})
        << Title(QStringLiteral("Next"));
    // The type match is case-sensitive: "Music" is passed over just like "note".
    QTest::newRow("note and other types never used")
        << document({QStringLiteral("{\"type\":\"note\",\"data\":{\"title\":\"Note\"}}"),
                     QStringLiteral("{\"type\":\"Music\",\"data\":{\"title\":\"Case\"}}"),
                     music(QStringLiteral("Real"))})
        << Title(QStringLiteral("Real"));
    QTest::newRow("music without data or title skipped")
        << document({QStringLiteral("{\"type\":\"music\"}"),
                     QStringLiteral("{\"type\":\"music\",\"data\":{\"title\":3}}"),
                     music(QStringLiteral("Third"))})
        << Title(QStringLiteral("Third"));
    // A usable card comes first, yet no name is expected: a non-object node rejects the whole
    // snapshot, whereas a malformed music card is merely skipped.
    QTest::newRow("one node not an object")
        << document({music(QStringLiteral("Valid")), QStringLiteral("7")}) << Title();
    QTest::newRow("nodes missing") << QStringLiteral("{\"edges\":[]}") << Title();
    QTest::newRow("nodes not an array") << QStringLiteral("{\"nodes\":{}}") << Title();
    QTest::newRow("empty text") << QString() << Title();
    QTest::newRow("not JSON") << QStringLiteral("{nodes") << Title();
    QTest::newRow("array at the top") << QStringLiteral("[]") << Title();
    QTest::newRow("42 characters whole")
        << document({music(QString(42, QLatin1Char('x')))}) << Title(QString(42, QLatin1Char('x')));
    // The limit of 42 includes the ellipsis, so 43 characters become 41 plus "…".
    QTest::newRow("43 characters cut") << document({music(QString(43, QLatin1Char('x')))})
                                       << Title(QString(41, QLatin1Char('x')) + QStringLiteral("…"));
    // The first 41 characters are forty letters and a space; the space goes, leaving 40 plus "…".
    QTest::newRow("space at the cut dropped")
        << document({music(forty + QStringLiteral(" bcdefgh"))}) << Title(forty + QStringLiteral("…"));
    // The doubled backslashes reach the JSON as \t and \n escapes, which parsing turns into real
    // white space to trim.
    QTest::newRow("trimmed") << document({music(QStringLiteral(" \\t Tides \\n"))})
                             << Title(QStringLiteral("Tides"));
    // Each emoji takes two QChars, so cutting by QString length would keep too few and could split
    // a pair. Fifty emoji must shrink to 41 plus "…".
    QString emoji;
    for (int i = 0; i < 50; ++i)
        emoji += QStringLiteral("🎷");
    QString cutEmoji;
    for (int i = 0; i < 41; ++i)
        cutEmoji += QStringLiteral("🎷");
    QTest::newRow("emoji counted as characters")
        << document({music(emoji)}) << Title(cutEmoji + QStringLiteral("…"));
}

void TestBoardTitles::fromSnapshot() {
    QFETCH(QString, snapshot);
    // Comparing optionals keeps "no title" distinct from an empty string.
    QFETCH(Title, title);
    QCOMPARE(boardTitleFromSnapshot(snapshot), title);
}

void TestBoardTitles::fromPrompt_data() {
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<Title>("title");
    QTest::newRow("white space folded, first letter raised")
        << QStringLiteral("  late night\tjazz   from  tokyo \n")
        << Title(QStringLiteral("Late night jazz from tokyo"));
    const QString sixty = QStringLiteral("abcdefghij").repeated(6);
    // The raised "A" plus the 40 characters after it make 41, then the ellipsis: the same limit as
    // for snapshots.
    QTest::newRow("60 characters cut")
        << sixty << Title(QStringLiteral("A") + sixty.mid(1, 40) + QStringLiteral("…"));
    QTest::newRow("blank") << QStringLiteral(" \t\n ") << Title();
    // Upper-casing "ß" yields two letters, so converting a single QChar would not pass.
    QTest::newRow("full upper-casing") << QStringLiteral("ßuper") << Title(QStringLiteral("SSuper"));
}

void TestBoardTitles::fromPrompt() {
    QFETCH(QString, prompt);
    QFETCH(Title, title);
    QCOMPARE(draftTitleFromPrompt(prompt), title);
}

QTEST_MAIN(TestBoardTitles)

#include "tst_boardtitles.moc"
