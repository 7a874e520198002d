// The JSON text reader: standard JSON taken and nothing else, values read as the platform's
// parser reads them.
#include "core/JsonView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <array>
#include <cmath>

using namespace lirn;

// The tests parse bytes into a Document and walk JsonView values from its root. They cover the
// standard check, the narrower sameAsQt check, and parsing that recognises repeated containers.
// Where Qt can read the same text, its answer often serves as the expected value. Each test that
// reads views keeps the text and the document in local variables until it is done with them.
class JsonViewTest : public QObject {
    Q_OBJECT

private slots:
    void acceptsStandardJson_data();
    void acceptsStandardJson();
    void readsMembersAndElements();
    void decodesStrings_data();
    void decodesStrings();
    void readsAsQtWhenChecked_data();
    void readsAsQtWhenChecked();
    void readsNumbersOutOfRangeAsTheNearestDouble();
    void findsRepeatedMembers();
    void marksContainersWrittenAlike();
    void keepsTheNestingLimitForRepeats();
};

// Raw literals hand backslashes to the parser as JSON escapes. The row with the tab uses an
// ordinary literal instead, so that a real tab byte stands inside the string, which JSON forbids.
void JsonViewTest::acceptsStandardJson_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // Scalars at the top level and blanks around tokens are legal JSON, so both appear among the
    // accepted rows.
    for (const char *text : {R"({"a":[1,-2.5e3,true,false,null,"x"],"b":{}})", R"( [ ] )", R"("\u00e9\n")",
                             "0", "-0.5", "1E+2", R"({"a" : 1 , "b":[ 2 ]})"})
        QTest::newRow(text) << QByteArray(text) << true;
    // Stricter than the platform's parser, which lets some of these pass: stored texts come
    // from its writer, which never writes them.
    for (const char *text : {R"({"a":1,})",
                             R"([1,])",
                             R"({"a" 1})",
                             "01",
                             "1.",
                             "-",
                             ".5",
                             "1e",
                             R"("\x")",
                             R"("\u12")",
                             "\"tab\there\"",
                             R"("open)",
                             "[1",
                             "{",
                             "}",
                             "nul",
                             "truex",
                             "[1] [2]",
                             "",
                             R"({"a":1}})",
                             R"({1:2})",
                             R"(["a","b")"})
        QTest::newRow(text) << QByteArray(text) << false;
    // The brackets are balanced in both rows, so depth is the only thing that can decide. The
    // limit of the standard check lies somewhere from 1000 to 1999 levels.
    QTest::newRow("nesting up to the limit") << QByteArray(1000, '[') + QByteArray(1000, ']') << true;
    QTest::newRow("nesting beyond the limit") << QByteArray(2000, '[') + QByteArray(2000, ']') << false;
}

void JsonViewTest::acceptsStandardJson() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // The comparison with Qt that follows is limited to objects and arrays, because QJsonDocument
    // does not take a lone scalar as a document.
    QCOMPARE(JsonView::Document::parse(text).has_value(), valid);
    // Every text taken is one the platform reads too.
    if (valid && (text.trimmed().startsWith('{') || text.trimmed().startsWith('[')))
        QVERIFY(!QJsonDocument::fromJson(text).isNull());
}

