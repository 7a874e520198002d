#include "store/ScoredInfluence.h"

#include "core/NameKeys.h"
#include "store/StatementKeyReader.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <span>
#include <tuple>
#include <vector>

namespace lirn {

namespace {

using Keys = StatementKeyReader::Keys;

// A set that is usually small, where a linear scan beats hashing; it turns into a hash set
// when it grows.
template <typename T> class SmallSet {
public:
    /// False when the value was in the set already.
    bool insert(const T &value) {
        if (!m_set.isEmpty()) {
            const qsizetype before = m_set.size();
            m_set.insert(value);
            return m_set.size() != before;
        }
        if (m_few.contains(value))
            return false;
        m_few.append(value);
        if (m_few.size() > 16)
            m_set = QSet<T>(m_few.cbegin(), m_few.cend());
        return true;
    }
    int count() const { return int(m_set.isEmpty() ? m_few.size() : m_set.size()); }

private:
    QVarLengthArray<T, 16> m_few;
    QSet<T> m_set;
};

// Equal to QString::compare(a, b, Qt::CaseInsensitive) == 0, sooner: that comparison folds one
// code unit at a time, so equal texts have equal lengths, and ASCII units fold to ASCII alone.
bool equalIgnoringCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (lower(x) != lower(y))
            return false;
    }
    return true;
}

// Distinct works in order of first mention, compared ignoring case; the first spelling stays.
void appendWork(QStringList &works, const std::optional<QString> &work) {
    if (!work || work->isEmpty())
        return;
    for (const QString &taken : std::as_const(works)) {
        if (equalIgnoringCase(taken, *work))
            return;
    }
    works.append(*work);
}

// What a group's confidence and place in the ranking come from.
struct GroupCounts {
    int statements = 0;
    int sources = 0;
    int speakers = 0; // distinct named speakers
    int directQuotes = 0;
    int media = 0;

    /// The confidence in hundredths.
    int hundredths() const {
        if (statements == 0)
            return 28;
        const int n = statements;
        const int s = sources;
        // Every term is a whole number of hundredths; summing hundredths keeps the result exact.
        const int sum = 20 + std::min(38, 13 * s) + std::min(20, 8 * std::max(1, speakers)) +
                        std::min(12, 4 * directQuotes) + std::min(6, 3 * std::max(0, media - 1)) +
                        std::min(4, std::max(0, n - s));
        return std::clamp(sum, 0, 99);
    }
};

// One group's counts, taken statement by statement in group order.
class GroupTally {
public:
    void add(const Keys &keys) {
        ++m_statements;
        if (keys.speaker != StatementKeyReader::kNone)
            m_speakers.insert(keys.speaker);
        m_sources.insert(keys.source);
        m_media.insert(keys.media);
        m_directQuotes += keys.directQuote ? 1 : 0;
    }

    GroupCounts counts() const {
        return {m_statements, m_sources.count(), m_speakers.count(), m_directQuotes, m_media.count()};
    }

private:
    int m_statements = 0;
    SmallSet<int> m_speakers;
    SmallSet<int> m_sources;
    SmallSet<int> m_media;
    int m_directQuotes = 0;
};

// The distinct works the statements cite, in order of first mention, compared ignoring case;
// the first spelling stays.
QStringList citedWorks(const EvidenceRows &evidence, StatementKeyReader &reader,
                       std::optional<QString> EvidenceDTO::*work) {
    QStringList works;
    QVarLengthArray<int, 16> ids;
    for (const EvidenceDTO &statement : evidence) {
        const int id = reader.workKey(statement.*work);
        if (id == StatementKeyReader::kUnicodeWork)
            break;
        ids.append(id);
    }
    if (ids.size() == evidence.size()) {
        SmallSet<int> taken;
        QVarLengthArray<qsizetype, 16> firstMentions;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (ids.at(i) != StatementKeyReader::kNone && taken.insert(ids.at(i)))
                firstMentions.append(i);
        }
        if (firstMentions.isEmpty())
            return works; // without allocating
        works.reserve(firstMentions.size());
        for (const qsizetype i : firstMentions)
            works.append(*(evidence.at(i).*work));
        return works;
    }
    for (const EvidenceDTO &statement : evidence)
        appendWork(works, statement.*work);
    return works;
}

