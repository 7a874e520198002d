/*
 * Checks that two ways of reading the music cards out of a board's JSON text give the same answer.
 * The data method lists documents, some sound and some broken, and Qt Test runs the comparing
 * method once for each. There the reference answer is built on the spot, by passing the objects
 * from boardMusicCardData() through BoardMusicCard::fromData(), and is held against what
 * boardMusicCards() returns. Rows therefore carry no expected cards: they pin agreement between
 * the two readers, and a new case needs only a name and a document.
 */
#include "store/BoardDocument.h"
#include "store/BoardMusicCard.h"

#include <QtTest>

using namespace lirn;

// boardMusicCards() reads plain documents itself and leaves the rest to QJsonDocument; either
// way its cards must be those of boardMusicCardData().
class BoardMusicCardTest : public QObject {
    Q_OBJECT
private slots:
    void readsAsQJsonDocumentDoes_data();
    void readsAsQJsonDocumentDoes();
};

namespace {

// Puts the given text in, unchecked, as the data of the one music node, so rows can pass malformed
// JSON and break the whole document with it.
QString card(const QString &data) {
    return QStringLiteral(R"({"nodes":[{"id":"n1","type":"music","position":{"x":1,"y":2},"data":%1}]})")
        .arg(data);
}

} // namespace

