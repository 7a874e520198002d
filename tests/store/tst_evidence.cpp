/*
 * Checks how influence statements are normalised, keyed, turned into JSON, scored and ranked. Most
 * test data comes from statement(), which builds a full evidence row and takes its transfer
 * object, so links and hosts are derived by the same constructor that
 * evidenceInitTrimsAndDerives() checks. These objects then go as a list either straight to
 * ScoredInfluence::fromEvidence(), which scores one group, or to rankInfluences(), which filters,
 * groups, drops repeats, sorts and cuts. The last test compares that ranking with a plain one put
 * together from simpler steps. The test class has no fields, so no state passes from one test to
 * the next.
 */
#include "store/InfluenceEvidence.h"
#include "store/ScoredInfluence.h"

#include "core/NameKeys.h"

#include "PlainGrouping.h"

#include <QJsonArray>
#include <QtTest>

using namespace lirn;

// Lets a list of statements travel in a QVariant, which the "group" column of confidence_data()
// needs so that QFETCH can read it back by type.
Q_DECLARE_METATYPE(QList<lirn::EvidenceDTO>)

class EvidenceTest : public QObject {
    Q_OBJECT
private slots:
    void evidenceInitTrimsAndDerives();
    // Qt Test calls a slot ending in _data to fill a table, then runs the slot of the same name
    // once for each row.
    void dedupeKey_data();
    void dedupeKey();
    void relationRawValues();
    void dtoJson();
    void dtoIdentifier_data();
    void dtoIdentifier();
    void confidence_data();
    void confidence();
    void groupSummary();
    void ranking();
    void rankingOrderAndLimit_data();
    void rankingOrderAndLimit();
    void rankingMatchesPlainGrouping();
};

// One statement: the URL decides host and canonical link the way stored rows carry them.
static EvidenceDTO statement(const QString &artist, const QString &url, const QString &speaker,
                             const QString &directness = QStringLiteral("clear_paraphrase"),
                             const QString &media = QStringLiteral("written"),
                             const QString &relation = QStringLiteral("explicit_influence")) {
    // The row goes through InfluenceEvidence rather than a hand-filled DTO, so that the canonical
    // link and the host are derived from url and cannot disagree with it.
    InfluenceEvidenceInit init;
    init.subjectArtist = QStringLiteral("Subject");
    init.influencedArtist = artist;
    init.speaker = speaker;
    init.sourceURL = url;
    init.mediaType = media;
    init.directness = directness;
    EvidenceDTO dto = InfluenceEvidence(init).dto();
    // Set on the DTO because the init takes an enum. Raw text such as "not_a_relation" or "bogus",
    // which some tests need, could not pass through it.
    dto.relationType = relation;
    return dto;
}

// Follows one deliberately untidy init through the constructor and then through dto(). Some fields
// are trimmed, some derived, and some must come out exactly as given.
void EvidenceTest::evidenceInitTrimsAndDerives() {
    InfluenceEvidenceInit init;
    init.subjectArtist = QStringLiteral(" Zoë Ärn ");
    // The apostrophe vanishes without leaving a gap: "N' Roads" becomes "n roads" in the
    // normalised name.
    init.influencedArtist = QStringLiteral("Rivers N' Roads");
    init.artistWork = QStringLiteral("   ");
    init.subjectWork = QStringLiteral(" Blue Hours\n");
    init.relationType = InfluenceRelationType::techniqueModel;
    init.quote = QStringLiteral("\n  a quote \n");
    init.sourceURL = QStringLiteral("  https://WWW.Example.com/Page/?utm_source=x  ");
    init.publishedAt = QStringLiteral("");
    init.mediaType = QStringLiteral(" video ");
    const InfluenceEvidence row(init);
    QCOMPARE(row.subjectArtist, init.subjectArtist); // unchanged
    QCOMPARE(row.subjectArtistNormalized, QStringLiteral("zoe arn"));
    QCOMPARE(row.influencedArtistNormalized, QStringLiteral("rivers n roads"));
    // Optional text holding nothing but spaces becomes absent instead of an empty string.
    // publishedAt, given as an empty string, is checked for the same result below.
    QVERIFY(!row.artistWork);
    QCOMPARE(row.subjectWork, std::optional<QString>(QStringLiteral("Blue Hours")));
    QCOMPARE(row.relationTypeRaw, QStringLiteral("technique_model"));
    QCOMPARE(row.quote, QStringLiteral("a quote"));
    QCOMPARE(row.sourceURL, QStringLiteral("https://WWW.Example.com/Page/?utm_source=x"));
    QCOMPARE(row.canonicalSourceURL, QStringLiteral("https://example.com/Page"));
    QCOMPARE(row.sourceHost, QStringLiteral("example.com")); // stray spaces do not hide the host
    QVERIFY(!row.publishedAt);
    QCOMPARE(row.mediaType, QStringLiteral(" video ")); // not trimmed
    QVERIFY(!row.researchID && !row.subjectKind && !row.authors && !row.locator);
    // The init above sets no discovery time, so a valid one here must come from a default.
    QVERIFY(row.discoveredAt.isValid());

    // The DTO has no absent state for these fields: a missing optional in the row becomes an empty
    // list or an empty string.
    const EvidenceDTO dto = row.dto();
    QCOMPARE(dto.authors, QStringList());
    QCOMPARE(dto.locator, QString(""));
    QCOMPARE(dto.researchID, QString(""));
    QCOMPARE(dto.relationType, row.relationTypeRaw);
}