// The scored influence of a group with these counts, whose statements are `evidence`.
ScoredInfluence scoredGroup(const GroupCounts &counts, EvidenceRows evidence, StatementKeyReader &reader) {
    Q_ASSERT(evidence.size() == counts.statements);
    ScoredInfluence result;
    result.evidenceCount = counts.statements;
    result.confidence = counts.hundredths() / 100.0;
    if (evidence.isEmpty()) {
        result.artist = QStringLiteral("Unknown");
        return result;
    }
    const EvidenceDTO &first = evidence.first();
    result.artist = first.influencedArtist;
    result.primaryRelation =
        influenceRelationTypeFromRaw(first.relationType).value_or(InfluenceRelationType::explicitInfluence);
    result.independentSourceCount = counts.sources;
    result.speakerCount = std::max(1, counts.speakers);
    result.directQuoteCount = counts.directQuotes;
    result.citedArtistWorks = citedWorks(evidence, reader, &EvidenceDTO::artistWork);
    result.citedSubjectWorks = citedWorks(evidence, reader, &EvidenceDTO::subjectWork);
    result.evidence = std::move(evidence);
    return result;
}

ScoredInfluence score(const QList<EvidenceDTO> &group) {
    StatementKeyReader reader;
    GroupTally tally;
    for (const EvidenceDTO &statement : group)
        tally.add(reader.read(statement));
    return scoredGroup(tally.counts(), EvidenceRows(group), reader);
}

// Higher confidence first, then more independent sources, then more evidence.
bool ranksBefore(const ScoredInfluence &a, const ScoredInfluence &b) {
    return std::tuple(a.confidence, a.independentSourceCount, a.evidenceCount) >
           std::tuple(b.confidence, b.independentSourceCount, b.evidenceCount);
}

// The parts of evidenceDedupeKey other than the influence, which a group shares. Comparing the
// parts tells apart exactly what comparing the joined key does: no name key holds the "|" that
// joins them.
struct DedupeKey {
    int subject = 0;
    int speaker = 0;
    std::uint64_t linkHash = 0; // compared before the link itself
    QStringView link;

    bool operator==(const DedupeKey &other) const {
        return subject == other.subject && speaker == other.speaker && linkHash == other.linkHash &&
               StatementKeyReader::sameLoweredLink(link, other.link);
    }
};

size_t qHash(const DedupeKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.subject, key.speaker, key.linkHash);
}

// A statement's texts lie in blocks of their own all over memory. Asking for them a few
// statements ahead lets their loads overlap instead of each one stalling the loop in turn.
void prefetch(const void *address) {
    __builtin_prefetch(address, 0);
}

// The texts StatementKeyReader reads.
void prefetchKeyTexts(const EvidenceDTO &statement) {
    for (const QString *text :
         {&statement.relationType, &statement.influencedArtist, &statement.subjectArtist, &statement.speaker,
          &statement.canonicalSourceURL, &statement.sourceHost, &statement.mediaType, &statement.directness})
        prefetch(text->constData());
    // Links run longer than one cache line, and all of each link is read.
    for (qsizetype unit = 32; unit < statement.canonicalSourceURL.size(); unit += 32)
        prefetch(statement.canonicalSourceURL.constData() + unit);
}

// The fields and texts an influence is built from.
void prefetchWorkFields(const EvidenceDTO &statement) {
    prefetch(&statement.influencedArtist);
    prefetch(&statement.artistWork);
    prefetch(&statement.subjectWork);
}

void prefetchWorkTexts(const EvidenceDTO &statement) {
    // The header with the reference count lies just before the text.
    for (const std::optional<QString> *text : {&statement.artistWork, &statement.subjectWork}) {
        if (*text)
            prefetch(reinterpret_cast<const char *>((*text)->constData()) - 16);
    }
}

// A group's counts and number, before its influence is built. Confidence only depends on the
// hundredths, so ranking by them ranks exactly as ranking the built influences does.
struct RankedGroup {
    int hundredths = 0;
    GroupCounts counts;
    qsizetype group = 0;

    bool operator<(const RankedGroup &other) const { // ranks before
        return std::tuple(hundredths, counts.sources, counts.statements) >
               std::tuple(other.hundredths, other.counts.sources, other.counts.statements);
    }
};

} // namespace

ScoredInfluence ScoredInfluence::fromEvidence(const QList<EvidenceDTO> &group) {
    return score(group);
}

QString ScoredInfluence::id() const {
    return normaliseName(artist);
}

QList<ScoredInfluence> scoreEvidenceGroups(const QHash<QString, QList<EvidenceDTO>> &groups) {
    QList<ScoredInfluence> scored;
    scored.reserve(groups.size());
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        scored.append(score(it.value()));
    return scored;
}

void mergeSortScoredInfluences(QList<ScoredInfluence> &influences) {
    std::stable_sort(influences.begin(), influences.end(), ranksBefore);
}

