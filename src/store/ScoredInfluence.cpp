#include "store/ScoredInfluence.h"

#include "core/NameKeys.h"
#include "store/GroupTally.h"
#include "store/RepeatedStatements.h"
#include "store/StatementKeyReader.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <tuple>
#include <vector>

namespace lirn {

namespace {

using Keys = StatementKeyReader::Keys;

// The scored influence of a group with these counts, whose statements are `evidence` (at
// `members` in the list the tally counts).
ScoredInfluence scoredGroup(const GroupCounts &counts, EvidenceRows evidence,
                            std::span<const qsizetype> members, GroupTally &tally,
                            StatementKeyReader &reader) {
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
    result.citedArtistWorks = tally.citedWorks(members, &EvidenceDTO::artistWork, reader);
    result.citedSubjectWorks = tally.citedWorks(members, &EvidenceDTO::subjectWork, reader);
    result.evidence = std::move(evidence);
    return result;
}

ScoredInfluence score(const QList<EvidenceDTO> &group) {
    StatementKeyReader reader;
    std::vector<Keys> keys;
    keys.reserve(size_t(group.size()));
    for (const EvidenceDTO &statement : group)
        keys.push_back(reader.read(statement));
    std::vector<qsizetype> members(size_t(group.size()));
    std::iota(members.begin(), members.end(), 0);
    GroupTally tally(group, keys, reader);
    return scoredGroup(tally.count(members), EvidenceRows(group), members, tally, reader);
}

// Higher confidence first, then more independent sources, then more evidence.
bool ranksBefore(const ScoredInfluence &a, const ScoredInfluence &b) {
    return std::tuple(a.confidence, a.independentSourceCount, a.evidenceCount) >
           std::tuple(b.confidence, b.independentSourceCount, b.evidenceCount);
}

// A statement's texts lie in blocks of their own all over memory. Asking for them a few
// statements ahead lets their loads overlap instead of each one stalling the loop in turn.
void prefetch(const void *address) {
    __builtin_prefetch(address, 0);
}

// The texts StatementKeyReader reads.
void prefetchKeyTexts(const EvidenceDTO &statement) {
    for (const QString *text : {&statement.relationType, &statement.influencedArtist, &statement.speaker,
                                &statement.sourceHost, &statement.directness})
        prefetch(text->constData());
}

// The links a group's repeats are told by.
void prefetchLink(const EvidenceDTO &statement) {
    prefetch(statement.canonicalSourceURL.constData());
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

// A spelling of a speaker and its key.
struct SpeakerMet {
    QStringView spelling;
    int key = StatementKeyReader::kUnread;
};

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
    // Read through a plain pointer: the list's own reads fetch its data anew after every write.
    const EvidenceDTO *const rows = statements.constData();

    // First pass, in input order, which is also about the order the texts lie in memory: every
    // statement's texts read into numbers, and the group it joins (-1: left out). Groups are
    // numbered in the order of their first statement, so ties come out in a fixed order.
    StatementKeyReader reader;
    // Plain vectors: writing to a QList checks on every write whether it is shared.
    std::vector<Keys> keys(count);
    std::vector<int> groupOf(count, -1);
    std::vector<int> groupOfInfluence;
    std::vector<qsizetype> groupSizes;
    // The speaker of each group's last statement: one person often says several things about
    // one influence, and comparing with that spelling costs less than looking it up.
    std::vector<SpeakerMet> lastSpeakers;
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count)
            prefetchKeyTexts(rows[i + kAhead]);
        const EvidenceDTO &statement = rows[i];
        if (statement.relationType == QLatin1String("admiration") ||
            statement.relationType == QLatin1String("favorite_only"))
            continue;
        const int influence = reader.influenceKey(statement);
        if (influence == StatementKeyReader::kNone)
            continue;
        // Name keys are numbered from 0 in order of first sight, so a list indexes them.
        if (size_t(influence) >= groupOfInfluence.size())
            groupOfInfluence.resize(std::max(size_t(influence) + 1, groupOfInfluence.size() * 2), -1);
        int &group = groupOfInfluence[influence];
        if (group < 0) {
            group = int(groupSizes.size());
            groupSizes.push_back(0);
            lastSpeakers.push_back({});
        }
        groupOf[i] = group;
        ++groupSizes[group];
        Keys &read = keys[i];
        read.influence = influence;
        SpeakerMet &last = lastSpeakers[group];
        if (last.key == StatementKeyReader::kUnread || !TextIDs::equalExact(statement.speaker, last.spelling))
            last = {statement.speaker, reader.speakerKey(statement)};
        read.speaker = last.key;
        reader.readSource(statement, read);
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
            if (const int g = groupOf[i]; g >= 0)
                memberAt[filled[g]++] = i;
        }
    }
    const auto membersOf = [&](qsizetype g) { return std::span(memberAt + groupStart[g], groupSizes[g]); };

    // Second pass, one group at a time, on numbers only. A repeated statement names the same
    // influence, so repeats are found within the group; the statements kept move up within the
    // group's stretch of `members`, which the influences then share.
    RepeatedStatements repeats(statements, keys, reader);
    GroupTally tally(statements, keys, reader);
    std::vector<RankedGroup> ranked(groupCount);
    for (qsizetype g = 0; g < groupCount; ++g) {
        // The groups' statements lie all over the list, as in the last pass below.
        if (g + 1 < groupCount) {
            for (const qsizetype index : membersOf(g + 1))
                prefetchLink(rows[index]);
        }
        groupSizes[g] = repeats.dropRepeats(membersOf(g));
        const GroupCounts counts = tally.count(membersOf(g));
        ranked[g] = RankedGroup{counts.hundredths(), counts, g};
    }

    // The same order as sorting the scored influences; only the groups that make the cut are
    // built into influences.
    std::stable_sort(ranked.begin(), ranked.end());
    const qsizetype kept = std::min<qsizetype>(std::max(0, limit), groupCount);
    QList<ScoredInfluence> scored;
    scored.reserve(kept);
    for (qsizetype r = 0; r < kept; ++r) {
        // The groups lie all over the list; fetch the records two groups ahead and the works
        // they cite one group ahead, so that the loads overlap.
        if (r + 2 < kept) {
            for (const qsizetype index : membersOf(ranked[r + 2].group))
                prefetchWorkFields(rows[index]);
        }
        if (r + 1 < kept) {
            for (const qsizetype index : membersOf(ranked[r + 1].group))
                prefetchWorkTexts(rows[index]);
        }
        const qsizetype g = ranked[r].group;
        scored.append(scoredGroup(ranked[r].counts,
                                  EvidenceRows(statements, members, groupStart[g], groupSizes[g]),
                                  membersOf(g), tally, reader));
    }
    return scored;
}

} // namespace lirn