void EvidenceTest::dedupeKey_data() {
    // Both lists hold the four arguments of evidenceDedupeKey() in the order given here;
    // dedupeKey() reads them by index, so a row needs exactly that order.
    QTest::addColumn<QStringList>("a"); // subject, link, influence, speaker
    QTest::addColumn<QStringList>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("case, accents, punctuation")
        << QStringList{"Zoë Ärn", "https://example.com/A", "The Quiet Ones", "Critic"}
        << QStringList{"zoe arn!", "https://EXAMPLE.com/a", "the quiet ones", "CRITIC"} << true;
    QTest::newRow("other speaker") << QStringList{"S", "https://e.com", "A", "One"}
                                   << QStringList{"S", "https://e.com", "A", "Two"} << false;
}

// Compares whether two keys are equal with the expected flag, so that a row can also demand that
// keys differ. The text of the key itself stays free to change.
void EvidenceTest::dedupeKey() {
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(bool, same);
    QCOMPARE(evidenceDedupeKey(a[0], a[1], a[2], a[3]) == evidenceDedupeKey(b[0], b[1], b[2], b[3]), same);
    // The fields are set directly on an empty row, so the constructor does not canonicalise the
    // link. The key must be made from canonicalSourceURL; sourceURL is left unset and would give
    // another key.
    InfluenceEvidence row;
    row.subjectArtist = a[0];
    row.canonicalSourceURL = a[1];
    row.influencedArtist = a[2];
    row.speaker = a[3];
    QCOMPARE(row.dedupeKey(), evidenceDedupeKey(a[0], a[1], a[2], a[3]));
}

// Pins the raw texts and their order, and checks that each one converts back to its own enum
// value. Renaming a raw text would leave existing data with that text unreadable as a relation.
void EvidenceTest::relationRawValues() {
    QStringList raws;
    for (InfluenceRelationType type : allInfluenceRelationTypes()) {
        raws.append(rawValue(type));
        QCOMPARE(influenceRelationTypeFromRaw(rawValue(type)), type);
    }
    QCOMPARE(raws, (QStringList{"explicit_influence", "formative_listening", "technique_model", "admiration",
                                "favorite_only"}));
    // Reading a raw value is strict: another letter case or a null string gives no value rather
    // than a fallback relation.
    QVERIFY(!influenceRelationTypeFromRaw(QStringLiteral("Explicit_Influence")));
    QVERIFY(!influenceRelationTypeFromRaw(QString()));
}

