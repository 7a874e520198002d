/*
 * Checks the form in which a finding travels: to JSON and back, and to and from the evidence rows
 * kept in the store. sample() supplies a finding that decodes, and the tests change single fields
 * of it to see what is refused, trimmed or kept. The last test sends a row through the wire form
 * and compares it with the store's own import copy, so a change to the cleaning rules on one side
 * has to be made on the other as well.
 */
#include "knowledge/SharedFinding.h"

#include "store/ImportKnowledgeOnce.h"

#include <QJsonDocument>
#include <QtTest>

using namespace lirn;

class SharedFindingTest : public QObject {
    Q_OBJECT
private slots:
    void jsonRoundTrip();
    void requiredAndOptionalKeys_data();
    void requiredAndOptionalKeys();
    void makeEvidence();
    void fromEvidence();
    void roundTripMatchesTheImportCopy();
};

// Leaves several optional fields, such as artistWork and locator, unset so that the JSON test can
// see them left out.
static SharedFinding sample() {
    SharedFinding f;
    f.subject = QStringLiteral("Subject");
    f.artist = QStringLiteral("Influence");
    f.relation = QStringLiteral("explicit_influence");
    f.speaker = QStringLiteral("Critic");
    f.quote = QStringLiteral("a quote");
    f.context = QStringLiteral("context");
    f.sourceURL = QStringLiteral("https://example.com/a");
    f.sourceTitle = QStringLiteral("Title");
    f.publisher = QStringLiteral("Paper");
    f.mediaType = QStringLiteral("written");
    f.directness = QStringLiteral("direct_quote");
    f.provider = QStringLiteral("gemini");
    f.model = QStringLiteral("m-1");
    f.method = kSharedFindingMethod;
    f.subjectKind = QStringLiteral("artist");
    f.authors = QStringList{QStringLiteral("W")};
    // Seconds since 1970 with a half second, which a double holds exactly, so comparing for
    // equality after the JSON trip is sound.
    f.created = 1'700'000'000.5;
    return f;
}

void SharedFindingTest::jsonRoundTrip() {
    const SharedFinding finding = sample();
    const QByteArray json = finding.toJson();
    // QJsonObject keeps its keys sorted, which would put "artist" first, so text that begins with
    // "subject" cannot come from serialising toJsonObject(). The comparison of parsed objects
    // below does not depend on order.
    QVERIFY(json.startsWith(R"({"subject":"Subject","artist":"Influence","relation":)"));
    QVERIFY(!json.contains("artistWork")); // absent optionals are left out
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QCOMPARE(object, finding.toJsonObject());
    QCOMPARE(SharedFinding::fromJson(object), finding);
    QCOMPARE(SharedFinding::listFromJson(SharedFinding::listToJson({finding, finding}))->size(), 2);
    // A document that is not an array gives no list at all, which differs from an empty list.
    QVERIFY(!SharedFinding::listFromJson(R"({"subject":"x"})")); // an object, not an array
}

void SharedFindingTest::requiredAndOptionalKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: removed
    QTest::addColumn<bool>("decodes");
    QTest::newRow("created missing") << "created" << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("created as text") << "created" << QJsonValue(QStringLiteral("1")) << false;
    // 1e20 s is 1e23 ms, far beyond the 9.2e18 that a signed 64-bit count of milliseconds can
    // hold; the negative row tests the other end.
    QTest::newRow("created beyond any date") << "created" << QJsonValue(1e20) << false;
    QTest::newRow("created far in the past") << "created" << QJsonValue(-1e20) << false;
    // A far but real date still decodes. The value is above 4,294,967,295, so a 32-bit limit on
    // seconds would wrongly refuse it.
    QTest::newRow("created in year 2200") << "created" << QJsonValue(7'258'118'400.0) << true;
    // For a required key null is as bad as missing, whereas the optional locator below may be
    // null.
    QTest::newRow("model null") << "model" << QJsonValue(QJsonValue::Null) << false;
    QTest::newRow("method missing") << "method" << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("locator null") << "locator" << QJsonValue(QJsonValue::Null) << true;
    QTest::newRow("authors missing") << "authors" << QJsonValue(QJsonValue::Undefined) << true;
    // One entry of the wrong type refuses the whole finding; the entry is not skipped.
    QTest::newRow("authors not text") << "authors" << QJsonValue(QJsonArray{1}) << false;
    QTest::newRow("unknown key") << "extra" << QJsonValue(true) << true;
}

