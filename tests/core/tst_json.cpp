/*
 * Tests the JSON helpers for dates, strict and tolerant reading, parsing and writing. A strict
 * reader is one object on which members are read in turn; it remembers its first error, and nested
 * readers merge theirs into the parent. The tolerant functions each look up one member and treat a
 * wrong type as absent. Written output is compared byte for byte, so member order and the omission
 * of absent values are part of what is checked.
 */
#include "core/Json.h"

#include <QtTest>

using namespace lirn;

namespace {
// JSON fixtures are written with ' for " to stay readable.
QByteArray q(const char *text) {
    // Every apostrophe is replaced, so a fixture written this way can't contain one as text.
    return QByteArray(text).replace('\'', '"');
}
QJsonObject parse(const QByteArray &text) {
    // The result is unwrapped without a check, so this is only for text that holds a valid object.
    return parseJsonObject(text).value();
}
} // namespace

class JsonTest : public QObject {
    Q_OBJECT
private slots:
    void referenceDates_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("origin") << 0.0 << QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        // 86400 seconds are one day, which gives January 2, and the remaining .25 becomes 250 ms.
        QTest::newRow("fraction") << 86400.25 << QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 250), Qt::UTC);
        // Negative values count backwards from the origin, here across the turn of the year.
        QTest::newRow("before origin") << -1.0 << QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59), Qt::UTC);
        // From 1970 to 2001 there are 31 years with 8 leap days, or 11323 days; times 86400 that
        // is 978307200 seconds.
        QTest::newRow("unix epoch") << -978307200.0 << QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    }
    void referenceDates() {
        QFETCH(double, seconds);
        QFETCH(QDateTime, date);
        QCOMPARE(dateFromReferenceSeconds(seconds), date);
        QCOMPARE(referenceSecondsFromDate(date), seconds);
        // Another time zone names the same instant.
        QCOMPARE(referenceSecondsFromDate(date.toOffsetFromUtc(3600)), seconds);
    }

    void unrepresentableSecondsGiveInvalidDate() {
        QVERIFY(!dateFromReferenceSeconds(qQNaN()).isValid());
        QVERIFY(!dateFromReferenceSeconds(qInf()).isValid());
        // Beyond qint64 milliseconds: rounding such a number is undefined, so it is refused.
        QVERIFY(!dateFromReferenceSeconds(1e20).isValid());
        QVERIFY(!dateFromReferenceSeconds(-1e20).isValid());
        // Size alone is no reason to refuse: 8.64e12 seconds are 8.64e15 ms, well below the qint64
        // limit of about 9.2e18.
        QCOMPARE(dateFromReferenceSeconds(-8.64e12).isValid(), true);
    }

    void strictRequired_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // Members are read in the order s, n, i, b, a, o, l, d. Each failing row is valid up to
        // the member its error names, so a change in that order changes the expected errors.
        QTest::newRow("all present") << q("{'s':'x','n':1.5,'i':3,'b':true,'a':[],'o':{}, 'l':['p'],'d':10}")
                                     << QString();
        QTest::newRow("missing string")
            << q("{'n':1.5,'i':3,'b':true,'a':[],'o':{}, 'l':[],'d':1}") << u"s: missing"_qs;
        // n, i and the others are missing here too, but s fails before them.
        QTest::newRow("null is not a string") << q("{'s':null}") << u"s: expected a string, found null"_qs;
        QTest::newRow("number as string")
            << q("{'s':'x','n':'1.5'}") << u"n: expected a number, found a string"_qs;
        // 2.5 has the right JSON type and fails only by its value, so the message names no type
        // that was found.
        QTest::newRow("fraction is not an integer")
            << q("{'s':'x','n':1,'i':2.5}") << u"i: expected an integer"_qs;
        QTest::newRow("bool as number")
            << q("{'s':'x','n':1,'i':2,'b':1}") << u"b: expected a bool, found a number"_qs;
        // A plain array may hold numbers, as a does here, while l must hold strings throughout.
        // The missing d goes unreported.
        QTest::newRow("mixed string array") << q("{'s':'x','n':1,'i':2,'b':false,'a':[1],'o':{},'l':['a',1]}")
                                            << u"l: expected an array of strings"_qs;
    }
    void strictRequired() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        JsonReader reader(parseJsonObject(json).value());
        // The calls go on after a failure, since the reader records it instead of stopping the
        // caller.
        reader.requireString(u"s");
        reader.requireDouble(u"n");
        reader.requireInt(u"i");
        reader.requireBool(u"b");
        reader.requireArray(u"a");
        reader.requireObject(u"o");
        reader.requireStringArray(u"l");
        reader.requireDate(u"d");
        // Only the first failure is kept.
        QCOMPARE(reader.error(), error);
        QCOMPARE(reader.ok(), error.isEmpty());
    }

    void strictValuesRead() {
        // i is 2^53 + 1, which a double would round to 9007199254740992. The negative d puts the
        // date half a second before the origin.
        JsonReader reader(parse(q("{'s':'x','i':9007199254740993,'d':-0.5,'l':['a','b']}")));
        QCOMPARE(reader.requireString(u"s"), u"x"_qs);
        // Integers past 2^53 keep every digit.
        QCOMPARE(reader.requireInt(u"i"), Q_INT64_C(9007199254740993));
        QCOMPARE(reader.requireDate(u"d"), jsonReferenceDate().addMSecs(-500));
        QCOMPARE(reader.requireStringArray(u"l"), (QStringList{u"a"_qs, u"b"_qs}));
        QVERIFY(reader.ok());
    }

    void strictOptional() {
        JsonReader reader(parse(q("{'present':'x','nul':null,'num':2,'date':5}")));
        QCOMPARE(reader.optionalString(u"present"), std::optional<QString>(u"x"_qs));
        QCOMPARE(reader.optionalString(u"missing"), std::nullopt);
        // Null counts as absent for an optional member and leaves no error, whereas requireString
        // reports it.
        QCOMPARE(reader.optionalString(u"nul"), std::nullopt);
        QCOMPARE(reader.optionalInt(u"num"), std::optional<qint64>(2));
        QCOMPARE(reader.optionalDate(u"date"), std::optional(jsonReferenceDate().addSecs(5)));
        QCOMPARE(reader.optionalArray(u"nul"), std::nullopt);
        QVERIFY(reader.ok());
        // A wrong type is a failure, not an absence.
        QCOMPARE(reader.optionalBool(u"num"), std::nullopt);
        // The returned value looks the same for a wrong type and for an absent member, so a caller
        // has to ask ok() to tell them apart.
        QVERIFY(!reader.ok());
        QCOMPARE(reader.error(), u"num: expected a bool, found a number"_qs);
    }

    void nestedPathsInErrors() {
        const QJsonObject root = parse(q("{'items':[{'name':'a'},{'name':3}]}"));
        JsonReader reader(root);
        const QJsonArray items = reader.requireArray(u"items");
        for (int i = 0; i < items.size(); ++i) {
            // childPath yields a prefix such as items[1], which the child reader puts before its
            // own member names. An element that is no object would become an empty one through
            // toObject and fail on the missing name.
            JsonReader item(items[i].toObject(), reader.childPath(u"items", i));
            item.requireString(u"name");
            // Merging hands the child's error to the parent. Element 0 has none, so the first
            // error kept is that of element 1.
            reader.merge(item);
        }
        QCOMPARE(reader.error(), u"items[1].name: expected a string, found a number"_qs);
    }

    void tolerantIgnoresWrongTypes() {
        const QJsonObject o = parse(q("{'s':1,'n':'2','i':1.5,'b':'true','a':{},'o':[],'l':['x',2,'y'], "
                                      "'objs':[{'a':1},'no',{'b':2}],'ok':'yes','big':3}"));
        // Most members hold something close to the type asked for, such as '2' for a number or
        // 'true' for a bool, and it is not converted.
        QCOMPARE(tolerantString(o, u"s"), std::nullopt);
        QCOMPARE(tolerantDouble(o, u"n"), std::nullopt);
        QCOMPARE(tolerantInt(o, u"i"), std::nullopt);
        QCOMPARE(tolerantBool(o, u"b"), std::nullopt);
        QCOMPARE(tolerantArray(o, u"a"), std::nullopt);
        QCOMPARE(tolerantObject(o, u"o"), std::nullopt);
        QCOMPARE(tolerantString(o, u"missing"), std::nullopt);
        // An array is not dropped for one bad item: the 2 is skipped and both strings stay, and in
        // the same way objs keeps two of its three entries.
        QCOMPARE(tolerantStringArray(o, u"l"), std::optional(QStringList{u"x"_qs, u"y"_qs}));
        QCOMPARE(tolerantObjectArray(o, u"objs").size(), 2);
        QCOMPARE(tolerantString(o, u"ok"), std::optional<QString>(u"yes"_qs));
        QCOMPARE(tolerantInt(o, u"big"), std::optional<qint64>(3));
    }

    void parseRejectsWrongTopLevel() {
        QString error;
        QVERIFY(!parseJsonObject("[1]", &error));
        QVERIFY(!error.isEmpty());
        // The text breaks off after the colon, so this fails as malformed and not for its top
        // level.
        QVERIFY(!parseJsonObject("{\"a\":", &error));
        QVERIFY(!parseJsonArray("{}", &error));
        QVERIFY(parseJsonArray("[]", &error));
    }

    void writingLeavesOutAbsent() {
        QJsonObject o;
        putOptional(o, u"absent"_qs, std::optional<QString>());
        putOptional(o, u"text"_qs, std::optional<QString>(u"t"_qs));
        // Zero and false are values that are present, so both must be written.
        putOptional(o, u"count"_qs, std::optional<int>(0));
        putOptional(o, u"flag"_qs, std::optional<bool>(false));
        putOptional(o, u"when"_qs, std::optional(jsonReferenceDate().addSecs(60)));
        putOptional(o, u"noDate"_qs, std::optional<QDateTime>());
        // QJsonObject keeps its members sorted by name, so count comes first although text was put
        // in before it. The date is written as 60, its seconds since the reference date.
        QCOMPARE(compactJson(o), q("{'count':0,'flag':false,'text':'t','when':60}"));
    }

    // QJsonDocument holds an object or an array at the top level, so lone scalars need separate
    // handling when written.
    void compactScalars_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("string with quote") << QJsonValue(u"a\"b"_qs) << QByteArray("\"a\\\"b\"");
        QTest::newRow("fraction") << QJsonValue(0.1) << QByteArray("0.1");
        QTest::newRow("integer") << QJsonValue(42) << QByteArray("42");
        QTest::newRow("bool") << QJsonValue(true) << QByteArray("true");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QByteArray("null");
        QTest::newRow("array") << QJsonValue(QJsonArray{1, u"x"_qs}) << q("[1,'x']");
    }
    void compactScalars() {
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, json);
        QCOMPARE(compactJson(value), json);
    }

    void orderedWriterKeepsDeclaredOrder() {
        // z is added before a to tell call order from the sorted order a QJsonObject would give.
        const QByteArray inner = OrderedJsonWriter().add(u"z"_qs, 1).add(u"a"_qs, 2).toJson();
        // An absent optional leaves out the name as well, with no null in its place. addRaw
        // inserts JSON that is already written without quoting it, so the caller must pass valid
        // JSON; 1500 ms come out as 1.5.
        const QByteArray text = OrderedJsonWriter()
                                    .add(u"name"_qs, u"Zoë \"Z\""_qs)
                                    .addOptional(u"missing"_qs, std::optional<QString>())
                                    .addOptional(u"count"_qs, std::optional<int>(3))
                                    .addOptional(u"tags"_qs, std::optional(QStringList{u"b"_qs}))
                                    .addDate(u"at"_qs, jsonReferenceDate().addMSecs(1500))
                                    .addRaw(u"inner"_qs, inner)
                                    .addRaw(u"list"_qs, jsonArrayOfRaw({inner, inner}))
                                    .toJson();
        const QByteArray expected = "{\"name\":\"Zo\xc3\xab \\\"Z\\\"\",\"count\":3,\"tags\":[\"b\"],"
                                    "\"at\":1.5,\"inner\":{\"z\":1,\"a\":2},"
                                    "\"list\":[{\"z\":1,\"a\":2},{\"z\":1,\"a\":2}]}";
        QCOMPARE(text, expected);
        // addRaw passes text through as it is, so the assembled whole is parsed once more as a
        // check.
        QVERIFY(parseJsonObject(text));
    }

    // The cut runs from the first opening brace to the last closing one. Without such a pair, the
    // text is only trimmed.
    void cutToOutermostObject_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sentences around")
            << u"Sure! {\"a\":{\"b\":1}} Hope it helps."_qs << u"{\"a\":{\"b\":1}}"_qs;
        QTest::newRow("code fence") << u"```json\n{\"a\":1}\n```"_qs << u"{\"a\":1}"_qs;
        QTest::newRow("no brace") << u"  no json here \n"_qs << u"no json here"_qs;
        // Both braces are there but in the wrong order, so nothing lies between them to keep.
        QTest::newRow("closing before opening") << u" } text { "_qs << u"} text {"_qs;
        // Braces are not matched up, so the result is two objects with words between them, which a
        // parser then has to refuse.
        QTest::newRow("two objects kept together")
            << u"x {\"a\":1} and {\"b\":2} y"_qs << u"{\"a\":1} and {\"b\":2}"_qs;
    }
    void cutToOutermostObject() {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QCOMPARE(cutToOutermostJsonObject(reply), expected);
    }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