void EvidenceTest::dtoJson() {
    EvidenceDTO value =
        statement(QStringLiteral("A"), QStringLiteral("https://e.com/x"), QStringLiteral("S"));
    // Filled in so that the round trip covers a list and an optional that is present, besides the
    // plain strings.
    value.authors = {QStringLiteral("W")};
    value.publishedAt = QStringLiteral("1999");
    const QJsonObject json = value.toJson();
    // The 17 keys include publishedAt, set just above. An absent work has no key at all, rather
    // than a null one.
    QCOMPARE(json.size(), 17); // absent works are left out
    QVERIFY(!json.contains(QLatin1String("artistWork")) && !json.contains(QLatin1String("subjectWork")));
    QCOMPARE(EvidenceDTO::fromJson(json), value);

    // Builds input that is still acceptable: an optional key removed, another present but null,
    // and a key that the DTO does not know. Both optionals must read as absent.
    QJsonObject noDate = json;
    noDate.remove(QLatin1String("publishedAt"));
    QJsonObject nullWork = noDate;
    nullWork.insert(QLatin1String("artistWork"), QJsonValue::Null);
    nullWork.insert(QLatin1String("extra"), 1);
    const std::optional<EvidenceDTO> lenient = EvidenceDTO::fromJson(nullWork);
    QVERIFY(lenient);
    QVERIFY(!lenient->publishedAt && !lenient->artistWork);

    // These keys must be present even when their values are empty. The round trip above accepts an
    // empty locator and researchID, but leaving out either key rejects the whole object.
    for (const char *required : {"locator", "authors", "researchID", "speaker"}) {
        QJsonObject missing = json;
        // Each pass removes one key from a fresh copy, so a rejection can be blamed on that key,
        // which QVERIFY2 prints on failure.
        missing.remove(QLatin1String(required));
        QVERIFY2(!EvidenceDTO::fromJson(missing), required);
    }
    QJsonObject mistyped = json;
    // The list is there but holds a number where text is expected. One wrong element rejects the
    // object instead of being skipped.
    mistyped.insert(QLatin1String("authors"), QJsonArray{1});
    QVERIFY(!EvidenceDTO::fromJson(mistyped));
}

void EvidenceTest::dtoIdentifier_data() {
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("expectedQuotePart");
    // With 40 letters the quote is longer than the 32 characters that the identifier keeps, so the
    // last eight must go.
    const QString forty = QString(40, u'q');
    QTest::newRow("long quote cut") << forty << QString(32, u'q');
    QTest::newRow("short quote whole") << "short"
                                       << "short";
    QTest::newRow("empty quote") << ""
                                 << "";
    // 32 user-perceived characters, each a letter plus a combining mark (64 code units).
    const QString marked = QString(QStringLiteral("e\u0301")).repeated(33);
    // The 33 pairs make 66 code units, and left(64) keeps 32 of the pairs. A cut after 32 code
    // units would keep only 16 pairs and fail here.
    QTest::newRow("combining marks count once") << marked << marked.left(64);
}

void EvidenceTest::dtoIdentifier() {
    QFETCH(QString, quote);
    QFETCH(QString, expectedQuotePart);
    EvidenceDTO value;
    value.canonicalSourceURL = QStringLiteral("https://e.com");
    value.speaker = QStringLiteral("S");
    value.quote = quote;
    QCOMPARE(value.id(), QStringLiteral("https://e.com|S|") + expectedQuotePart);
}

