// The research index built from small payloads that show each rule.
#include "ai/ResearchIndex.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace lirn;
using Relation = ResearchIndex::Relation;

namespace {

// Malformed JSON parses to a null document, whose object() is empty. A slip in a literal therefore
// shows up as an empty payload in the checks, not as a parse error here.
QJsonObject parse(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Card a has no musicKitId, so its id is built from the lowercased title and artist, with the
// artist taken from "subtitle". Card b has one, so its id is album:1. The third entry has an empty
// title and must not become an entity.
const char *kContext = R"({"entities":[
    {"id":"a","title":"Blue Train","kind":"album","subtitle":"John Coltrane"},
    {"id":"b","title":"Giant Steps","kind":"album","artist":"John Coltrane","musicKitId":"1"},
    {"id":"bad","title":"","kind":"album"}]})";

// Without LIRN_SOURCE_DIR the path starts at the file system root. A file that cannot be opened
// gives a null value, which callers see as an empty array or object.
QJsonValue fixture(const char *name) {
    QFile file(qEnvironmentVariable("LIRN_SOURCE_DIR") + QStringLiteral("/tests/ai/fixtures/researchindex/") +
               QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Both shapes are needed: the cases are read as a list, the expected indexes as an object
    // keyed by case name.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// A link holds references into the index's own strings, so both ends are resolved through
// string(). The order of the links is kept, which means that comparing these lists also checks the
// order in which the index makes them.
QStringList linkTexts(const ResearchIndex &index) {
    QStringList texts;
    for (const ResearchIndex::Link &link : index.links)
        texts.append(index.string(link.from) + u" -" + ResearchIndex::relationRawValue(link.relation) +
                     u"-> " + index.string(link.to));
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class ResearchIndexTest : public QObject {
    Q_OBJECT

private slots:
    void findings_data();
    void findings();
    void references();
    void bridge();
    void itemsEdgesAndScenes();
    void emptyInputs();
    void recordedIndexes_data();
    void recordedIndexes();
};

// The id "gone" is not in kContext. The item rows list it so that a finding with an unknown card
// is covered too.
void ResearchIndexTest::findings_data() {
    QTest::addColumn<ResearchAction>("purpose");
    QTest::addColumn<QString>("finding");
    QTest::addColumn<QStringList>("links");
    const QString item = QStringLiteral(
        R"({"ids":["a","b","gone"],"item":{"title":"Kind of Blue","kind":"album","subtitle":"Miles Davis"}})");
    // The links of the two rows with an item are spelled out in the test, from the ids.
    QTest::newRow("legacy: cards to the item") << ResearchAction::legacy << item << QStringList();
    QTest::newRow("influences: item to the cards") << ResearchAction::influences << item << QStringList();
    // With two cards, no item and no relationType, the expected link is a comparison from the
    // first id to the second.
    QTest::newRow("guide pair, comparison")
        << ResearchAction::guide << QStringLiteral(R"({"ids":["a","b"]})")
        << QStringList{"album:blue train|john coltrane -comparison-> album:1"};
    // The same pair with a relationType: the given relation replaces the comparison, the direction
    // stays.
    QTest::newRow("credits pair with sample")
        << ResearchAction::credits << QStringLiteral(R"({"ids":["a","b"],"relationType":"sample"})")
        << QStringList{"album:blue train|john coltrane -sample-> album:1"};
    // The ids a, b, a name two distinct cards, yet no link is expected.
    QTest::newRow("three cards, no link")
        << ResearchAction::missing << QStringLiteral(R"({"ids":["a","b","a"]})") << QStringList();
}

// The row's finding is wrapped as the one element of "findings". Ids have the form
// kind:title|artist in lower case, so Kind of Blue by Miles Davis becomes album:kind of blue|miles
// davis.
void ResearchIndexTest::findings() {
    QFETCH(ResearchAction, purpose);
    QFETCH(QString, finding);
    QFETCH(QStringList, links);
    QJsonObject payload;
    payload.insert(QStringLiteral("findings"),
                   QJsonArray{QJsonDocument::fromJson(finding.toUtf8()).object()});
    const ResearchIndex index = ResearchIndex::build(purpose, payload, parse(kContext));
    const QString itemID = QStringLiteral("album:kind of blue|miles davis");
    const QString a = QStringLiteral("album:blue train|john coltrane");
    const QString b = QStringLiteral("album:1");
    // For these two purposes the empty list from the table is replaced. The direction is the
    // point: legacy links run from the cards to the item, influences links from the item to the
    // cards. There are two links for three ids, because "gone" must add none.
    if (purpose == ResearchAction::legacy)
        links = {a + u" -influence-> " + itemID, b + u" -influence-> " + itemID};
    else if (purpose == ResearchAction::influences)
        links = {itemID + u" -influence-> " + a, itemID + u" -influence-> " + b};
    QCOMPARE(linkTexts(index), links);
    // An entity made from the untitled card would have an empty title and an empty artist, hence
    // the id album:|.
    QVERIFY(!index.entity(u"album:|"));
}

// The four references differ in scheme, in the fields present and in the type of passageMatched,
// so the checks below show which field decides what.
void ResearchIndexTest::references() {
    const QJsonObject payload = parse(R"({"essay":"An essay.","references":[
        {"sourceUrl":"https://www.example.org/a/?utm_source=x","sourceTitle":"A","quote":"q1","directness":"direct_quote",
         "authors":["Ann Writer"],"speaker":"Sam Speaker","publisher":"The Paper","passageMatched":true},
        {"sourceUrl":"http://example.org/b"},
        {"sourceUrl":"https://example.net/c","context":"ctx","providerCited":true,"speaker":""},
        {"sourceUrl":"https://example.com/d","passageMatched":"true"}]})");
    const ResearchIndex index = ResearchIndex::build(ResearchAction::liner, payload, parse(kContext));
    // Four references give three passages. The second passage below carries "ctx" from the third
    // reference, so the plain http link before it made none. The last reference still has a
    // passage although it has neither quote nor context.
    QCOMPARE(index.passages.size(), 3);
    // The id drops www, the trailing slash and the utm_source parameter, so variants of one link
    // share one article.
    QCOMPARE(index.string(index.passages.at(0).source), QStringLiteral("article:https://example.org/a"));
    QCOMPARE(index.passages.at(0).kind, ResearchIndex::PassageKind::quotation);
    QCOMPARE(index.passages.at(0).check, ResearchIndex::PassageCheck::passage);
    // Where a reference has no quote, its context becomes the text of the passage, and the kind is
    // paraphrase.
    QCOMPARE(index.string(index.passages.at(1).text), QStringLiteral("ctx"));
    QCOMPARE(index.passages.at(1).kind, ResearchIndex::PassageKind::paraphrase);
    // providerCited alone reaches the link level. The passage level above came with
    // passageMatched.
    QCOMPARE(index.passages.at(1).check, ResearchIndex::PassageCheck::link);
    // Here passageMatched is the string "true", not a boolean, and must not count as a match.
    QCOMPARE(index.passages.at(2).check, ResearchIndex::PassageCheck::unchecked);
    const ResearchIndex::Entity *article = index.entity(u"article:https://example.com/d");
    QVERIFY(article);
    // Without a sourceTitle the address itself serves as the title.
    QCOMPARE(index.string(article->title), QStringLiteral("https://example.com/d"));
    // The empty speaker of the third reference makes no person and no link. People and
    // publications have no artist, so their ids end in a bare bar.
    QCOMPARE(linkTexts(index),
             (QStringList{"person:ann writer| -author-> article:https://example.org/a",
                          "person:sam speaker| -speaker-> article:https://example.org/a",
                          "publication:the paper| -publisher-> article:https://example.org/a"}));
    QCOMPARE(index.texts.size(), 1);
    // The essay is about both titled cards. They come in id order, not context order: album:1
    // sorts before album:blue train although card b is second in kContext.
    QCOMPARE(index.stringList(index.texts.at(0).about),
             (QStringList{"album:1", "album:blue train|john coltrane"}));
    // Evidence holds positions in the passages list, so this list must stay in step with the order
    // of the passages.
    QCOMPARE(index.list(index.texts.at(0).evidence), (QList<int>{0, 1, 2}));
}

// The path starts at the source card, runs through the steps and ends at the target card. The
// untitled step is left out, so three steps give two stops and a sequence of four ids.
void ResearchIndexTest::bridge() {
    const QJsonObject payload = parse(R"({"sourceShapeId":"a","targetShapeId":"b","steps":[
        {"title":"A","kind":"song","subtitle":"X","relationType":"cover","notes":"n"},
        {"title":"","kind":"song"},
        {"title":"C","kind":"artist","subtitle":"ignored","participants":[{"kind":"studio","name":"Van Gelder","role":"engineer"}]}],
        "finalCuratorNote":"end"})");
    const ResearchIndex index = ResearchIndex::build(ResearchAction::bridge, payload, parse(kContext));
    QStringList sequence;
    for (const ResearchIndex::StringRef ref : index.sequence)
        sequence.append(index.string(ref));
    QCOMPARE(sequence, (QStringList{"album:blue train|john coltrane", "song:a|x", "artist:c|", "album:1"}));
    QVERIFY(index.entity(u"artist:c|"));
    // An artist has no artist of its own. The subtitle of that step is dropped, which also leaves
    // the part after the bar empty in artist:c|.
    QCOMPARE(index.entity(u"artist:c|")->artist, ResearchIndex::none);
    // A step's relation is that of the link leading to it: "cover" joins the source card to song
    // A. Without a relationType the link is listening_order, as is the last one to the target. A
    // participant of a step is linked to both ends of that step's link, so Van Gelder appears
    // twice.
    QCOMPARE(
        linkTexts(index),
        (QStringList{"album:blue train|john coltrane -cover-> song:a|x",
                     "song:a|x -listening_order-> artist:c|", "studio:van gelder| -participant-> song:a|x",
                     "studio:van gelder| -participant-> artist:c|", "artist:c| -listening_order-> album:1"}));
    QCOMPARE(index.optionalString(index.links.at(2).role),
             std::optional<QString>(QStringLiteral("engineer")));
    // The same payload under another purpose makes no path.
    QVERIFY(ResearchIndex::build(ResearchAction::guide, payload, parse(kContext)).sequence.isEmpty());
}

