// Strict decoding, equality and identity of the records the page sends.

#include "ai/page/WebCanvasCard.h"
#include "ai/page/WebCanvasManifestItem.h"
#include "canvas/page/CanvasMenuRequest.h"
#include "canvas/page/WebCanvasEdgeSelection.h"
#include "canvas/page/WebCardContext.h"
#include "support/ClusterSamples.h"

#include <QJsonDocument>
#include <QTest>

using namespace lirn;

namespace {

// Text that does not parse yields an empty object, which also lacks the required keys. A typing
// slip in a row that expects failure would thus pass for the wrong reason, so keep those rows
// valid JSON apart from the one fault they name.
QJsonObject obj(const QString &text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

const QString kEvidence = QStringLiteral(
    R"({"speaker":"S","quote":"Q","context":"C","sourceUrl":"https://a.example/x","sourceTitle":"T","publisher":"P",)"
    R"("publishedAt":"1999","relationType":"explicit_influence","directness":"direct","artistWork":"","subjectWork":""})");

} // namespace

class PageRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void card_data();
    void card();
    void cardEncodingLeavesAbsentKeysOut();
    void manifest_data();
    void manifest();
    void selection_data();
    void selection();
    void context_data();
    void context();
    void evidenceIdentity();
    // The rows come from the shared cluster samples, and the test fetches each one from their
    // "cluster" column.
    void evidenceIdentityKeepsWholeCharacters_data() { test::addClusterRows(); }
    void evidenceIdentityKeepsWholeCharacters();
    void selectionEqualityFollowsEvidenceOrder();
    void menuRequest_data();
    void menuRequest();
};

void PageRecordsTest::card_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("decodes");
    // These five keys are the required ones. Each row below adds to them or spoils one, so a
    // result can be traced to a single difference.
    const QString base =
        QStringLiteral(R"("shapeId":"s","musicKitId":"","kind":"song","title":"t","subtitle":"a")");
    QTest::newRow("required only") << "{" + base + "}" << true;
    // For an optional key null means the same as absent, while the null title in the last row is
    // refused because that key is required.
    QTest::newRow("null notes") << "{" + base + R"(,"notes":null})" << true;
    QTest::newRow("unknown keys ignored") << "{" + base + R"(,"whatever":[1,{"x":2}]})" << true;
    QTest::newRow("whole-number year") << "{" + base + R"(,"releaseYear":1999})" << true;
    QTest::newRow("year as text") << "{" + base + R"(,"releaseYear":"1999"})" << false;
    // A year has to be a whole number: 1999 decodes and 1999.5 is refused rather than rounded, and
    // one wrong optional value fails the entire card.
    QTest::newRow("fractional year") << "{" + base + R"(,"releaseYear":1999.5})" << false;
    QTest::newRow("duration as text") << "{" + base + R"(,"durationSeconds":"200"})" << false;
    QTest::newRow("no kind") << R"({"shapeId":"s","musicKitId":"","title":"t","subtitle":"a"})" << false;
    QTest::newRow("null title")
        << R"({"shapeId":"s","musicKitId":"","kind":"song","title":null,"subtitle":"a"})" << false;
}

void PageRecordsTest::card() {
    QFETCH(QString, json);
    QFETCH(bool, decodes);
    const auto card = WebCanvasCard::fromJson(obj(json));
    QCOMPARE(card.has_value(), decodes);
    if (card)
        QVERIFY(!card->notes);
}

void PageRecordsTest::cardEncodingLeavesAbsentKeysOut() {
    // The values are given by position, so a field inserted into WebCanvasCard shifts those after
    // it and this list has to change along with it.
    WebCanvasCard card{
        "s",  "m",          "song",      "t", "a", std::nullopt, QStringLiteral("lirn-art://item/m"),
        1999, std::nullopt, std::nullopt};
    const QJsonObject json = card.toJson();
    QVERIFY(!json.contains("albumTitle"));
    QVERIFY(!json.contains("notes"));
    // Encoding and decoding again must give back an equal card, so the keys left out have to
    // return as empty optionals. The hash line after this dereferences the result, which it
    // reaches only if this comparison passed.
    QCOMPARE(WebCanvasCard::fromJson(json), card);
    QCOMPARE(qHash(*WebCanvasCard::fromJson(json)), qHash(card));
}