void EvidenceTest::confidence_data() {
    QTest::addColumn<QList<EvidenceDTO>>("group");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("speakers");

    const QString a = QStringLiteral("A");
    // An empty group still has a score and counts one speaker, though it has no source.
    QTest::newRow("empty group") << QList<EvidenceDTO>() << 0.28 << 0 << 1;
    QTest::newRow("one paraphrase") << QList<EvidenceDTO>{statement(a, "https://one.com/x", "Critic")} << 0.41
                                    << 1 << 1;
    // Ann speaks twice, so three statements give two speakers but three hosts.
    QTest::newRow("three hosts, two speakers, two quotes")
        << QList<EvidenceDTO>{statement(a, "https://one.com/x", "Ann", "direct_quote"),
                              statement(a, "https://two.com/x", "Bob", "direct_quote"),
                              statement(a, "https://three.com/x", "Ann")}
        << 0.82 << 3 << 2;
    // Sources are counted by host, not by link: the five different pages lie on one.com and
    // two.com and so give two sources.
    QTest::newRow("five statements, two hosts, two media")
        << QList<EvidenceDTO>{statement(a, "https://one.com/1", "Ann"),
                              statement(a, "https://one.com/2", "Ann"),
                              statement(a, "https://one.com/3", "Ann", "clear_paraphrase", "video"),
                              statement(a, "https://two.com/1", "Ann"),
                              statement(a, "https://two.com/2", "Ann")}
        << 0.60 << 2 << 1;
    // A statement without a link has an empty host. Both statements here share it, and it counts
    // as one source rather than none.
    QTest::newRow("no links share one empty source")
        << QList<EvidenceDTO>{statement(a, "", "Ann"), statement(a, "", "Bob")} << 0.50 << 1 << 2;
    // "?!" holds no letters or digits and the other speaker is blank, so neither names anybody.
    // The count still does not fall below one.
    QTest::newRow("empty speakers still count one")
        << QList<EvidenceDTO>{statement(a, "https://one.com", "?!"), statement(a, "https://two.com", "")}
        << 0.54 << 2 << 1;
    QList<EvidenceDTO> many;
    // Odd i gives audio. Even i gives written at 0 and 6 and video at 2, 4, 8 and 10, so all three
    // media occur among twelve hosts and twelve speakers.
    for (int i = 0; i < 12; ++i)
        many.append(statement(a, QStringLiteral("https://h%1.com").arg(i), QStringLiteral("S%1").arg(i),
                              "direct_quote", i % 2 ? "audio" : (i % 3 ? "video" : "written")));
    // Four more statements from a known host and speaker raise the evidence to 16 while sources
    // and speakers stay at 12.
    many.append(statement(a, "https://h0.com/more", "S0"));
    many.append(statement(a, "https://h0.com/again", "S0"));
    many.append(statement(a, "https://h0.com/third", "S0"));
    many.append(statement(a, "https://h0.com/fourth", "S0"));
    QTest::newRow("everything capped") << many << 0.99 << 12 << 12;
    // Enough distinct hosts and speakers that counting them leaves the small-group path.
    QList<EvidenceDTO> large;
    // i % 25 gives 25 hosts and i % 20 gives 20 speakers. The statement added after the loop
    // brings the empty source, making 26, but its blank speaker leaves the speakers at 20.
    for (int i = 0; i < 40; ++i)
        large.append(statement(a, QStringLiteral("https://h%1.com/%2").arg(i % 25).arg(i),
                               QStringLiteral("Speaker %1").arg(i % 20)));
    large.append(statement(a, "", "")); // the empty source, no speaker
    QTest::newRow("large group") << large << 0.82 << 26 << 20;
}

void EvidenceTest::confidence() {
    QFETCH(QList<EvidenceDTO>, group);
    QFETCH(double, confidence);
    QFETCH(int, sources);
    QFETCH(int, speakers);
    const ScoredInfluence scored = ScoredInfluence::fromEvidence(group);
    // QCOMPARE compares doubles with a small relative tolerance, so a score summed from fractions
    // need not equal the literal bit for bit.
    QCOMPARE(scored.confidence, confidence);
    QCOMPARE(scored.independentSourceCount, sources);
    QCOMPARE(scored.speakerCount, speakers);
    // The evidence count is simply the length of the list handed in.
    QCOMPARE(scored.evidenceCount, int(group.size()));
}

