#pragma once

#include "music/LocalLibraryScoreRules.h"
#include "music/LocalLibrarySearchData.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace lirn {

/// The sets of blocks in LocalLibrarySearchData::blockSets: a block is in a set when one of its
/// entries' titles starts with that first byte, starts with two or four bytes of that hash, or
/// has a length and first four bytes of that hash. A hash shared by several starts only puts
/// more blocks in a set, so a set never leaves out a block it should hold.
namespace blocksets {

inline constexpr std::size_t kFirstBytes = 256;
inline constexpr std::size_t kHashed = 1024;
inline constexpr std::size_t kCount = kFirstBytes + 3 * kHashed;

/// The first four bytes of a text, the first in the low byte, zero past the text's end.
inline std::uint32_t start(std::string_view text) {
    std::uint32_t bytes = 0;
    for (std::size_t k = 0; k < 4 && k < text.size(); ++k)
        bytes |= std::uint32_t(std::uint8_t(text[k])) << (8 * k);
    return bytes;
}

inline std::size_t hashed(std::uint64_t key) {
    return std::size_t(key * 0x9E3779B97F4A7C15ull >> 54);
}
inline std::size_t firstByte(std::uint32_t start) {
    return start & 0xff;
}
inline std::size_t firstTwo(std::uint32_t start) {
    return kFirstBytes + hashed(start & 0xffff);
}
inline std::size_t firstFour(std::uint32_t start) {
    return kFirstBytes + kHashed + hashed(start);
}
inline std::size_t lengthAndStart(std::size_t length, std::uint32_t start) {
    return kFirstBytes + 2 * kHashed + hashed(std::uint64_t(length) << 32 | start);
}
static_assert(std::size_t(1) << (64 - 54) == kHashed);

} // namespace blocksets

/// Fills the block bonuses and block sets of blocks [firstBlock, endBlock) from their entries'
/// bound data, which must be complete. The blocks must cover whole words of the sets (64 blocks,
/// or up to the last block), so that workers filling different ranges never share a word.
void summariseBlocks(LocalLibrarySearchData &data, std::size_t firstBlock, std::size_t endBlock);

/// For one byte-wise query: the highest score any entry of a block of 64 can reach, the recent
/// bonus included, told from the block's bonuses and whether it is in the query's sets, so
/// that a search passes over every block that cannot beat its cut without reading it.
class LocalLibraryBlockBound {
public:
    /// query is the folded query (not empty, shorter than the title length cap); containsBase
    /// the bounds for a title that does not start like the query (other kinds, artist).
    LocalLibraryBlockBound(const LocalLibrarySearchData &data, std::string_view query,
                           const int (&containsBase)[2])
        : m_bonuses(data.blockBonuses.data()), m_containsBase{containsBase[0], containsBase[1]} {
        using namespace localscore;
        // The longest start the query has decides which sets narrow it most.
        const std::uint32_t start = blocksets::start(query);
        m_startsLike = data.blockSet(query.size() >= 4   ? blocksets::firstFour(start)
                                     : query.size() >= 2 ? blocksets::firstTwo(start)
                                                         : blocksets::firstByte(start));
        m_equalLength = data.blockSet(blocksets::lengthAndStart(query.size(), start));
        for (std::size_t flags = 0; flags < std::size(m_otherTitleBest); ++flags) {
            const bool artist = CanvasNodeKind(flags & EntryKindMask) == CanvasNodeKind::artist;
            const int base = flags & EntryLongText ? kTitleEquals[artist] : m_containsBase[artist];
            m_otherTitleBest[flags] = base + localEntryBonuses(std::uint8_t(flags));
        }
    }

    /// Whether an entry of the block may have a title that starts like the query.
    bool startsLike(std::size_t block) const {
        return (m_startsLike[block / 64] | m_equalLength[block / 64]) >> (block % 64) & 1;
    }

    /// The highest score, the recent bonus left out, of an entry with these flags in a block
    /// where no title starts like the query.
    int otherTitleBest(std::uint8_t flags) const { return m_otherTitleBest[flags & (kFlagValues - 1)]; }

    int best(std::size_t block) const {
        using namespace localscore;
        const std::size_t word = block / 64;
        const std::uint64_t bit = std::uint64_t(1) << (block % 64);
        const int *base = m_containsBase;
        if (m_equalLength[word] & bit)
            base = kTitleEquals;
        else if (m_startsLike[word] & bit)
            base = kTitlePrefix;
        const LocalLibraryBlockBonus bonus = m_bonuses[block];
        return std::max(base[0] + bonus.other, base[1] + bonus.artist) + kRecentBonus;
    }

private:
    // Every LocalLibraryEntryFlag lies below the long-text one.
    static constexpr std::size_t kFlagValues = std::size_t(EntryLongText) * 2;

    const LocalLibraryBlockBonus *m_bonuses;
    const std::uint64_t *m_startsLike;
    const std::uint64_t *m_equalLength;
    int m_containsBase[2];
    int m_otherTitleBest[kFlagValues];
};

} // namespace lirn
