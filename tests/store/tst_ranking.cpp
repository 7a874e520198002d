/*
 * Checks rankInfluences() against a second, deliberately simple computation of the same result. A
 * Mix holds texts to cycle through, statementsOf() turns it into a list of statements, and the
 * data function makes a test row of each such list. The test then ranks the list both ways, and
 * compareInfluences() holds the two results against each other field by field. plainScore() and
 * plainWorks() restate the scoring rule, so a change to that rule in the ranking must be made here
 * too.
 */
#include "store/InfluenceEvidence.h"
#include "store/ScoredInfluence.h"

#include "core/NameKeys.h"

#include "PlainGrouping.h"

#include <QtTest>

#include <algorithm>
#include <tuple>

using namespace lirn;

// QTest::addColumn() and QFETCH carry the statements between the data function and the test as a
// metatype.
Q_DECLARE_METATYPE(QList<lirn::EvidenceDTO>)

// Ranking against the rule worked out the plain way, with sets of texts: groups small and large,
// names, links, works and media that differ in case, accents or spacing, and repeats among them.
class RankingTest : public QObject {
    Q_OBJECT
private slots:
    void rankingMatchesPlainRule_data();
    void rankingMatchesPlainRule();
};

namespace {

// The texts statement i is made of, each list walked at its own pace so that the combinations
// vary; a link given as "host|link" sets the host apart from the link.
struct Mix {
    QStringList influences;
    // The defaults hold one text each, so a row varies only the lists it sets. influences starts
    // empty and must be filled whenever count is above zero.
    QStringList subjects{"Subject"};
    QStringList speakers{"Ann"};
    QStringList links{"https://a.com/1"};
    QStringList works{""};
    QStringList media{"written"};
    int count = 0;
};

// A list's size is used as a divisor, so an empty list would divide by zero. At i = 17 the subject
// has moved on 8 steps, the speaker 5, the link 3 and the medium 2, while the influence moves with
// each statement.
QList<EvidenceDTO> statementsOf(const Mix &mix) {
    QList<EvidenceDTO> statements;
    for (int i = 0; i < mix.count; ++i) {
        EvidenceDTO dto;
        dto.influencedArtist = mix.influences.at(i % mix.influences.size());
        dto.subjectArtist = mix.subjects.at((i / 2) % mix.subjects.size());
        dto.speaker = mix.speakers.at((i / 3) % mix.speakers.size());
        const QString link = mix.links.at((i / 5) % mix.links.size());
        const qsizetype bar = link.indexOf(u'|');
        dto.sourceHost = bar < 0 ? QUrl(link).host() : link.left(bar);
        dto.canonicalSourceURL = bar < 0 ? link : link.mid(bar + 1);
        dto.sourceURL = dto.canonicalSourceURL;
        // Statements 10, 21, 32 and so on are admiration, and 0, 4, 8 and so on are direct quotes.
        // 11 and 4 share no factor, so the two properties meet in all combinations.
        dto.relationType = i % 11 == 10 ? QStringLiteral("admiration") : QStringLiteral("explicit_influence");
        dto.directness = i % 4 ? QStringLiteral("clear_paraphrase") : QStringLiteral("direct_quote");
        dto.mediaType = mix.media.at((i / 7) % mix.media.size());
        // "-" leaves the optional absent while "" stores a present but empty work. Both must end
        // up uncited, and they reach that result by different conditions in plainWorks().
        if (const QString work = mix.works.at(i % mix.works.size()); work != QLatin1String("-"))
            dto.artistWork = work;
        if (const QString work = mix.works.at((i / 4) % mix.works.size());
            i % 3 && work != QLatin1String("-"))
            dto.subjectWork = work;
        // The number tells apart statements that agree in all their other texts, so it stays
        // visible which of them was kept.
        dto.quote = QStringLiteral("Quote %1").arg(i);
        statements.append(dto);
    }
    return statements;
}

// Distinct works in order of first mention, compared with QString's own comparison ignoring case.
QStringList plainWorks(const QList<EvidenceDTO> &group, std::optional<QString> EvidenceDTO::*work) {
    QStringList works;
    for (const EvidenceDTO &statement : group) {
        const std::optional<QString> &cited = statement.*work;
        if (!cited || cited->isEmpty())
            continue;
        // The first spelling met is the one kept: "Work 1", "work 1", "WORK 1" gives just "Work
        // 1". Accents still count, so "Blue Hours" and "Bluë Hours" are two works.
        if (std::none_of(works.cbegin(), works.cend(), [&](const QString &taken) {
                return taken.compare(*cited, Qt::CaseInsensitive) == 0;
            }))
            works.append(*cited);
    }
    return works;
}

// One group scored as plainly described.
ScoredInfluence plainScore(const QList<EvidenceDTO> &group) {
    // The group must not be empty, because its first statement supplies the artist's spelling and
    // the relation.
    QSet<QString> sources, speakers, media;
    int directQuotes = 0;
    for (const EvidenceDTO &statement : group) {
        // Without a host the whole link stands for the source, compared exactly, so two such links
        // differing only in case count as two sources.
        sources.insert(statement.sourceHost.isEmpty() ? statement.canonicalSourceURL : statement.sourceHost);
        // A name that normalises to nothing is not a speaker of its own. A group with only such
        // names still counts as having one speaker, through the std::max(1, ...) below.
        if (const QString speaker = normaliseName(statement.speaker); !speaker.isEmpty())
            speakers.insert(speaker);
        media.insert(statement.mediaType);
        directQuotes += statement.directness == QLatin1String("direct_quote");
    }
    const int n = int(group.size());
    const int s = int(sources.size());
    // Ten statements from 2 sources, with 1 speaker, 3 direct quotes and 1 medium, give 20 + 26 +
    // 8 + 12 + 0 + 4 = 70, a confidence of 0.70. A lone paraphrase gets 20 + 13 + 8 = 41. All caps
    // together reach 100, which is cut to 99 below.
    const int hundredths = 20 + std::min(38, 13 * s) + std::min(20, 8 * std::max(1, int(speakers.size()))) +
                           std::min(12, 4 * directQuotes) +
                           std::min(6, 3 * std::max(0, int(media.size()) - 1)) +
                           std::min(4, std::max(0, n - s));
    ScoredInfluence scored;
    scored.artist = group.first().influencedArtist;
    // The sum stays an integer until this one division, so the confidence can be compared with ==
    // later.
    scored.confidence = std::min(99, hundredths) / 100.0;
    scored.evidenceCount = n;
    scored.independentSourceCount = s;
    scored.speakerCount = std::max(1, int(speakers.size()));
    scored.directQuoteCount = directQuotes;
    scored.primaryRelation = influenceRelationTypeFromRaw(group.first().relationType)
                                 .value_or(InfluenceRelationType::explicitInfluence);
    scored.citedArtistWorks = plainWorks(group, &EvidenceDTO::artistWork);
    scored.citedSubjectWorks = plainWorks(group, &EvidenceDTO::subjectWork);
    scored.evidence = EvidenceRows(group);
    return scored;
}

// The plain groups, each scored plainly, sorted stably and cut.
QList<ScoredInfluence> plainRanking(const QList<EvidenceDTO> &statements, int limit) {
    QList<ScoredInfluence> scored;
    for (const QList<EvidenceDTO> &group : test::plainGroups(statements))
        scored.append(plainScore(group));
    // The sort must be stable: groups equal in all three numbers keep the order in which
    // plainGroups() gave them, since the artist's name is no part of the key.
    std::stable_sort(scored.begin(), scored.end(), [](const ScoredInfluence &a, const ScoredInfluence &b) {
        return std::tuple(a.confidence, a.independentSourceCount, a.evidenceCount) >
               std::tuple(b.confidence, b.independentSourceCount, b.evidenceCount);
    });
    // A limit of 0 gives an empty list, and one beyond the number of groups gives all of them.
    return scored.mid(0, limit);
}

// A failed check returns from this function only, so a caller that goes on afterwards has to ask
// QTest::currentTestFailed().
void compareInfluences(const QList<ScoredInfluence> &ranked, const QList<ScoredInfluence> &expected) {
    QCOMPARE(ranked.size(), expected.size());
    for (qsizetype i = 0; i < ranked.size(); ++i) {
        const ScoredInfluence &r = ranked.at(i);
        const ScoredInfluence &e = expected.at(i);
        // The byte array must outlive the checks below, as where only points into it.
        const QByteArray whereText = "influence " + QByteArray::number(i) + ", " + e.artist.toUtf8();
        const char *const where = whereText.constData();
        QVERIFY2(r.artist == e.artist, where);
        QVERIFY2(r.confidence == e.confidence, where);
        QVERIFY2(r.evidenceCount == e.evidenceCount, where);
        QVERIFY2(r.independentSourceCount == e.independentSourceCount, where);
        QVERIFY2(r.speakerCount == e.speakerCount, where);
        QVERIFY2(r.directQuoteCount == e.directQuoteCount, where);
        QVERIFY2(r.primaryRelation == e.primaryRelation, where);
        const QByteArray works = whereText + ": " + r.citedArtistWorks.join(u',').toUtf8() + " against " +
                                 e.citedArtistWorks.join(u',').toUtf8();
        QVERIFY2(r.citedArtistWorks == e.citedArtistWorks, works.constData());
        QVERIFY2(r.citedSubjectWorks == e.citedSubjectWorks, where);
        QVERIFY2(r.evidence.toList() == e.evidence.toList(), where);
    }
}

} // namespace