// Item Two has an unknown kind and must leave nothing behind, neither an entity nor a scene nor
// the edge that points at it. The edge from 1.5 must be dropped too, not rounded to an item.
void ResearchIndexTest::itemsEdgesAndScenes() {
    const QJsonObject payload = parse(R"({"items":[
        {"title":"One","kind":"song","subtitle":"","zoneTitle":"Bebop"},
        {"title":"Two","kind":"nonsense","zoneTitle":"x"},
        {"title":"Three","kind":"song","zoneTitle":"BEBOP","notes":"note"}],
        "edges":[{"fromIndex":0,"toIndex":2,"curatorNote":"c"},{"fromIndex":0,"toIndex":1},{"fromIndex":1.5,"toIndex":2}]})");
    const ResearchIndex scene = ResearchIndex::build(ResearchAction::scene, payload, {});
    QVERIFY(scene.entity(u"scene:bebop|") && scene.entity(u"song:one|"));
    // Bebop and BEBOP share one id, and the title kept is the later spelling.
    QCOMPARE(scene.string(scene.entity(u"scene:bebop|")->title), QStringLiteral("BEBOP"));
    // An empty subtitle gives an artist that is present but empty, which differs from the absent
    // artist in the bridge test.
    QCOMPARE(scene.optionalString(scene.entity(u"song:one|")->artist), std::optional<QString>(QString()));
    QCOMPARE(linkTexts(scene),
             (QStringList{"song:one| -participant-> scene:bebop|", "song:three| -participant-> scene:bebop|",
                          "song:one| -listening_order-> song:three|"}));
    // The two texts match the note of item Three and the curatorNote of the edge that was kept.
    QCOMPARE(scene.texts.size(), 2);
    const ResearchIndex curate = ResearchIndex::build(ResearchAction::curate, payload, {});
    // The same zone titles make no scene under another purpose.
    QVERIFY(!curate.entity(u"scene:bebop|"));

    const QJsonObject json = scene.toJson();
    // A link without a role leaves the key out of the JSON.
    QVERIFY(!json.value(QStringLiteral("links")).toArray().at(0).toObject().contains(QStringLiteral("role")));
}