void JsonViewTest::readsMembersAndElements() {
    // title occurs twice, and step is spelled with an escape in its name. The lookups below thus
    // show that the last duplicate wins and that names are compared after decoding.
    const QByteArray text = R"({"title":"One","n":[1,{"x":2.5},"t",true,false,null],"title":"Last","e":"",)"
                            R"("s\u0074ep":"escaped key"})";
    const std::optional<JsonView::Document> document = JsonView::Document::parse(text);
    QVERIFY(document);
    const JsonView root = document->root();
    QVERIFY(root.isObject());
    QCOMPARE(root.value(QLatin1StringView("title")).toString(), QStringLiteral("Last"));
    QCOMPARE(root.value(QLatin1StringView("step")).toString(), QStringLiteral("escaped key"));
    QVERIFY(root.value(QLatin1StringView("e")).isString());
    // A missing member gives a view of type absent instead of a failure, so it can be queried like
    // any other. The empty string before it is still a string.
    QVERIFY(!root.value(QLatin1StringView("missing")).isString());
    QCOMPARE(root.value(QLatin1StringView("missing")).type(), JsonView::Type::absent);

    QList<JsonView::Type> types;
    // The callback returns true each time to go on, and all six elements arrive in document order.
    root.value(QLatin1StringView("n")).forEachElement([&types](const JsonView &element) {
        types.append(element.type());
        return true;
    });
    QCOMPARE(types,
             (QList<JsonView::Type>{JsonView::Type::number, JsonView::Type::object, JsonView::Type::string,
                                    JsonView::Type::boolean, JsonView::Type::boolean, JsonView::Type::null}));
    double x = 0;
    bool sawTrue = false;
    root.value(QLatin1StringView("n")).forEachElement([&](const JsonView &element) {
        // Asking for x only on the object keeps the other elements from overwriting it with the
        // fallback -1.
        if (element.isObject())
            x = element.value(QLatin1StringView("x")).toDouble(-1);
        // true and false share the type boolean, so isTrue is what tells them apart.
        sawTrue = sawTrue || element.isTrue();
        return true;
    });
    QCOMPARE(x, 2.5);
    QVERIFY(sawTrue);
    // A string is not converted to a number; the fallback comes back.
    QCOMPARE(root.value(QLatin1StringView("title")).toDouble(-1), -1.0);
}

void JsonViewTest::decodesStrings_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray(R"("plain text")");
    QTest::newRow("escapes") << QByteArray(R"("a\"b\\c\/d\b\f\n\r\t")");
    QTest::newRow("unicode escapes and a surrogate pair") << QByteArray(R"("caf\u00e9 \ud83c\udfb7 \u0041")");
    // This row has UTF-8 sequences of two, three and four bytes, in that order.
    QTest::newRow("UTF-8 as written") << QByteArray("\"Bj\xc3\xb6rk \xe2\x80\x94 \xf0\x9f\x8e\xb7\"");
    // 75 plain characters come before the escape, which puts it in the fifth block of sixteen,
    // with more plain text after it.
    QTest::newRow("long text past sixteen bytes with an escape late") << QByteArray(
        R"("a text that is long enough to be scanned in several blocks of sixteen bytes\n, end")");
}

void JsonViewTest::decodesStrings() {
    QFETCH(QByteArray, text);
    const std::optional<JsonView::Document> document = JsonView::Document::parse(text);
    QVERIFY(document);
    // Qt needs an array around a lone string, so the text is wrapped and element 0 is taken.
    const QString expected = QJsonDocument::fromJson('[' + text + ']').array().at(0).toString();
    QCOMPARE(document->root().toString(), expected);
}

// A text the stricter check takes must read as QJsonDocument reads it; the rest is refused.
void JsonViewTest::readsAsQtWhenChecked_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("taken");
    // Integers past 2^53 or even past 64 bits are still taken, since the double read from them is
    // required to match Qt's.
    for (const char *text : {"0", "-7", "1.5", "-2.5e3", "123456789012345678901", "9007199254740993",
                             "1e-300", R"("caf\u00e9 \u0000")"})
        QTest::newRow(text) << QByteArray(text) << true;
    // These rows are legal JSON that the standard check takes, as the test itself confirms. The
    // narrower check refuses zeros written in other ways than these rows' plain 0 above, numbers
    // outside the range of a double, and surrogate escapes, even when they form a proper pair.
    for (const char *text : {"-0", "0.0", "-0e3", "1e-400", "1e400", R"("\ud83c\udfb5")", R"("\udc00")"})
        QTest::newRow(text) << QByteArray(text) << false;
    // 300 levels are too many under sameAsQt, although the standard check takes 1000.
    QTest::newRow("deep nesting") << QByteArray(300, '[') + QByteArray(300, ']') << false;
}

