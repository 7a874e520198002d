#pragma once

#include "music/LocalLibrarySearchData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lirn {

/// Follows the probe sequence of a key's fingerprint through the table of item keys: gives the
/// slot whose held number n (entry or item n - 1) has sameKey(n - 1), or the free slot that ends
/// the sequence. sameKey is asked only where the fingerprints agree, so that a key is told
/// apart from the others by its fingerprint and, in the rare agreeing case, by its text.
template <typename SameKey>
std::size_t probeKey(const LocalLibrarySearchData &data, const KeyFingerprint &fingerprint,
                     const SameKey &sameKey) {
    std::size_t slot = data.keyHome(fingerprint);
    for (; data.keySlots[slot].entry; slot = data.nextKeySlot(slot)) {
        const LocalLibraryKeySlot &held = data.keySlots[slot];
        if (held.check == fingerprint.b && sameKey(held.entry - 1))
            break;
    }
    return slot;
}

/// Makes the table of item keys for items [0, count), item k having fingerprints[k], and puts
/// in it the first item of each key (its slot holds k + 1). sameKey(j, k) tells whether two
/// items whose fingerprints agree have the same key. The regions of the table are filled in
/// parallel, each in item order, so the table is the one inserting the items one after another
/// would give. Gives, for every item, whether it is the first of its key.
std::vector<std::uint8_t> fillKeyTable(LocalLibrarySearchData &data, const KeyFingerprint *fingerprints,
                                       std::size_t count,
                                       const std::function<bool(std::uint32_t, std::uint32_t)> &sameKey);

/// Turns the items held in the table into entries: item k becomes entry entryOf[k].
void renumberKeyTable(LocalLibrarySearchData &data, const std::vector<std::uint32_t> &entryOf);

} // namespace lirn