void PageRecordsTest::manifest_data() {
    QTest::addColumn<QString>("json");
    // The number of decoded items, or -1 when the list as a whole is refused.
    QTest::addColumn<int>("count");
    const QString item = QStringLiteral(
        R"({"shapeId":"s","musicKitId":"","kind":"song","title":"t","subtitle":"a","x":0,"y":1.5,"w":10,"h":20})");
    QTest::newRow("two items") << "[" + item + "," + item + "]" << 2;
    // The second item lacks only x. The result is -1 and not 1, because a bad item is never
    // dropped quietly from the list.
    QTest::newRow("one item without x fails all")
        << "[" + item +
               R"(,{"shapeId":"s","musicKitId":"","kind":"song","title":"t","subtitle":"a","y":1,"w":1,"h":1}])"
        << -1;
    QTest::newRow("a non-object fails all") << "[" + item + ",3]" << -1;
}

void PageRecordsTest::manifest() {
    QFETCH(QString, json);
    QFETCH(int, count);
    const auto items = WebCanvasManifestItem::listFromJson(QJsonDocument::fromJson(json.toUtf8()).array());
    QCOMPARE(items ? int(items->size()) : -1, count);
}

void PageRecordsTest::selection_data() {
    QTest::addColumn<QString>("json");
    // The number of evidence items, or -1 when the selection does not decode. This keeps an empty
    // list, which is valid and gives 0, apart from a missing one.
    QTest::addColumn<int>("evidence");
    const QString base =
        QStringLiteral(R"("edgeId":"e","sourceTitle":"a","targetTitle":"b","label":"l","curatorNote":"")");
    QTest::newRow("no evidence key") << "{" + base + "}" << -1;
    QTest::newRow("empty evidence") << "{" + base + R"(,"evidence":[]})" << 0;
    QTest::newRow("one evidence") << "{" + base + R"(,"evidence":[)" + kEvidence + "]}" << 1;
    // The first item is complete and the second has only a speaker, which is enough to refuse the
    // whole selection.
    QTest::newRow("one bad evidence item")
        << "{" + base + R"(,"evidence":[)" + kEvidence + R"(,{"speaker":"S"}]})" << -1;
    // The empty evidence list is valid on its own and would give 0, so the -1 here comes from the
    // fractional count.
    QTest::newRow("source count fractional")
        << "{" + base + R"(,"independentSourceCount":1.5,"evidence":[]})" << -1;
}

void PageRecordsTest::selection() {
    QFETCH(QString, json);
    QFETCH(int, evidence);
    const auto selection = WebCanvasEdgeSelection::fromJson(obj(json));
    QCOMPARE(selection ? int(selection->evidence.size()) : -1, evidence);
}

void PageRecordsTest::context_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("decodes");
    // The quote is null on purpose: a connection may lack one and still decode.
    const QString connection = QStringLiteral(
        R"({"edgeId":"e","direction":"incoming","label":"l","curatorNote":"","quote":null,"neighborShapeId":"s2",)"
        R"("neighborMusicKitId":"","neighborKind":"song","neighborTitle":"U","neighborSubtitle":"B"})");
    QTest::newRow("with a connection")
        << QStringLiteral(R"({"shapeId":"s","title":"t","subtitle":"a","notes":"","connections":[%1]})")
               .arg(connection)
        << true;
    // Notes are required text here, unlike on a card, where null notes are accepted.
    QTest::newRow("null notes")
        << R"({"shapeId":"s","title":"t","subtitle":"a","notes":null,"connections":[]})" << false;
    QTest::newRow("no connections") << R"({"shapeId":"s","title":"t","subtitle":"a","notes":""})" << false;
    QTest::newRow("a bad connection")
        << R"({"shapeId":"s","title":"t","subtitle":"a","notes":"","connections":[{"edgeId":"e"}]})" << false;
}

