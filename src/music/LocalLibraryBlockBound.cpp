#include "music/LocalLibraryBlockBound.h"

#include <algorithm>
#include <vector>

namespace lirn {

void summariseBlocks(LocalLibrarySearchData &data, std::size_t firstBlock, std::size_t endBlock) {
    // Workers filling neighbouring ranges write neighbouring words of every set: each range's
    // words are gathered here first and written once, so that the workers do not take the
    // same cache lines from each other entry by entry.
    std::vector<std::uint64_t> words(blocksets::kCount);
    for (std::size_t word = firstBlock / 64; word * 64 < endBlock; ++word) {
        std::fill(words.begin(), words.end(), 0);
        for (std::size_t block = std::max(firstBlock, word * 64); block < std::min(endBlock, (word + 1) * 64);
             ++block) {
            const std::uint64_t bit = std::uint64_t(1) << (block % 64);
            LocalLibraryBlockBonus bonus;
            const std::size_t end = std::min(data.count, (block + 1) * 64);
            for (std::size_t i = block * 64; i < end; ++i) {
                const std::uint16_t info = data.boundInfo[i];
                std::int16_t &highest = info & BoundArtist ? bonus.artist : bonus.other;
                highest = std::max(highest, std::int16_t(info & BoundBonusMask));
                if (info & BoundNoTitle)
                    bonus.other = bonus.artist = LocalLibraryBlockBonus::kUnbounded;
                const LocalLibrarySearchRow &row = data.rows[i];
                const std::uint32_t start =
                    blocksets::start(data.titleSubtitle(row).substr(0, row.titleLength));
                words[blocksets::firstByte(start)] |= bit;
                words[blocksets::firstTwo(start)] |= bit;
                words[blocksets::firstFour(start)] |= bit;
                words[blocksets::lengthAndStart(row.titleLength, start)] |= bit;
            }
            data.blockBonuses[block] = bonus;
        }
        for (std::size_t set = 0; set < blocksets::kCount; ++set) {
            if (words[set])
                data.blockSets[set * data.blockSetWords + word] = words[set];
        }
    }
}

} // namespace lirn