// Checks what a group takes over from its statements: the artist as first spelled, a normalised
// identifier, and the cited works without repeats. The first statement carries an unknown
// relation, yet the group must still have a valid primary one.
void EvidenceTest::groupSummary() {
    EvidenceDTO first = statement(QStringLiteral("The Quiet Ones"), "https://a.com", "Ann", "direct_quote",
                                  "written", QStringLiteral("not_a_relation"));
    first.artistWork = QStringLiteral("Blue Hours");
    EvidenceDTO second = statement(QStringLiteral("the quiet ones!"), "https://b.com", "Bob",
                                   "clear_paraphrase", "written", QStringLiteral("formative_listening"));
    second.artistWork = QStringLiteral("blue hours");
    second.subjectWork = QStringLiteral("");
    EvidenceDTO third = statement(QStringLiteral("The Quiet Ones"), "https://c.com", "Cy");
    third.artistWork = QStringLiteral("Bluë Hours"); // accents count
    third.subjectWork = QStringLiteral("Debut");
    const ScoredInfluence scored = ScoredInfluence::fromEvidence({first, second, third});
    QCOMPARE(scored.artist, QStringLiteral("The Quiet Ones"));
    QCOMPARE(scored.id(), QStringLiteral("the quiet ones"));
    // The expected relation is the one carried by the third statement, so it cannot simply be
    // copied from the first or the second.
    QCOMPARE(scored.primaryRelation, InfluenceRelationType::explicitInfluence);
    QCOMPARE(scored.directQuoteCount, 1);
    // "blue hours" folds into the first spelling, while "Bluë Hours" stays a work of its own.
    // Artist names are looser: their normalised form also drops accents.
    QCOMPARE(scored.citedArtistWorks, (QStringList{"Blue Hours", "Bluë Hours"}));
    // The empty subject work of the second statement and the absent one of the first add no entry.
    QCOMPARE(scored.citedSubjectWorks, QStringList{"Debut"});
    QCOMPARE(scored.evidence.toList(), (QList<EvidenceDTO>{first, second, third}));
    QCOMPARE(ScoredInfluence::fromEvidence({}).artist, QStringLiteral("Unknown"));
}

void EvidenceTest::ranking() {
    QVERIFY(rankInfluences({}, 5).isEmpty());
    // Admiration and favourites alone never form an influence, even as direct quotes.
    QVERIFY(rankInfluences({statement("A", "https://a.com", "S", "direct_quote", "written", "admiration"),
                            statement("B", "https://a.com", "S", "direct_quote", "written", "favorite_only")},
                           5)
                .isEmpty());

    // One group for both spellings; a repeated statement (other case, other quote) counts once.
    EvidenceDTO repeat = statement(QStringLiteral("THE QUIET ONES"), "https://A.com", "ann");
    // The quote is not part of the dedupe key, so changing it does not turn the repeat into new
    // evidence.
    repeat.quote = QStringLiteral("another quote");
    const QList<ScoredInfluence> ranked = rankInfluences(
        {statement("The Quiet Ones", "https://a.com", "Ann"), repeat,
         statement("the quiet ones!", "https://b.com", "Bob"), statement("---", "https://c.com", "X"),
         statement("Other", "https://a.com", "Ann", "direct_quote", "written", "admiration")},
        10);
    // Of the five statements, "---" normalises to no name and "Other" is only admired, so neither
    // forms a group. The repeat is dropped, which leaves two statements, one from a.com and one
    // from b.com.
    QCOMPARE(ranked.size(), 1);
    QCOMPARE(ranked.first().artist, QStringLiteral("The Quiet Ones"));
    QCOMPARE(ranked.first().evidenceCount, 2);
    QCOMPARE(ranked.first().independentSourceCount, 2);

    // An admiration statement does not claim the dedupe key of the explicit one that follows.
    const QList<ScoredInfluence> afterSkipped =
        rankInfluences({statement("A", "https://a.com", "S", "direct_quote", "written", "admiration"),
                        statement("A", "https://a.com", "S")},
                       10);
    QCOMPARE(afterSkipped.size(), 1);
    QCOMPARE(afterSkipped.first().evidenceCount, 1);

    // An influence keeps its statements after the list it was ranked from changes or is gone.
    const EvidenceDTO kept = statement("Kept", "https://k.com", "Ann");
    QList<ScoredInfluence> fromTemporary;
    {
        QList<EvidenceDTO> list{statement("Other", "https://o.com", "Ann"), kept};
        fromTemporary = rankInfluences(list, 10);
        // If the ranking still pointed into this list, the changed quote or the cleared list would
        // show up in the comparison below.
        list[1].quote = QStringLiteral("changed");
        list.clear();
    }
    QCOMPARE(fromTemporary.size(), 2);
    // Looks the influence up by name, because the order of the two groups is not what this test is
    // about.
    const ScoredInfluence &keptInfluence =
        fromTemporary.at(fromTemporary.at(0).artist == QLatin1String("Kept") ? 0 : 1);
    QCOMPARE(keptInfluence.evidence.toList(), QList<EvidenceDTO>{kept});
}

