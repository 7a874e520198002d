/*
 * Turns groups of statement indices into counts and a confidence figure, and gathers the distinct
 * works a group cites. Whether something is new to a group is decided by marks: each key has a
 * slot holding the number of the last pass that met it, and a fresh pass number makes all older
 * marks stale without clearing them. count and citedWorksKeyed draw their passes from one counter
 * but mark separate vectors for works. The statements and keys are held by pointer and reference,
 * so both must stay alive and unchanged while the tally is used.
 */
#include "store/GroupTally.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace lirn {

// Each kind of support adds up to its own cap. Example: 4 statements, 2 sources, 1 speaker, 1
// direct quote and 2 media give 20 + 26 + 8 + 4 + 3 + 2 = 63. An empty group's 28 equals the sum
// for zero counts, since the speaker term counts at least one.
int GroupCounts::hundredths() const {
    if (statements == 0)
        return 28;
    const int n = statements;
    const int s = sources;
    // Every term is a whole number of hundredths; summing hundredths keeps the result exact.
    const int sum = 20 + std::min(38, 13 * s) + std::min(20, 8 * std::max(1, speakers)) +
                    std::min(12, 4 * directQuotes) + std::min(6, 3 * std::max(0, media - 1)) +
                    std::min(4, std::max(0, n - s));
    // The caps add up to 100 (20 + 38 + 20 + 12 + 6 + 4), so the upper bound turns full marks into
    // 99.
    return std::clamp(sum, 0, 99);
}

// Marks start at -1, below the first pass number 0. The speaker and source vectors get their size
// here, so the reader must have numbered those keys before; the work marks grow later.
GroupTally::GroupTally(const QList<EvidenceDTO> &statements,
                       const std::vector<StatementKeyReader::Keys> &keys, const StatementKeyReader &reader)
    : m_statements(statements.constData()), m_keys(keys), m_speakerMarks(size_t(reader.nameKeyCount()), -1),
      m_sourceMarks(size_t(reader.sourceKeyCount()), -1) {}

GroupCounts GroupTally::count(std::span<const qsizetype> members) {
    const int pass = m_pass++;
    GroupCounts counts;
    counts.statements = int(members.size());
    QStringView media[3];
    for (const qsizetype index : members) {
        const StatementKeyReader::Keys &keys = m_keys[size_t(index)];
        // The exchange tests and marks in one step. There is no kNone test, so every statement
        // needs a valid source key.
        if (std::exchange(m_sourceMarks[size_t(keys.source)], pass) != pass)
            ++counts.sources;
        // The kNone test must come first, or a statement without a speaker key would index the
        // marks.
        if (keys.speaker != StatementKeyReader::kNone &&
            std::exchange(m_speakerMarks[size_t(keys.speaker)], pass) != pass)
            ++counts.speakers;
        counts.directQuotes += keys.directQuote ? 1 : 0;
        // A group names few media, so comparing the texts costs less than numbering them.
        if (counts.media < 3) {
            const QStringView text = m_statements[index].mediaType;
            const QStringView *const end = media + counts.media;
            if (std::none_of(std::as_const(media), end,
                             [&](QStringView seen) { return TextIDs::equalExact(seen, text); }))
                media[counts.media++] = text;
        }
    }
    return counts;
}

QStringList GroupTally::citedWorks(std::span<const qsizetype> members,
                                   std::optional<QString> EvidenceDTO::*work, StatementKeyReader &reader) {
    QStringList works;
    QVarLengthArray<qsizetype, kFew> firstMentions;
    // With at most 16 members, and at most one entry from each, both arrays stay in their inline
    // storage.
    if (members.size() <= size_t(kFew)) {
        // A small group cites few works: comparing each with those taken costs less than
        // numbering them, and compares as the plain rule does.
        QVarLengthArray<QStringView, kFew> taken;
        for (const qsizetype index : members) {
            const std::optional<QString> &cited = m_statements[index].*work;
            if (!cited || cited->isEmpty())
                continue;
            const QStringView text = *cited;
            if (std::none_of(taken.cbegin(), taken.cend(), [&](QStringView seen) {
                    return seen.size() == text.size() && TextIDs::equalIgnoringCase(seen, text);
                })) {
                taken.append(text);
                firstMentions.append(index);
            }
        }
    } else if (!citedWorksKeyed(members, work, reader, firstMentions)) {
        // A work outside ASCII may equal one inside it once folded (a long s folds to s): every
        // work of the group is compared in full.
        for (const qsizetype index : members) {
            // Starts over from the first member; indices the keyed attempt already put in
            // firstMentions are ignored.
            const std::optional<QString> &cited = m_statements[index].*work;
            if (!cited || cited->isEmpty())
                continue;
            if (std::none_of(works.cbegin(), works.cend(),
                             [&](const QString &taken) { return TextIDs::equalIgnoringCase(taken, *cited); }))
                works.append(*cited);
        }
        return works;
    }
    if (firstMentions.isEmpty())
        return works; // without allocating
    works.reserve(firstMentions.size());
    for (const qsizetype index : firstMentions)
        works.append(*(m_statements[index].*work));
    return works;
}

bool GroupTally::citedWorksKeyed(std::span<const qsizetype> members,
                                 std::optional<QString> EvidenceDTO::*work, StatementKeyReader &reader,
                                 QVarLengthArray<qsizetype, kFew> &firstMentions) {
    // A pass of its own per call lets calls for different work fields share the marks, and makes
    // marks left by an abandoned attempt harmless.
    const int pass = m_pass++;
    for (const qsizetype index : members) {
        const int id = reader.workKey(m_statements[index].*work);
        if (id == StatementKeyReader::kUnicodeWork)
            return false;
        if (id == StatementKeyReader::kNone)
            continue;
        // Work keys are handed out as works are met, so the vector grows on demand; new slots get
        // -1 and read as unseen.
        if (size_t(id) >= m_workMarks.size())
            m_workMarks.resize(size_t(id) + 1, -1);
        if (std::exchange(m_workMarks[size_t(id)], pass) != pass)
            firstMentions.append(index);
    }
    return true;
}

} // namespace lirn
