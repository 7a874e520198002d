// The JSON text reader: standard JSON taken and nothing else, values read as the platform's
// parser reads them.
#include "core/JsonView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lirn;

class JsonViewTest : public QObject {
    Q_OBJECT

private slots:
    void acceptsStandardJson_data();
    void acceptsStandardJson();
    void readsMembersAndElements();
    void decodesStrings_data();
    void decodesStrings();
};

void JsonViewTest::acceptsStandardJson_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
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
    QTest::newRow("nesting up to the limit") << QByteArray(1000, '[') + QByteArray(1000, ']') << true;
    QTest::newRow("nesting beyond the limit") << QByteArray(2000, '[') + QByteArray(2000, ']') << false;
}

void JsonViewTest::acceptsStandardJson() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QCOMPARE(JsonView::Document::parse(text).has_value(), valid);
    // Every text taken is one the platform reads too.
    if (valid && (text.trimmed().startsWith('{') || text.trimmed().startsWith('[')))
        QVERIFY(!QJsonDocument::fromJson(text).isNull());
}

void JsonViewTest::readsMembersAndElements() {
    const QByteArray text = R"({"title":"One","n":[1,{"x":2.5},"t",true,false,null],"title":"Last","e":"",)"
                            R"("s\u0074ep":"escaped key"})";
    const std::optional<JsonView::Document> document = JsonView::Document::parse(text);
    QVERIFY(document);
    const JsonView root = document->root();
    QVERIFY(root.isObject());
    QCOMPARE(root.value(QLatin1StringView("title")).toString(), QStringLiteral("Last"));
    QCOMPARE(root.value(QLatin1StringView("step")).toString(), QStringLiteral("escaped key"));
    QVERIFY(root.value(QLatin1StringView("e")).isString());
    QVERIFY(!root.value(QLatin1StringView("missing")).isString());
    QCOMPARE(root.value(QLatin1StringView("missing")).type(), JsonView::Type::absent);

    QList<JsonView::Type> types;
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
        if (element.isObject())
            x = element.value(QLatin1StringView("x")).toDouble(-1);
        sawTrue = sawTrue || element.isTrue();
        return true;
    });
    QCOMPARE(x, 2.5);
    QVERIFY(sawTrue);
    QCOMPARE(root.value(QLatin1StringView("title")).toDouble(-1), -1.0);
}

void JsonViewTest::decodesStrings_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("plain") << QByteArray(R"("plain text")");
    QTest::newRow("escapes") << QByteArray(R"("a\"b\\c\/d\b\f\n\r\t")");
    QTest::newRow("unicode escapes and a surrogate pair") << QByteArray(R"("caf\u00e9 \ud83c\udfb7 \u0041")");
    QTest::newRow("UTF-8 as written") << QByteArray("\"Bj\xc3\xb6rk \xe2\x80\x94 \xf0\x9f\x8e\xb7\"");
    QTest::newRow("long text past sixteen bytes with an escape late") << QByteArray(
        R"("a text that is long enough to be scanned in several blocks of sixteen bytes\n, end")");
}

void JsonViewTest::decodesStrings() {
    QFETCH(QByteArray, text);
    const std::optional<JsonView::Document> document = JsonView::Document::parse(text);
    QVERIFY(document);
    const QString expected = QJsonDocument::fromJson('[' + text + ']').array().at(0).toString();
    QCOMPARE(document->root().toString(), expected);
}

QTEST_GUILESS_MAIN(JsonViewTest)
#include "tst_jsonview.moc"