void EvidenceTest::rankingOrderAndLimit_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all") << 10 << QStringList{"High", "MoreSources", "MoreEvidence", "FewerEvidence", "Low"};
    QTest::newRow("two") << 2 << QStringList{"High", "MoreSources"};
    QTest::newRow("none") << 0 << QStringList();
}

void EvidenceTest::rankingOrderAndLimit() {
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    // Three groups tie at 0.66: more independent sources decide first, then more evidence.
    const QList<EvidenceDTO> statements{
        statement("Low", "https://l.com", "S"),
        statement("FewerEvidence", "https://f1.com/1", "S", "direct_quote"),
        statement("FewerEvidence", "https://f1.com/2", "S", "direct_quote", "video"),
        statement("FewerEvidence", "https://f2.com/1", "S"),
        statement("MoreEvidence", "https://e1.com/1", "S"),
        statement("MoreEvidence", "https://e1.com/2", "S", "direct_quote"),
        statement("MoreEvidence", "https://e1.com/3", "S", "direct_quote"),
        statement("MoreEvidence", "https://e1.com/4", "S"),
        statement("MoreEvidence", "https://e2.com/1", "S"),
        statement("MoreEvidence", "https://e2.com/2", "S"),
        statement("MoreSources", "https://s1.com", "S"),
        statement("MoreSources", "https://s2.com", "S"),
        statement("MoreSources", "https://s3.com", "S"),
        statement("High", "https://h1.com", "A", "direct_quote"),
        statement("High", "https://h2.com", "B", "direct_quote"),
        statement("High", "https://h3.com", "C", "direct_quote"),
    };
    const QList<ScoredInfluence> ranked = rankInfluences(statements, limit);
    QStringList artists;
    for (const ScoredInfluence &influence : ranked)
        artists.append(influence.artist);
    QCOMPARE(artists, expected);
    // The rows with a limit of 2 or 0 return too few entries for these indexes. The equal scores
    // prove that the tie rules, not the confidence, decided the order of the middle three.
    if (ranked.size() >= 4) {
        QCOMPARE(ranked.at(1).confidence, 0.66);
        QCOMPARE(ranked.at(2).confidence, 0.66);
        QCOMPARE(ranked.at(3).confidence, 0.66);
    }
}

// Ranking as plainly described: skip admiration and favourites, group by normalised influence,
// drop statements whose dedupe key was seen, score each group, sort, cut.
static QList<ScoredInfluence> plainRanking(const QList<EvidenceDTO> &statements, int limit) {
    QList<ScoredInfluence> scored;
    for (const QList<EvidenceDTO> &group : test::plainGroups(statements))
        scored.append(ScoredInfluence::fromEvidence(group));
    // Sorting has to come before the cut, or the limit would keep the first groups instead of the
    // best. mid() returns the whole list when the limit exceeds its size.
    mergeSortScoredInfluences(scored);
    return scored.mid(0, limit);
}