void PageRecordsTest::context() {
    QFETCH(QString, json);
    QFETCH(bool, decodes);
    QCOMPARE(WebCardContext::fromJson(obj(json)).has_value(), decodes);
}

void PageRecordsTest::evidenceIdentity() {
    auto a = *WebEdgeEvidence::fromJson(obj(kEvidence));
    auto b = a;
    // Both quotes share their first 28 characters and differ only after them. The identity takes
    // in just those 28, so the two ids agree although the records are unequal.
    a.quote = QStringLiteral("0123456789012345678901234567-first ending");
    b.quote = QStringLiteral("0123456789012345678901234567-second ending");
    QCOMPARE(a.id(), b.id());
    QVERIFY(a != b);
    QCOMPARE(a.id(), QStringLiteral("https://a.example/x|S|0123456789012345678901234567"));

    // Characters, not UTF-16 units: a quote of 28 emoji is whole.
    QString emoji;
    // Thirty emoji take 60 UTF-16 units. A cut after 28 units would keep only 14 of them, whereas
    // a cut by characters keeps 28.
    for (int i = 0; i < 30; ++i)
        emoji += QString::fromUcs4(U"\U0001F3B5", 1);
    a.quote = emoji;
    // The id reads url, speaker, quote with bars between them, so section 2 is the quote.
    // Converting to UCS-4 makes each emoji count once.
    QCOMPARE(a.id().section(QLatin1Char('|'), 2).toUcs4().size(), 28);
}

void PageRecordsTest::evidenceIdentityKeepsWholeCharacters() {
    QFETCH(QString, cluster);
    auto evidence = *WebEdgeEvidence::fromJson(obj(kEvidence));
    // After 27 letters the first cluster is the 28th character and must survive whole, even when
    // it is built from several code points. The second cluster and the tail fall outside the
    // identity.
    evidence.quote = test::letters(27) + cluster + cluster + QStringLiteral(" and on");
    QCOMPARE(evidence.id(), QStringLiteral("https://a.example/x|S|") + test::letters(27) + cluster);
}

void PageRecordsTest::selectionEqualityFollowsEvidenceOrder() {
    auto first = *WebEdgeEvidence::fromJson(obj(kEvidence));
    auto second = first;
    second.speaker = QStringLiteral("Other");
    WebCanvasEdgeSelection a{"e", "a", "b", "l", "", std::nullopt, std::nullopt, {first, second}};
    WebCanvasEdgeSelection b = a;
    // The same two items in another order make a different selection. Once the order is restored,
    // the values are equal again and so must be their hashes.
    b.evidence = {second, first};
    QVERIFY(a != b);
    b.evidence = {first, second};
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));
}

void PageRecordsTest::menuRequest_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("decodes");
    // The parent entry carries children and no index, and the child an index and no children; both
    // forms decode. Coordinates may be fractional, while a fractional id is refused further down.
    QTest::newRow("nested")
        << R"({"id":1,"x":2.5,"y":3,"above":true,"entries":[{"title":"a","children":[{"title":"b","index":4}]}]})"
        << true;
    QTest::newRow("x as text") << R"({"id":1,"x":"2","y":3,"above":true,"entries":[]})" << false;
    QTest::newRow("entry without title")
        << R"({"id":1,"x":2,"y":3,"above":true,"entries":[{"index":1}]})" << false;
    // The fault is a numeric title one level down, so decoding has to check the children as
    // strictly as the top entries and carry their failure upwards.
    QTest::newRow("bad entry deep inside")
        << R"({"id":1,"x":2,"y":3,"above":false,"entries":[{"title":"a","children":[{"title":1}]}]})"
        << false;
    QTest::newRow("fractional id") << R"({"id":1.5,"x":2,"y":3,"above":false,"entries":[]})" << false;
}

void PageRecordsTest::menuRequest() {
    QFETCH(QString, json);
    QFETCH(bool, decodes);
    QCOMPARE(CanvasMenuRequest::fromJson(obj(json)).has_value(), decodes);
}

QTEST_MAIN(PageRecordsTest)
#include "tst_pagerecords.moc"