void JsonViewTest::readsAsQtWhenChecked() {
    QFETCH(QByteArray, text);
    QFETCH(bool, taken);
    const std::optional<JsonView::Document> document =
        JsonView::Document::parse(text, JsonView::Check::sameAsQt);
    QCOMPARE(document.has_value(), taken);
    // Refusal must come from the narrower check alone, so each text also has to pass the standard
    // one.
    QVERIFY(JsonView::Document::parse(text).has_value());
    if (!document)
        return;
    const QJsonValue expected = QJsonDocument::fromJson('[' + text + ']').array().at(0);
    const JsonView root = document->root();
    QCOMPARE(root.toString(), expected.toString());
    // Both getters run for every row. A string gives the fallback 1 here, just as a number gives
    // an empty text above, and Qt must agree in either case.
    const double number = root.toDouble(1);
    QCOMPARE(number, expected.toDouble(1));
    // -0.0 and 0.0 compare equal, so a lost minus sign would show only in the sign bit.
    QCOMPARE(std::signbit(number), std::signbit(expected.toDouble(1)));
}

// Numbers no double holds pass the standard check and read as the nearest double of their sign.
void JsonViewTest::readsNumbersOutOfRangeAsTheNearestDouble() {
    const double infinity = std::numeric_limits<double>::infinity();
    const QByteArray nines(400, '9');
    const QByteArray zeros(400, '0');
    // Neither the digits nor the exponent decide alone. 400 nines with e-50 are still about 1e350,
    // above the largest double of about 1.8e308, while 1 with 400 zeros and e-800 is 1e-400 and
    // becomes zero. -2e-324 is less than half the smallest double, about 4.9e-324, so it rounds to
    // zero and keeps its sign.
    const QList<std::pair<QByteArray, double>> cases{
        {"1e400", infinity},       {"-1e400", -infinity}, {"1e-400", 0.0},
        {"-2e-324", -0.0},         {nines, infinity},     {nines + "e-50", infinity},
        {"0." + zeros + "1", 0.0}, {"0.00001e-320", 0.0}, {"1" + zeros + "e-800", 0.0}};
    for (const auto &[text, expected] : cases) {
        const std::optional<JsonView::Document> document = JsonView::Document::parse(text);
        QVERIFY2(document, text.constData());
        // The fallback 1 equals none of the expected values, so a number that could not be read
        // fails the comparison.
        const double read = document->root().toDouble(1);
        QVERIFY2(read == expected && std::signbit(read) == std::signbit(expected), text.left(20).constData());
    }
}

void JsonViewTest::findsRepeatedMembers() {
    const QByteArray text = R"({"a":1,"b":2,"b":3,"c":{"a":4}})";
    const std::optional<JsonView::Document> document = JsonView::Document::parse(text);
    QVERIFY(document);
    // The results come in the order of the names asked for. The a inside c lies one level down and
    // is no repeat, and the doubled b does no harm because it is not requested.
    const std::optional<std::array<JsonView, 2>> distinct =
        document->root().distinctMembers<2>({QLatin1StringView("a"), QLatin1StringView("c")});
    QVERIFY(distinct);
    QCOMPARE((*distinct)[0].toDouble(0), 1.0);
    QVERIFY((*distinct)[1].isObject());
    // Once b is asked for, its second occurrence makes the whole result empty, while value()
    // settles for the last one, 3.
    QVERIFY(!document->root().distinctMembers<1>({QLatin1StringView("b")}));
    QCOMPARE(document->root().value(QLatin1StringView("b")).toDouble(0), 3.0);
}