// Compares rankInfluences() with plainRanking() on 900 mixed statements, field by field. The input
// is computed from i without randomness, so a failure can be repeated.
void EvidenceTest::rankingMatchesPlainGrouping() {
    // Many statements whose names, links and works differ only in case, accents or punctuation,
    // with repeats, skipped relations, empty names and groups of every size.
    // Names, links and works past 16 code units too, some differing only in case or in one
    // unit in the middle, so that both short and long texts are told apart and matched.
    const QStringList influences{"The Quiet Ones",
                                 "the quiet ones!",
                                 "THE QUIET ONES",
                                 "Zoë Ärn",
                                 "Zoe Arn",
                                 "zoë-ärn",
                                 "Björk",
                                 "bjork",
                                 "---",
                                 "Кино",
                                 "КИНО",
                                 "AC/DC",
                                 "ac dc",
                                 "The Long Quiet Orchestra of the North",
                                 "the long quiet orchestra of the north!!",
                                 "The Long Quiet Orchestra of the Nerth"};
    const QStringList speakers{
        "Ann", "ann", "ÁNN", "", "?!", "Bob", "Annabelle Featherstonehaugh", "ANNABELLE FEATHERSTONEHAUGH"};
    // The dedupe key ignores case, accents and punctuation, so these three subjects alone must not
    // keep a repeated statement alive.
    const QStringList subjects{"Subject", "subject!", "Sübject"};
    const QStringList links{"https://a.com/1", "https://A.com/1", "https://b.com/X", "https://b.com/x",
                            "https://é.com/Ä", "https://É.com/ä",
                            // A Kelvin sign lowers to a plain k.
                            "https://\u212A.com/1", "https://K.com/1", "", "not a link",
                            "https://www.example.com/interviews/2001/Long-Page",
                            "https://WWW.EXAMPLE.COM/interviews/2001/long-page",
                            "https://www.example.com/interviews/2001/Long-Pag\u212A",
                            // Signs one bit apart, like a letter and its capital, yet no letters.
                            "https://c.com/[1]", "https://c.com/{1}", "https://c.com/@you",
                            "https://c.com/`you"};
    // The long s in "ſtar" has S as its capital but is already lower case, so lowering and full
    // case folding treat this pair differently.
    const QStringList works{"Blue Hours",
                            "blue hours",
                            "Bluë Hours",
                            "ſtar",
                            "STAR",
                            "",
                            "The Blue Hours of Early Morning",
                            "the blue hours of early morning",
                            "The Blue Hours of Early Mornings"};
    const QStringList relations{"explicit_influence", "technique_model", "admiration", "favorite_only",
                                "bogus"};
    QList<EvidenceDTO> statements;
    for (int i = 0; i < 900; ++i) {
        // Every fifth statement from one of many hosts, so that some groups count more sources
        // than a small set holds.
        const QString link = i % 5 == 0 ? QStringLiteral("https://h%1.example.org/%2").arg(i % 23).arg(i % 3)
                                        : links.at((i / 3) % links.size());
        EvidenceDTO dto = statement(
            influences.at(i % influences.size()), link,
            i % 7 == 0 ? QStringLiteral("Critic %1").arg(i % 23) : speakers.at((i / 2) % speakers.size()),
            i % 4 ? "clear_paraphrase" : "direct_quote", i % 5 ? "written" : (i % 2 ? "video" : "audio"),
            relations.at((i / 5) % relations.size()));
        dto.subjectArtist = subjects.at((i / 11) % subjects.size());
        // Leaves the work absent for every third statement, so absent, empty and filled works all
        // occur.
        if (i % 3)
            dto.artistWork = works.at((i / 13) % works.size());
        if (i % 4 == 1)
            dto.subjectWork = works.at((i / 17) % works.size());
        statements.append(dto);
    }
    // Covers an empty result, a real cut and no cut at all: 900 statements cannot make more than
    // 1000 groups.
    for (int limit : {0, 3, 1000}) {
        const QList<ScoredInfluence> ranked = rankInfluences(statements, limit);
        const QList<ScoredInfluence> expected = plainRanking(statements, limit);
        // QCOMPARE leaves the test on a mismatch, so the loop below cannot index past the end of
        // the expected list.
        QCOMPARE(ranked.size(), expected.size());
        for (qsizetype i = 0; i < ranked.size(); ++i) {
            const ScoredInfluence &r = ranked.at(i);
            const ScoredInfluence &e = expected.at(i);
            QCOMPARE(r.artist, e.artist);
            QCOMPARE(r.confidence, e.confidence);
            QCOMPARE(r.evidenceCount, e.evidenceCount);
            QCOMPARE(r.independentSourceCount, e.independentSourceCount);
            QCOMPARE(r.speakerCount, e.speakerCount);
            QCOMPARE(r.directQuoteCount, e.directQuoteCount);
            QCOMPARE(r.primaryRelation, e.primaryRelation);
            QCOMPARE(r.citedArtistWorks, e.citedArtistWorks);
            QCOMPARE(r.citedSubjectWorks, e.citedSubjectWorks);
            // Compares the statements in order too, so a group that keeps the right ones in
            // another sequence fails.
            QCOMPARE(r.evidence.toList(), e.evidence.toList());
        }
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The class has Q_OBJECT inside a
// .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(EvidenceTest)
#include "tst_evidence.moc"