void BoardMusicCardTest::readsAsQJsonDocumentDoes_data() {
    QTest::addColumn<QString>("document");
    const auto row = [](const char *name, const QString &document) { QTest::newRow(name) << document; };
    row("every field",
        card(QStringLiteral(R"({"kind":"song","title":"Blue Hour","subtitle":"Mara Quell","artworkUrl":)"
                            R"("https://img.example/a.jpg","musicKitId":"123","albumTitle":"Tides",)"
                            R"("releaseYear":2019,"durationSeconds":181.25,"isPlaceholder":false})")));
    row("white space everywhere",
        QStringLiteral(
            " \r\n{ \"nodes\" :\t[ { \"type\" : \"music\" , \"data\" : { \"title\" : \"A\" } } ] }\n"));
    // The fourth node gives its data ahead of its type, so a reader going straight through meets
    // the fields before it knows whether they belong to a music card.
    row("other cards and nodes",
        QStringLiteral(
            R"({"nodes":[{"type":"note","data":{"title":"x"}},{"type":"music","data":[]},)"
            R"({"type":"music"},{"data":{"title":"y"},"type":"music"},{"type":1,"data":{}}],"v":null})"));
    row("fields of other types",
        card(QStringLiteral(R"({"kind":1,"title":null,"subtitle":["a"],"artworkUrl":{},)"
                            R"("releaseYear":"1999","durationSeconds":true,)"
                            R"("isPlaceholder":"true"})")));
    row("placeholder", card(QStringLiteral(R"({"isPlaceholder":true,"title":"A"})")));
    // The inner title comes first and sits deeper, so taking the first title found would give
    // inner where the card's own is outer.
    row("nested fields are not the card's",
        card(QStringLiteral(
            R"({"extra":{"title":"inner","data":{"kind":"song"}},"list":[1,[2,{"a":"b"}]],"title":"outer"})")));
    row("escapes",
        card(QStringLiteral(R"({"title":"a\"b\\c\/d\b\f\n\r\t\u00e9\u0000","subtitle":"\u4e2d"})")));
    // The first two escapes join into one character, U+1F3B5; in the second field a high half is
    // followed by x and so has no partner.
    row("escaped surrogates", card(QStringLiteral(R"({"title":"\ud83c\udfb5","subtitle":"\ud800x"})")));
    // Not a raw literal, so C++ turns the escapes into characters and the document holds them
    // directly; in the raw literals above the backslashes reach the JSON reader.
    row("raw characters beyond ASCII",
        card(QStringLiteral(u"{\"title\":\"Chlo\u00e9 \U0001F3B5\",\"subtitle\":\"\uFFFE\"}")));
    row("lone surrogate", card(QStringLiteral(R"({"title":"a)") + QChar(0xD800) + QStringLiteral(R"("})")));
    // Here \t is a real tab, which JSON forbids unescaped inside a string.
    row("control character", card(QStringLiteral("{\"title\":\"a\tb\"}")));
    row("loose escape", card(QStringLiteral(R"({"title":"\q"})")));
    row("escaped key", card(QStringLiteral(R"({"t\u0069tle":"A","title":"B"})")));
    row("repeated field",
        card(QStringLiteral(R"({"title":"first","title":"last","kind":"album","kind":2})")));
    row("repeated nodes", QStringLiteral(R"({"nodes":[{"type":"music","data":{"title":"a"}}],"nodes":[]})"));
    row("repeated data",
        QStringLiteral(R"({"nodes":[{"type":"music","data":{"title":"a"},"data":{"title":"b"}}]})"));
    row("numbers",
        card(QStringLiteral(
            R"({"releaseYear":-0,"durationSeconds":1.5e2,"a":[0,-1,2.0,1E-2,123456789012345678901]})")));
    row("whole number written with a fraction",
        card(QStringLiteral(R"({"releaseYear":2020.0,"durationSeconds":-0.0})")));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, and 9223372036854775807 is the
    // largest qint64, so the route by which a number becomes a field value shows here.
    row("large integers",
        card(QStringLiteral(R"({"releaseYear":9007199254740993,"durationSeconds":9223372036854775807})")));
    row("number out of range", card(QStringLiteral(R"({"title":"A","a":1e400})")));
    row("numbers near zero",
        card(QStringLiteral(R"({"releaseYear":1e-400,"durationSeconds":5e-324,"a":[-0e3,0.0,4.9e-324]})")));
    row("zeros", card(QStringLiteral(R"({"releaseYear":-0,"durationSeconds":0})")));
    row("escaped type", QStringLiteral(R"({"nodes":[{"type":"m\u0075sic","data":{"title":"a"}}]})"));
    row("leading zero", card(QStringLiteral(R"({"releaseYear":01})")));
    row("node that is no object", QStringLiteral(R"({"nodes":[{"type":"music","data":{"title":"a"}},3]})"));
    row("nodes no array", QStringLiteral(R"({"nodes":{"type":"music"}})"));
    row("no nodes", QStringLiteral(R"({"edges":[]})"));
    row("top level array", QStringLiteral(R"([{"nodes":[]}])"));
    row("byte order mark", QChar(0xFEFF) + card(QStringLiteral(R"({"title":"A"})")));
    row("trailing comma", QStringLiteral(R"({"nodes":[{"type":"music","data":{"title":"a"}},]})"));
    row("garbage after the document", card(QStringLiteral(R"({"title":"A"})")) + QStringLiteral("x"));
    row("unterminated", QStringLiteral(R"({"nodes":[{"type":"music","data":{"title":"a)"));
    row("empty", QString());
    row("deep nesting", card(QStringLiteral(R"({"title":"A","deep":%1%2})")
                                 .arg(QString(300, QLatin1Char('[')), QString(300, QLatin1Char(']')))));
}

void BoardMusicCardTest::readsAsQJsonDocumentDoes() {
    QFETCH(QString, document);
    std::optional<QList<BoardMusicCard>> expected;
    if (const std::optional<QList<QJsonObject>> data = boardMusicCardData(document)) {
        // Comes before the loop so that a readable document without cards gives an empty list,
        // which differs from no list at all.
        expected.emplace();
        for (const QJsonObject &object : *data)
            expected->append(BoardMusicCard::fromData(object));
    }
    const std::optional<QList<BoardMusicCard>> cards = boardMusicCards(document);
    // Presence is compared first; after that, a missing expected list means cards is missing too,
    // and neither may be dereferenced below.
    QCOMPARE(cards.has_value(), expected.has_value());
    if (!expected)
        return;
    // QCOMPARE returns from the method on a mismatch, so at(i) on both lists stays in range.
    QCOMPARE(cards->size(), expected->size());
    for (qsizetype i = 0; i < cards->size(); ++i) {
        const BoardMusicCard &a = cards->at(i);
        const BoardMusicCard &b = expected->at(i);
        QCOMPARE(a.isPlaceholder, b.isPlaceholder);
        QCOMPARE(a.kind, b.kind);
        QCOMPARE(a.title, b.title);
        QCOMPARE(a.subtitle, b.subtitle);
        QCOMPARE(a.artworkURL, b.artworkURL);
        QCOMPARE(a.musicKitID, b.musicKitID);
        QCOMPARE(a.albumTitle, b.albumTitle);
        QCOMPARE(a.releaseYear, b.releaseYear);
        QCOMPARE(a.durationSeconds, b.durationSeconds);
        // The sign of a zero, which == ignores.
        QCOMPARE(a.releaseYear && std::signbit(*a.releaseYear),
                 b.releaseYear && std::signbit(*b.releaseYear));
        QCOMPARE(a.durationSeconds && std::signbit(*a.durationSeconds),
                 b.durationSeconds && std::signbit(*b.durationSeconds));
    }
}

QTEST_GUILESS_MAIN(BoardMusicCardTest)
#include "tst_boardmusiccard.moc"