void ResearchIndexTest::emptyInputs() {
    // Both a truncated text and a valid text whose top level is a list give no index at all, where
    // an empty object gives an empty index.
    QVERIFY(!ResearchIndex::buildFromJson(ResearchAction::guide, "{\"findings\":[", "{}"));
    QVERIFY(!ResearchIndex::buildFromJson(ResearchAction::guide, "[]", "{}"));
    const QJsonObject json = ResearchIndex::build(ResearchAction::guide, {}, {}).toJson();
    QCOMPARE(json.value(QStringLiteral("entities")).toObject(), QJsonObject());
    for (const char *key : {"links", "passages", "texts", "sequence"})
        QCOMPARE(json.value(QLatin1String(key)).toArray(), QJsonArray());
}

// Varied inputs whose indexes were recorded once: any change in how the index is built must
// give the same entities, links, passages, texts and path for them.
void ResearchIndexTest::recordedIndexes_data() {
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QJsonObject>("expected");
    const QJsonArray cases = fixture("cases.json").toArray();
    const QJsonObject expected = fixture("expected.json").toObject();
    // A missing or unreadable fixture reads as empty, so this stops with a plain message instead
    // of a table without rows.
    QVERIFY2(!cases.isEmpty() && !expected.isEmpty(), "the recorded research index fixtures are missing");
    for (const QJsonValue &value : cases) {
        const QJsonObject input = value.toObject();
        const QString name = input.value(QStringLiteral("name")).toString();
        // A case whose name is not in expected.json is compared with an empty object.
        QTest::newRow(qPrintable(name)) << input << expected.value(name).toObject();
    }
}

