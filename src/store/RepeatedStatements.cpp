#include "store/RepeatedStatements.h"

#include "core/AsciiText.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lirn {

RepeatedStatements::RepeatedStatements(const QList<EvidenceDTO> &statements,
                                       std::vector<StatementKeyReader::Keys> &keys,
                                       StatementKeyReader &reader)
    : m_statements(statements.constData()), m_keys(keys), m_reader(reader) {}

qsizetype RepeatedStatements::dropRepeats(std::span<qsizetype> members) {
    const qsizetype count = qsizetype(members.size());
    if (count < 2)
        return count;
    if (count > kFew)
        return dropRepeatsHashed(members);
    // What the statements kept are compared by, side by side.
    std::uint64_t hashes[kFew];
    int speakers[kFew];
    qsizetype kept = 0;
    for (const qsizetype index : members) {
        const std::uint64_t hash = sampledLinkHash(index);
        const int speaker = m_keys[size_t(index)].speaker;
        qsizetype k = 0;
        while (k < kept && !(hashes[k] == hash && speakers[k] == speaker && same(members[size_t(k)], index)))
            ++k;
        if (k == kept) {
            hashes[kept] = hash;
            speakers[kept] = speaker;
            members[size_t(kept++)] = index;
        }
    }
    return kept;
}

qsizetype RepeatedStatements::dropRepeatsHashed(std::span<qsizetype> members) {
    const size_t size = std::bit_ceil(members.size() * 2);
    if (m_slots.size() < size)
        m_slots.resize(size);
    std::fill_n(m_slots.begin(), size, 0);
    const size_t mask = size - 1;
    qsizetype kept = 0;
    for (const qsizetype index : members) {
        const int speaker = m_keys[size_t(index)].speaker;
        std::uint64_t hash = (linkHash(index) ^ std::uint32_t(speaker)) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 32;
        const std::uint64_t tag = hash << 32;
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = m_slots[at];
            if (slot == 0) {
                m_slots[at] = tag | std::uint64_t(kept + 1);
                members[size_t(kept++)] = index;
                break;
            }
            const qsizetype earlier = members[size_t(slot & 0xFFFFFFFFu) - 1];
            if ((slot >> 32) == (tag >> 32) && m_keys[size_t(earlier)].speaker == speaker &&
                same(earlier, index))
                break;
        }
    }
    return kept;
}

std::uint64_t RepeatedStatements::linkHash(qsizetype index) const {
    // Lowering plain ASCII only folds A-Z. Any other link is lowered first; folding A-Z again
    // leaves a lowered text as it is, so both kinds hash alike.
    const QString &link = m_statements[index].canonicalSourceURL;
    bool ascii = false;
    const std::uint64_t hash = TextIDs::foldedHash(link, &ascii);
    return ascii ? hash : TextIDs::foldedHash(link.toLower());
}

std::uint64_t RepeatedStatements::sampledLinkHash(qsizetype index) const {
    const QString &link = m_statements[index].canonicalSourceURL;
    if (isAscii(link))
        return sampledHash(link);
    // Outside ASCII a unit may lower to ASCII (a Kelvin sign to k): the lowered link is hashed
    // as an ASCII one would be when it is ASCII.
    const QString lowered = link.toLower();
    return isAscii(lowered) ? sampledHash(lowered) : TextIDs::foldedHash(lowered);
}

std::uint64_t RepeatedStatements::sampledHash(QStringView link) {
    const qsizetype size = link.size();
    if (size < 16)
        return TextIDs::foldedHash(link);
    // Lowering ASCII folds A-Z alone and keeps the length, so links equal once lowered have
    // equal lengths and equal units, folded, wherever they are sampled: after the scheme where
    // the host begins, in the middle and at the end.
    const char16_t *const units = link.utf16();
    const auto word = [&](qsizetype at) {
        std::uint64_t word;
        std::memcpy(&word, units + at, sizeof word);
        return word | 0x0020002000200020ull; // as TextIDs folds loosely
    };
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        return (hash ^ word) * 0x9E3779B97F4A7C15ull;
    };
    const std::uint64_t hash =
        mix(mix(mix(mix(mix(std::uint64_t(size), word(8)), word(12)), word(size / 2 - 2)), word(size - 8)),
            word(size - 4));
    return hash ^ (hash >> 32);
}

bool RepeatedStatements::same(qsizetype earlier, qsizetype index) {
    const EvidenceDTO &first = m_statements[earlier];
    const EvidenceDTO &second = m_statements[index];
    const QString &a = first.canonicalSourceURL;
    const QString &b = second.canonicalSourceURL;
    // Outside ASCII, other units lower to A-Z and a-z (a Kelvin sign to k).
    const bool sameLink =
        TextIDs::equalFolded(a, b) || ((!isAscii(a) || !isAscii(b)) && a.toLower() == b.toLower());
    return sameLink && m_reader.subjectKey(first, m_keys[size_t(earlier)]) ==
                           m_reader.subjectKey(second, m_keys[size_t(index)]);
}

} // namespace lirn