// Stored results write each reference again in every finding that cites it: such repeats
// share a key and read exactly like the first.
void JsonViewTest::marksContainersWrittenAlike() {
    const QByteArray reference =
        R"({"sourceUrl":"https://example.org/a","quote":"A quotation long enough","tags":["x",1.5,true]})";
    // Only the last letter of the address differs, so both texts have the same length and shape
    // and must be told apart by content.
    const QByteArray other =
        R"({"sourceUrl":"https://example.org/b","quote":"A quotation long enough","tags":["x",1.5,true]})";
    const QByteArray text = "{\"references\":[" + reference + "," + other +
                            "],\"findings\":[{\"evidence\":[" + other + "," + reference +
                            "]},{\"evidence\":[" + reference + "]}]}";
    const std::optional<JsonView::Document> document =
        JsonView::Document::parse(text, JsonView::Check::standard, JsonView::Repeats::recognised);
    QVERIFY(document);
    QList<JsonView> references;
    // members returns one view for each name, in the order asked for, which lets both be bound at
    // once.
    const auto [top, findings] =
        document->root().members<2>({QLatin1StringView("references"), QLatin1StringView("findings")});
    // The comma operator appends the view and then yields true, so the iteration continues.
    top.forEachElement([&](const JsonView &element) { return references.append(element), true; });
    findings.forEachElement([&](const JsonView &finding) {
        finding.value(QLatin1StringView("evidence")).forEachElement([&](const JsonView &element) {
            return references.append(element), true;
        });
        return true;
    });
    QCOMPARE(references.size(), 5);
    // Each entry is the index of the first container with the same text. The document holds
    // reference, other, then other, reference in the first finding, and reference in the second.
    const QList<int> expected{0, 1, 1, 0, 0};
    for (qsizetype i = 0; i < references.size(); ++i) {
        const JsonView &seen = references.at(i);
        QCOMPARE(seen.repeatKey(), references.at(expected.at(i)).repeatKey());
        // raw() must give exactly the bytes of the container, for a repeat as well as for the
        // first one.
        QCOMPARE(QByteArrayView(seen.raw().data(), qsizetype(seen.raw().size())),
                 QByteArrayView(expected.at(i) ? other : reference));
        QCOMPARE(seen.value(QLatin1StringView("sourceUrl")).toString(),
                 expected.at(i) ? u"https://example.org/b"_qs : u"https://example.org/a"_qs);
        QList<JsonView::Type> tags;
        seen.value(QLatin1StringView("tags")).forEachElement([&](const JsonView &tag) {
            return tags.append(tag.type()), true;
        });
        QCOMPARE(tags, (QList<JsonView::Type>{JsonView::Type::string, JsonView::Type::number,
                                              JsonView::Type::boolean}));
    }
    QVERIFY(references.at(0).repeatKey() != references.at(1).repeatKey());
    // The members after a repeat are read from their own place.
    QCOMPARE(references.at(4).value(QLatin1StringView("tags")).raw(), std::string_view(R"(["x",1.5,true])"));

    // Unless asked for, every container keeps a number of its own.
    const std::optional<JsonView::Document> plain = JsonView::Document::parse(text);
    QVERIFY(plain);
    const JsonView first = plain->root().value(QLatin1StringView("references"));
    QList<std::uint32_t> keys;
    first.forEachElement([&](const JsonView &element) { return keys.append(element.repeatKey()), true; });
    plain->root().value(QLatin1StringView("findings")).forEachElement([&](const JsonView &finding) {
        finding.value(QLatin1StringView("evidence")).forEachElement([&](const JsonView &element) {
            return keys.append(element.repeatKey()), true;
        });
        return true;
    });
    // A set drops equal keys, so a size of 5 means that all five differ, although their texts are
    // only two.
    QCOMPARE(QSet<std::uint32_t>(keys.begin(), keys.end()).size(), 5);
}

// A repeat may lie deeper than the container it copies: the limit holds for it all the same.
void JsonViewTest::keepsTheNestingLimitForRepeats() {
    const QByteArray deep =
        QByteArray(250, '[') + "\"a text long enough to be remembered\"" + QByteArray(250, ']');
    // The outer array adds one level to the 250 of deep, so this text reaches 251, which sameAsQt
    // still takes.
    const QByteArray shallow = '[' + deep + ',' + deep + ']';
    constexpr JsonView::Repeats recognised = JsonView::Repeats::recognised;
    QVERIFY(JsonView::Document::parse(shallow, JsonView::Check::sameAsQt, recognised));
    // The second copy now starts ten levels further down: 1 + 10 + 250 makes 261. The first copy
    // has already passed at 251, so recognising the repeat must not skip adding its depth to the
    // place where it stands.
    const QByteArray deeper = '[' + deep + ',' + QByteArray(10, '[') + deep + QByteArray(10, ']') + ']';
    QVERIFY(!JsonView::Document::parse(deeper, JsonView::Check::sameAsQt, recognised));
    // The standard check takes the same text, which leaves the lower limit of sameAsQt as the
    // reason for the refusal above.
    QVERIFY(JsonView::Document::parse(deeper, JsonView::Check::standard, recognised));
}

QTEST_GUILESS_MAIN(JsonViewTest)
#include "tst_jsonview.moc"
