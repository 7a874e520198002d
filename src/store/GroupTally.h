#pragma once

#include "store/EvidenceDTO.h"
#include "store/StatementKeyReader.h"

#include <QList>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>
#include <span>
#include <vector>

namespace lirn {

/// What a group's confidence and place in the ranking come from.
struct GroupCounts {
    int statements = 0;
    int sources = 0;
    int speakers = 0; // distinct named speakers
    int directQuotes = 0;
    /// Distinct media texts, counted up to three: more add nothing to the confidence.
    int media = 0;

    /// The confidence in hundredths.
    int hundredths() const;
};

/// Counts groups of statements, one group after another, on the keys StatementKeyReader read,
/// and picks the works they cite. Every key remembers the last group that met it, so a group is
/// counted in one look at each of its statements, without a set per group.
class GroupTally {
public:
    /// For statements whose keys the reader has read (keys[i] those of statements[i]).
    GroupTally(const QList<EvidenceDTO> &statements, const std::vector<StatementKeyReader::Keys> &keys,
               const StatementKeyReader &reader);

    /// The counts of the statements at these indices.
    GroupCounts count(std::span<const qsizetype> members);
    /// The distinct works the statements at these indices cite, in order of first mention,
    /// compared ignoring case; the first spelling stays.
    QStringList citedWorks(std::span<const qsizetype> members, std::optional<QString> EvidenceDTO::*work,
                           StatementKeyReader &reader);

private:
    // Up to this many statements, a group's works are compared with one another.
    static constexpr qsizetype kFew = 16;

    // The first mentions by work key; false when a work lies outside ASCII.
    bool citedWorksKeyed(std::span<const qsizetype> members, std::optional<QString> EvidenceDTO::*work,
                         StatementKeyReader &reader, QVarLengthArray<qsizetype, kFew> &firstMentions);

    const EvidenceDTO *m_statements; // the list's, which stays as it is while this lives
    const std::vector<StatementKeyReader::Keys> &m_keys;
    int m_pass = 0; // the mark of the group (or the works) being looked at
    std::vector<int> m_speakerMarks;
    std::vector<int> m_sourceMarks;
    std::vector<int> m_workMarks;
};

} // namespace lirn