void RankingTest::rankingMatchesPlainRule_data() {
    QTest::addColumn<QList<EvidenceDTO>>("statements");
    // One influence in three spellings gets a large group; the others come in groups of about
    // ten, below and above the sizes where ranking changes how it compares.
    QStringList fewAndMany{"Big One", "big one!", "BÏG ONE"};
    for (int i = 0; i < 16; ++i)
        fewAndMany.append(QStringLiteral("Small %1").arg(i));

    // With 19 influences and 200 statements, the three spellings of the big one receive 11
    // statements each, 33 together, and the small ones 10 or 11.
    Mix speakers;
    speakers.influences = fewAndMany;
    speakers.speakers = {"Ann", "ann", "ÁNN", "Ann!", "Bob", "", "?!", "Critic"};
    speakers.links = {"https://a.com/1", "https://b.com/2", "https://a.com/1", "https://c.com/3"};
    speakers.count = 200;
    QTest::newRow("one speaker through a group, spelled in several ways") << statementsOf(speakers);

    // The empty link and "not a link" have no host, so there the link text itself becomes the
    // source.
    Mix linkCase;
    linkCase.influences = fewAndMany;
    linkCase.subjects = {"Subject", "subject!", "Sübject", "Other"};
    linkCase.links = {"https://www.example.com/interviews/2001/Long-Page",
                      "https://WWW.EXAMPLE.COM/interviews/2001/long-page",
                      // The same length, host, middle and end: told apart by what lies between.
                      "https://www.example.com/interviews/2003/Long-Page",
                      "https://www.example.com/interviews/2001/Long-Pag\u212A", "https://a.com/X",
                      "https://A.com/x", "", "not a link", "https://c.com/[1]", "https://c.com/{1}"};
    linkCase.count = 300;
    QTest::newRow("repeats whose links differ in case, small groups and large") << statementsOf(linkCase);

    Mix lowerLength;
    // The five links lower to only two texts. The first is one unit shorter than its lowered form,
    // so comparing lengths before lowering would wrongly part it from the second.
    lowerLength.influences = fewAndMany;
    // A dotted capital I lowers to two units, a Kelvin sign to a plain k.
    lowerLength.links = {
        "https://example.com/\u0130stanbul/interview", "https://example.com/i\u0307stanbul/interview",
        "https://example.com/\u212Aarl/interview-page", "https://example.com/karl/interview-page",
        "https://example.com/KARL/interview-page"};
    lowerLength.count = 200;
    QTest::newRow("links lowered to another length or to ASCII") << statementsOf(lowerLength);

    Mix works;
    works.influences = fewAndMany;
    works.links = {"https://a.com/1", "https://b.com/2", "https://c.com/3", "https://d.com/4",
                   "https://e.com/5", "https://f.com/6", "https://g.com/7"};
    works.works = {"Blue Hours",
                   "blue hours",
                   "Bluë Hours",
                   "BLUË HOURS",
                   "ſtar",
                   "STAR",
                   "",
                   "-",
                   "The Blue Hours of Early Morning",
                   "the blue hours of early morning",
                   "Work 12",
                   "Work 21"};
    // Influences repeat after 19 and works after 12, which share no factor, so the 13 statements
    // of a small influence run through all twelve entries.
    works.count = 250;
    QTest::newRow("works in other cases, with accents or a long s") << statementsOf(works);

    // The copy keeps influences, links and count and replaces only the works. "Work 2", "Work 20"
    // and "Work 200" are prefixes of one another and must stay three works.
    Mix asciiWorks = works;
    asciiWorks.works = {"Work 1",
                        "work 1",
                        "WORK 1",
                        "Work 2",
                        "Work 20",
                        "-",
                        "Work 200",
                        "",
                        "w",
                        "W",
                        "A Work Longer Than Twenty-Four Units",
                        "a work longer than twenty-four units"};
    QTest::newRow("plain works in other cases") << statementsOf(asciiWorks);

    Mix media;
    media.influences = fewAndMany;
    media.links = {"https://a.com/1", "https://b.com/2", "https://c.com/3", "https://d.com/4"};
    // Four of these entries look alike or empty, yet "written", "Written", "written " and "" are
    // four different media.
    media.media = {"written", "Written", "written ", "", "video", "written", "audio"};
    media.count = 200;
    QTest::newRow("media compared exactly") << statementsOf(media);

    Mix sources;
    sources.influences = {"Many Sources", "many sources", "Few"};
    sources.speakers = {"Ann", "Bob", "Cy", "Di",  "Ed", "Flo", "Gus",  "Hal", "Ivy", "Jo",
                        "Kai", "Lu",  "Mo", "Ned", "Oz", "Pam", "Quin", "Ray", "Sal", "Ty"};
    // The hosts are added to the default link, so with the two hostless links below there are 40
    // links, each used for two runs of five statements.
    for (int host = 0; host < 37; ++host)
        sources.links.append(QStringLiteral("https://h%1.example.org/page").arg(host));
    sources.links.append(QStringLiteral("|https://no-host.example.org/page"));
    sources.links.append(QStringLiteral("|https://NO-HOST.example.org/page"));
    sources.count = 400;
    QTest::newRow("more sources and speakers than a small set holds") << statementsOf(sources);

    Mix names;
    names.influences = {"---", "The Quiet Ones", "the quiet ones!", "", "Кино", "КИНО", "AC/DC", "ac dc"};
    names.subjects = {"", "!!", "Subject"};
    names.speakers = {"", "?!", "Ann"};
    names.count = 160;
    QTest::newRow("empty and punctuation-only names") << statementsOf(names);
}

void RankingTest::rankingMatchesPlainRule() {
    QFETCH(QList<EvidenceDTO>, statements);
    // The limits cover an empty result, a real cut and no cut at all.
    for (const int limit : {0, 3, 1000}) {
        compareInfluences(rankInfluences(statements, limit), plainRanking(statements, limit));
        if (QTest::currentTestFailed())
            return;
    }
    // One group scored on its own takes the same paths.
    const QList<EvidenceDTO> group = statements.mid(0, std::min<qsizetype>(40, statements.size()));
    QList<ScoredInfluence> scored{ScoredInfluence::fromEvidence(group)};
    compareInfluences(scored, {plainScore(group)});
}

QTEST_GUILESS_MAIN(RankingTest)
#include "tst_ranking.moc"