void sortScoredInfluences(QList<ScoredInfluence> &influences) {
    mergeSortScoredInfluences(influences);
}

QList<ScoredInfluence> rankInfluences(const QList<EvidenceDTO> &statements, int limit) {
    constexpr qsizetype kAhead = 6;
    const qsizetype count = statements.size();

    // First pass, in input order, which is also about the order the texts lie in memory: every
    // statement's texts read into numbers, and the group it joins (-1: left out). Groups are
    // numbered in the order of their first statement, so ties come out in a fixed order.
    StatementKeyReader reader;
    // Plain vectors: writing to a QList checks on every write whether it is shared.
    std::vector<Keys> keys(count);
    std::vector<qsizetype> groupOf(count, -1);
    std::vector<qsizetype> groupOfInfluence;
    std::vector<qsizetype> groupSizes;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetchKeyTexts(statements.at(i + kAhead));
        const EvidenceDTO &statement = statements.at(i);
        if (statement.relationType == QLatin1String("admiration") ||
            statement.relationType == QLatin1String("favorite_only"))
            continue;
        const Keys &read = keys[i] = reader.read(statement);
        if (read.influence == StatementKeyReader::kNone)
            continue;
        // Name keys are numbered from 0 in order of first sight, so a list indexes them.
        if (size_t(read.influence) >= groupOfInfluence.size())
            groupOfInfluence.resize(read.influence + 1, -1);
        qsizetype &group = groupOfInfluence[read.influence];
        if (group < 0) {
            group = qsizetype(groupSizes.size());
            groupSizes.push_back(0);
        }
        groupOf[i] = group;
        ++groupSizes[group];
    }

    // The members of every group, group after group, each group in input order.
    const qsizetype groupCount = qsizetype(groupSizes.size());
    std::vector<qsizetype> groupStart(groupCount + 1, 0);
    for (qsizetype g = 0; g < groupCount; ++g)
        groupStart[g + 1] = groupStart[g] + groupSizes[g];
    // A QList, as the influences share it; written through its data, unshared till then.
    QList<qsizetype> members(groupStart.back());
    qsizetype *const memberAt = members.data();
    {
        std::vector<qsizetype> filled = groupStart;
        for (qsizetype i = 0; i < count; ++i) {
            if (const qsizetype g = groupOf[i]; g >= 0)
                memberAt[filled[g]++] = i;
        }
    }

    // Second pass, one group at a time, on numbers only (links are compared only when their
    // hashes match). A repeated statement names the same influence, so repeats are found within
    // the group; the statements kept move up within the group's stretch of `members`, which the
    // influences then share.
    QList<RankedGroup> ranked(groupCount);
    for (qsizetype g = 0; g < groupCount; ++g) {
        GroupTally tally;
        SmallSet<DedupeKey> seen;
        qsizetype write = groupStart[g];
        for (qsizetype m = groupStart[g]; m < groupStart[g + 1]; ++m) {
            const qsizetype index = memberAt[m];
            const Keys &statementKeys = keys[index];
            if (seen.insert(DedupeKey{statementKeys.subject, statementKeys.speaker, statementKeys.linkHash,
                                      statements.at(index).canonicalSourceURL})) {
                tally.add(statementKeys);
                memberAt[write++] = index;
            }
        }
        const GroupCounts counts = tally.counts();
        ranked[g] = RankedGroup{counts.hundredths(), counts, g};
    }

    // The same order as sorting the scored influences; only the groups that make the cut are
    // built into influences.
    std::stable_sort(ranked.begin(), ranked.end());
    const qsizetype kept = std::min<qsizetype>(std::max(0, limit), groupCount);
    QList<ScoredInfluence> scored;
    scored.reserve(kept);
    const auto membersOf = [&](qsizetype r) {
        const RankedGroup &group = ranked.at(r);
        return std::span(members.constData() + groupStart[group.group], group.counts.statements);
    };
    for (qsizetype r = 0; r < kept; ++r) {
        // The groups lie all over the list; fetch the records two groups ahead and the works
        // they cite one group ahead, so that the loads overlap.
        if (r + 2 < kept) {
            for (const qsizetype index : membersOf(r + 2))
                prefetchWorkFields(statements.at(index));
        }
        if (r + 1 < kept) {
            for (const qsizetype index : membersOf(r + 1))
                prefetchWorkTexts(statements.at(index));
        }
        const RankedGroup &group = ranked.at(r);
        scored.append(scoredGroup(
            group.counts, EvidenceRows(statements, members, groupStart[group.group], group.counts.statements),
            reader));
    }
    return scored;
}

} // namespace lirn