void SharedFindingTest::requiredAndOptionalKeys() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, decodes);
    // The unchanged sample decodes, so the one key altered here accounts for the outcome of the
    // row.
    QJsonObject object = sample().toJsonObject();
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    QCOMPARE(SharedFinding::fromJson(object).has_value(), decodes);
}

// Covers the cleaning done on the way into the store: some fields are trimmed, some are taken as
// they are, and a few are derived from others.
void SharedFindingTest::makeEvidence() {
    SharedFinding finding = sample();
    // Both fields are blank, but artistWork is optional and becomes unset, while speaker is plain
    // text and becomes empty.
    finding.artistWork = QStringLiteral("   ");
    finding.speaker = QStringLiteral("   ");
    finding.subjectWork = QStringLiteral(" Debut ");
    finding.relation = QStringLiteral("Not_A_Relation");
    finding.sourceURL = QStringLiteral(" https://WWW.Example.com/a/?utm_medium=x ");
    finding.mediaType = QStringLiteral(" video ");
    finding.locator = QStringLiteral("p. 4");
    finding.created = 0;
    const QUuid id = QUuid::createUuid();
    const InfluenceEvidence row = finding.makeEvidence(id);
    QCOMPARE(row.id, id);
    QVERIFY(!row.artistWork);
    QCOMPARE(row.speaker, QString(""));
    QCOMPARE(row.subjectWork, std::optional<QString>(QStringLiteral("Debut")));
    // A relation outside the known set is kept as its raw text instead of being replaced or
    // refused.
    QCOMPARE(row.relationTypeRaw, QStringLiteral("Not_A_Relation"));
    QCOMPARE(row.sourceURL, QStringLiteral("https://WWW.Example.com/a/?utm_medium=x"));
    QCOMPARE(row.canonicalSourceURL, QStringLiteral("https://example.com/a"));
    QCOMPARE(row.sourceHost, QStringLiteral("example.com"));
    QCOMPARE(row.subjectArtistNormalized, QStringLiteral("subject"));
    // Taken over with its spaces, unlike the link and the works above.
    QCOMPARE(row.mediaType, QStringLiteral(" video "));
    QCOMPARE(row.locator, finding.locator);
    QCOMPARE(row.authors, finding.authors);
    QCOMPARE(row.subjectKind, finding.subjectKind);
    // The wire form carries no research ID, so a row made from it has none.
    QVERIFY(!row.researchID);
    QCOMPARE(row.discoveredAt, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    QCOMPARE(SharedFinding::fromEvidence(row, QString(), QString()).created, 0.0);

    // A value built in code with a date no clock can show never wraps to a far-past instant.
    finding.created = 1e20;
    // fromJson() refuses such a date, but a finding built in code does not pass through it, so
    // makeEvidence() has to handle the value itself and uses the start of 1970.
    QCOMPARE(finding.makeEvidence(id).discoveredAt, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
}

void SharedFindingTest::fromEvidence() {
    InfluenceEvidenceInit init;
    init.subjectArtist = QStringLiteral("S");
    init.influencedArtist = QStringLiteral("I");
    init.relationType = InfluenceRelationType::admiration;
    init.sourceURL = QStringLiteral("https://www.example.com/x/");
    // 1,234,567 ms becomes 1234.567 s in the finding: milliseconds in the row, seconds with a
    // fraction on the wire.
    init.discoveredAt = QDateTime::fromMSecsSinceEpoch(1'234'567, Qt::UTC);
    InfluenceEvidence row(init);
    row.researchID = QStringLiteral("r");
    const SharedFinding finding =
        SharedFinding::fromEvidence(row, QStringLiteral("model"), QStringLiteral("prov"));
    QCOMPARE(finding.subject, QStringLiteral("S"));
    QCOMPARE(finding.artist, QStringLiteral("I"));
    QCOMPARE(finding.relation, QStringLiteral("admiration"));
    QCOMPARE(finding.sourceURL, row.sourceURL); // not the canonical link
    // Model and provider come from the arguments of fromEvidence(), and the method is a fixed
    // text.
    QCOMPARE(finding.model, QStringLiteral("model"));
    QCOMPARE(finding.provider, QStringLiteral("prov"));
    QCOMPARE(finding.method, QStringLiteral("influences-v1"));
    QCOMPARE(finding.created, 1234.567);
    const FindingOrigin origin = makeFindingOrigin(row.id, finding, true);
    QCOMPARE(origin.findingID, row.id);
    QCOMPARE(origin.provider, QStringLiteral("prov"));
    QCOMPARE(origin.model, QStringLiteral("model"));
    QCOMPARE(origin.method, QStringLiteral("influences-v1"));
    QVERIFY(origin.remote);
}

void SharedFindingTest::roundTripMatchesTheImportCopy() {
    // The store's one-time import copies rows as a trip through the wire form would.
    InfluenceEvidence row;
    // The values are picked to set off the cleaning rules: outer spaces, a line break, blank
    // optionals, an accented letter, punctuation, an unknown relation and a link with a query.
    row.id = QUuid::createUuid();
    row.subjectArtist = QStringLiteral(" Zoë ");
    row.influencedArtist = QStringLiteral("The Band!");
    row.artistWork = QStringLiteral("  ");
    row.subjectWork = QStringLiteral(" Work ");
    row.subjectKind = QStringLiteral("album");
    row.relationTypeRaw = QStringLiteral("odd");
    row.speaker = QStringLiteral(" Speaker\n");
    row.quote = QStringLiteral(" q ");
    row.sourceURL = QStringLiteral(" https://www.example.com/p?ref=x ");
    row.authors = QStringList{QStringLiteral("A")};
    row.locator = QStringLiteral("12:00");
    row.researchID = QStringLiteral("res");
    row.publishedAt = QStringLiteral(" ");
    row.mediaType = QStringLiteral("audio");
    row.directness = QStringLiteral("clear_paraphrase");
    // Travels as 987654.321 s and has to come back as the same millisecond, or the last comparison
    // fails.
    row.discoveredAt = QDateTime::fromMSecsSinceEpoch(987'654'321, Qt::UTC);

    InfluenceEvidence viaWire = SharedFinding::fromEvidence(row, QString(), QString()).makeEvidence(row.id);
    // Put back by hand because the trip loses it, while the import copy starts from the full row.
    viaWire.researchID = row.researchID;
    const InfluenceEvidence copied = copyEvidenceForImport(row);
    QCOMPARE(viaWire.dto(), copied.dto());
    QCOMPARE(viaWire.id, copied.id);
    QCOMPARE(viaWire.subjectArtistNormalized, copied.subjectArtistNormalized);
    QCOMPARE(viaWire.influencedArtistNormalized, copied.influencedArtistNormalized);
    QCOMPARE(viaWire.subjectKind, copied.subjectKind);
    QCOMPARE(viaWire.authors, copied.authors);
    QCOMPARE(viaWire.locator, copied.locator);
    QCOMPARE(viaWire.discoveredAt, copied.discoveredAt);
}

QTEST_GUILESS_MAIN(SharedFindingTest)
#include "tst_sharedfinding.moc"
