#include "music/LocalLibraryKeyTable.h"

#include "music/LocalLibraryParallel.h"

#include <algorithm>
#include <utility>

namespace lirn {

using namespace localparallel;

namespace {

// A region of fewer slots would leave the split's bookkeeping larger than its work; more
// regions than this only lengthen that bookkeeping.
constexpr std::size_t kMinRegionSlots = 1024;
constexpr std::size_t kMaxRegions = 64;

void setRegions(LocalLibrarySearchData &data, std::size_t regions) {
    data.keyRegions = regions;
    data.keyRegionMask = data.keySlots.size() / regions - 1;
}

// How many of each chunk's items fall in each region, chunk by chunk.
std::vector<std::uint32_t> countRegions(const LocalLibrarySearchData &data,
                                        const KeyFingerprint *fingerprints, std::size_t count) {
    const std::size_t regions = data.keyRegions;
    std::vector<std::uint32_t> counts(std::size_t(chunkCount(qsizetype(count))) * regions);
    forEachChunk(qsizetype(count), [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::uint32_t *chunkCounts = counts.data() + std::size_t(chunk) * regions;
        for (qsizetype k = begin; k < end; ++k)
            ++chunkCounts[data.keyRegion(fingerprints[k])];
    });
    return counts;
}

} // namespace

std::vector<std::uint8_t> fillKeyTable(LocalLibrarySearchData &data, const KeyFingerprint *fingerprints,
                                       std::size_t count,
                                       const std::function<bool(std::uint32_t, std::uint32_t)> &sameKey) {
    std::size_t size = 64;
    while (size < count * 2)
        size *= 2;
    data.keySlots = ZeroedArray<LocalLibraryKeySlot>(size);
    setRegions(data, std::clamp<std::size_t>(size / kMinRegionSlots, 1, kMaxRegions));
    std::vector<std::uint32_t> counts = countRegions(data, fingerprints, count);
    const std::size_t chunks = std::size_t(chunkCount(qsizetype(count)));

    // A region that would be filled past three quarters (the whole table is at most half full)
    // could make long probe sequences, or have no free slot left to end one: then the table is
    // one region, filled in one go.
    const std::size_t limit = (data.keyRegionMask + 1) / 4 * 3;
    for (std::size_t region = 0; region < data.keyRegions && data.keyRegions > 1; ++region) {
        std::size_t items = 0;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk)
            items += counts[chunk * data.keyRegions + region];
        if (items > limit) {
            setRegions(data, 1);
            counts = countRegions(data, fingerprints, count);
        }
    }

    // Each chunk's count becomes where its first item of the region goes in `order`: the
    // regions laid end to end, each holding its items in item order.
    std::vector<std::size_t> regionStarts(data.keyRegions + 1);
    std::size_t position = 0;
    for (std::size_t region = 0; region < data.keyRegions; ++region) {
        regionStarts[region] = position;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk)
            position += std::exchange(counts[chunk * data.keyRegions + region], std::uint32_t(position));
    }
    regionStarts[data.keyRegions] = position;

    std::vector<std::uint32_t> order(count);
    forEachChunk(qsizetype(count), [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::uint32_t *next = counts.data() + std::size_t(chunk) * data.keyRegions;
        for (qsizetype k = begin; k < end; ++k)
            order[next[data.keyRegion(fingerprints[k])]++] = std::uint32_t(k);
    });

    // Each region on its own, its items in order: the first of a key takes a slot, and a later
    // one finds it there.
    std::vector<std::uint8_t> first(count);
    forEachPart(qsizetype(data.keyRegions), [&](qsizetype region) {
        constexpr std::size_t kPrefetchDistance = 8;
        const std::size_t end = regionStarts[std::size_t(region) + 1];
        for (std::size_t at = regionStarts[std::size_t(region)]; at < end; ++at) {
            if (at + kPrefetchDistance < end)
                __builtin_prefetch(&data.keySlots[data.keyHome(fingerprints[order[at + kPrefetchDistance]])]);
            const std::uint32_t k = order[at];
            const KeyFingerprint &fingerprint = fingerprints[k];
            const std::size_t slot =
                probeKey(data, fingerprint, [&](std::uint32_t j) { return sameKey(j, k); });
            if (!data.keySlots[slot].entry) {
                data.keySlots[slot] = {fingerprint.b, k + 1};
                first[k] = 1;
            }
        }
    });
    return first;
}

void renumberKeyTable(LocalLibrarySearchData &data, const std::vector<std::uint32_t> &entryOf) {
    forEachChunk(qsizetype(data.keySlots.size()), [&](qsizetype, qsizetype begin, qsizetype end) {
        for (qsizetype slot = begin; slot < end; ++slot) {
            std::uint32_t &held = data.keySlots[std::size_t(slot)].entry;
            if (held)
                held = entryOf[held - 1] + 1;
        }
    });
}

} // namespace lirn