// Each case goes through both ways of building, from objects and from JSON text, and both must
// give the recorded index.
void ResearchIndexTest::recordedIndexes() {
    QFETCH(QJsonObject, input);
    QFETCH(QJsonObject, expected);
    const std::optional<ResearchAction> purpose =
        researchActionFromRecordName(input.value(QStringLiteral("purpose")).toString());
    // An unknown purpose name has no value, so this must come before the optional is dereferenced.
    QVERIFY(purpose);
    const QJsonObject payload = input.value(QStringLiteral("payload")).toObject();
    const QJsonObject context = input.value(QStringLiteral("context")).toObject();
    const QJsonObject index = ResearchIndex::build(*purpose, payload, context).toJson();
    // Compared by hand so that a failure prints the whole index as one line of plain JSON, which
    // can be held against expected.json.
    if (index != expected) {
        qWarning().noquote() << QJsonDocument(index).toJson(QJsonDocument::Compact);
        QFAIL("the index differs from the recorded one");
    }
    // The same from the texts as a board's history stores them.
    const std::optional<ResearchIndex> stored =
        ResearchIndex::buildFromJson(*purpose, QJsonDocument(payload).toJson(QJsonDocument::Compact),
                                     QJsonDocument(context).toJson(QJsonDocument::Compact));
    QVERIFY(stored);
    if (stored->toJson() != expected) {
        qWarning().noquote() << QJsonDocument(stored->toJson()).toJson(QJsonDocument::Compact);
        QFAIL("the index of the stored texts differs from the recorded one");
    }
    // Every entity is found by its own id, and an id it does not hold finds none.
    for (const ResearchIndex::Entity &entity : stored->entities()) {
        const QString id = stored->string(entity.id);
        // This compares addresses, so the lookup must return a pointer into the index's own
        // entities and not a copy.
        QCOMPARE(stored->entity(id), &entity);
        // One extra character gives a close neighbour of a real id. The lookup must compare whole
        // ids and not settle for a prefix.
        QVERIFY(!stored->entity(QString(id + u'~')));
    }
}

// The tests run with a core application and no GUI. The moc file is included below because the
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(ResearchIndexTest)
#include "tst_researchindex.moc"
