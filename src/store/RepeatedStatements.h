#pragma once

#include "store/EvidenceDTO.h"
#include "store/StatementKeyReader.h"

#include <QList>

#include <cstdint>
#include <span>
#include <vector>

namespace lirn {

/// Drops the statements of a group (one influence) that repeat an earlier one: the same subject
/// and speaker (names compared normalised) and the same canonical link once lowercased, which
/// is what evidenceDedupeKey joins besides the influence. Statements are compared by speaker and
/// link hash; the links themselves are compared, and the subjects read, only when those meet.
/// A group of one statement reads neither.
class RepeatedStatements {
public:
    /// For statements whose keys the reader read into `keys` (keys[i] those of statements[i]).
    RepeatedStatements(const QList<EvidenceDTO> &statements, std::vector<StatementKeyReader::Keys> &keys,
                       StatementKeyReader &reader);

    /// Moves the statements of the group at these indices (in input order) that repeat none
    /// before them to the front, in order, and returns how many they are.
    qsizetype dropRepeats(std::span<qsizetype> members);

private:
    // Up to this many, a statement is compared with every one kept before it, by a hash of a
    // few words of its link.
    static constexpr qsizetype kFew = 16;

    qsizetype dropRepeatsHashed(std::span<qsizetype> members);
    std::uint64_t linkHash(qsizetype index) const;
    // A hash of a few words of the link, which links equal once lowered share too. Cheaper than
    // linkHash; links it does not tell apart are compared, which in a small group costs little.
    std::uint64_t sampledLinkHash(qsizetype index) const;
    // That hash of an ASCII link.
    static std::uint64_t sampledHash(QStringView link);
    // Whether two statements of one group with equal speakers and link hashes repeat.
    bool same(qsizetype earlier, qsizetype index);

    const EvidenceDTO *m_statements; // the list's, which stays as it is while this lives
    std::vector<StatementKeyReader::Keys> &m_keys;
    StatementKeyReader &m_reader;
    // For a larger group: open addressing, at most half full; a slot holds the upper half of
    // the statement's hash and, below it, its place among the kept plus one (0: empty).
    std::vector<std::uint64_t> m_slots;
};

} // namespace lirn
