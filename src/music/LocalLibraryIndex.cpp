#include "music/LocalLibraryIndex.h"

#include "music/LibraryKeys.h"
#include "music/LocalLibraryBlockBound.h"
#include "music/LocalLibraryKeyTable.h"
#include "music/LocalLibraryParallel.h"
#include "music/LocalLibrarySearchData.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace lirn {

using namespace localparallel;

namespace {

constexpr int kSignatureBits = TextSignature::kBits;

// The arrays of entries [0, n), zeroed: arrays from the system cost nothing until written, so
// each chunk's worker pays for its own part.
void allocateEntries(LocalLibrarySearchData &data, std::size_t n) {
    static_assert(kChunkSize % (64 * 64) == 0, "chunks must own whole slice words and block set words");
    data.count = n;
    data.sliceWords = (n + 63) / 64;
    data.slices = ZeroedArray<std::uint64_t>(std::size_t(kSignatureBits) * data.sliceWords);
    data.flags = ZeroedArray<std::uint8_t>(data.sliceWords * 64);
    data.titleLengths = ZeroedArray<std::uint16_t>(data.sliceWords * 64);
    data.titleHeads = ZeroedArray<std::uint16_t>(data.sliceWords * 64);
    data.boundInfo = ZeroedArray<std::uint16_t>(data.sliceWords * 64);
    data.blockSetWords = (data.sliceWords + 63) / 64;
    data.blockBonuses = ZeroedArray<LocalLibraryBlockBonus>(data.sliceWords);
    data.blockSets = ZeroedArray<std::uint64_t>(blocksets::kCount * data.blockSetWords);
    data.textRefs = ZeroedArray<LocalLibraryTextRef>(n);
    data.fingerprints = ZeroedArray<LocalLibraryRecentFingerprints>(n);
    data.rows = ZeroedArray<LocalLibrarySearchRow>(n);
}

// Lays the chunks' text blocks end to end as the index's text, each copied (and freed) by a
// worker; gives where each block starts.
std::vector<std::size_t> layOutText(LocalLibrarySearchData &data, std::vector<std::string> &blocks) {
    std::vector<std::size_t> bases(blocks.size());
    std::size_t total = 0;
    for (std::size_t chunk = 0; chunk < blocks.size(); ++chunk) {
        bases[chunk] = total;
        total += blocks[chunk].size();
    }
    // Fresh zero pages, written by the workers: no serial pass clears them first.
    data.text = ZeroedArray<char>(total + LocalLibrarySearchData::kTextPadding);
    forEachPart(qsizetype(blocks.size()), [&](qsizetype chunk) {
        std::string &block = blocks[std::size_t(chunk)];
        std::copy(block.begin(), block.end(), data.text.data() + bases[std::size_t(chunk)]);
        std::string().swap(block);
    });
    return bases;
}

// Fills every entry's search data in chunks, in parallel where there are several: fill(i)
// prepares entry i and gives its signature. Each chunk owns whole words of every slice: the
// signatures of each word's entries are gathered and written together, and counted there.
template <typename Fill> void fillEntries(LocalLibrarySearchData &data, const Fill &fill) {
    const qsizetype count = qsizetype(data.count);
    using SliceCounts = std::array<std::uint32_t, kSignatureBits>;
    std::vector<SliceCounts> chunkSliceCounts(static_cast<std::size_t>(chunkCount(count)));
    forEachChunk(count, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        for (qsizetype first = begin; first < end; first += 64) {
            TextSignature signatures[64];
            const qsizetype group = std::min<qsizetype>(64, end - first);
            for (qsizetype e = 0; e < group; ++e)
                signatures[e] = fill(first + e);
            writeSlices(data, std::size_t(first) / 64, signatures, std::size_t(group));
        }
        SliceCounts &counts = chunkSliceCounts[std::size_t(chunk)];
        const std::size_t firstWord = std::size_t(begin) / 64, endWord = (std::size_t(end) + 63) / 64;
        for (int bit = 0; bit < kSignatureBits; ++bit) {
            const std::uint64_t *slice = data.slice(bit);
            std::uint32_t entries = 0;
            for (std::size_t w = firstWord; w < endWord; ++w)
                entries += std::uint32_t(__builtin_popcountll(slice[w]));
            counts[std::size_t(bit)] = entries;
        }
    });
    for (const SliceCounts &counts : chunkSliceCounts) {
        for (int bit = 0; bit < kSignatureBits; ++bit)
            data.sliceCounts[std::size_t(bit)] += counts[std::size_t(bit)];
    }
}

// A chunk's text block holds about this many bytes an entry.
constexpr std::size_t kBlockBytesPerEntry = 48;

} // namespace

LocalLibraryIndex::LocalLibraryIndex() : m_data(std::make_shared<LocalLibrarySearchData>()) {}

LocalLibraryIndex::LocalLibraryIndex(QList<IndexedLibraryItem> items) {
    auto data = std::make_shared<LocalLibrarySearchData>();
    data->items = std::move(items);
    const QList<IndexedLibraryItem> &entries = data->items;
    allocateEntries(*data, std::size_t(entries.size()));
    std::vector<std::string> blocks(static_cast<std::size_t>(chunkCount(entries.size())));
    fillEntries(*data, [&](qsizetype i) {
        std::string &block = blocks[std::size_t(i / kChunkSize)];
        if (i % kChunkSize == 0)
            block.reserve(std::size_t(kChunkSize) * kBlockBytesPerEntry);
        return prepareGivenEntry(block, entries.at(i), *data, std::size_t(i));
    });
    const std::vector<std::size_t> bases = layOutText(*data, blocks);
    forEachChunk(entries.size(), [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            placeEntry(bases[std::size_t(chunk)], *data, std::size_t(i));
        summariseBlocks(*data, std::size_t(begin) / 64, (std::size_t(end) + 63) / 64);
    });
    // Every entry is kept; the table names the first of each key.
    ZeroedArray<KeyFingerprint> fingerprints(static_cast<std::size_t>(entries.size()));
    forEachChunk(entries.size(), [&](qsizetype, qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            fingerprints[std::size_t(i)] = keyFingerprint(entries.at(i).key);
    });
    fillKeyTable(*data, fingerprints.data(), std::size_t(entries.size()),
                 [&](std::uint32_t j, std::uint32_t k) { return entries.at(j).key == entries.at(k).key; });
    m_data = std::move(data);
}

LocalLibraryIndex::LocalLibraryIndex(std::shared_ptr<const LocalLibrarySearchData> data)
    : m_data(std::move(data)) {}

const QList<IndexedLibraryItem> &LocalLibraryIndex::items() const {
    return m_data->entries();
}

qsizetype LocalLibraryIndex::size() const {
    return qsizetype(m_data->count);
}

bool LocalLibraryIndex::containsKey(const QString &key) const {
    const LocalLibrarySearchData &data = *m_data;
    if (data.keySlots.empty())
        return false;
    const std::size_t slot =
        probeKey(data, keyFingerprint(key), [&](std::uint32_t entry) { return data.key(entry) == key; });
    return data.keySlots[slot].entry != 0;
}

LocalLibraryIndex buildLocalLibraryIndex(const LocalLibraryInputs &inputs) {
    const std::pair<const QList<MusicItemSummary> *, bool> lists[] = {
        {&inputs.favoriteSongs, true},  {&inputs.recentlyPlayed, false},   {&inputs.recentArtists, false},
        {&inputs.recentlyAdded, false}, {&inputs.libraryArtists, false},   {&inputs.libraryAlbums, false},
        {&inputs.librarySongs, false},  {&inputs.libraryPlaylists, false},
    };
    auto data = std::make_shared<LocalLibrarySearchData>();
    // Shared copies: the index refers to the summaries instead of copying each one.
    std::vector<qsizetype> listStarts;
    qsizetype total = 0;
    for (const auto &[list, favourite] : lists) {
        data->sources.push_back(*list);
        listStarts.push_back(total);
        total += list->size();
    }
    const auto sourceOf = [&](std::uint32_t ref) -> const MusicItemSummary & { return data->source(ref); };

    // What an item needs its texts for, in one reading of them while they are at hand: its key
    // fingerprints, its folded texts in its chunk's block and whether it is a favourite. Then
    // the duplicate test, which decides which items are kept and needs no text but for
    // agreeing fingerprints. All in parallel.
    const std::size_t items = std::size_t(total);
    ZeroedArray<KeyFingerprint> fingerprints(items);
    ZeroedArray<LocalLibraryRecentFingerprints> recent(items);
    ZeroedArray<LocalLibraryItemTexts> texts(items);
    std::vector<std::uint8_t> favourites(items);
    std::vector<std::uint32_t> refs(items);
    for (std::size_t l = 0; l < std::size(lists); ++l) {
        for (qsizetype p = 0; p < lists[l].first->size(); ++p)
            refs[std::size_t(listStarts[l] + p)] = LocalLibrarySearchData::sourceRef(l, p);
    }
    std::vector<std::string> blocks(static_cast<std::size_t>(chunkCount(total)));
    forEachChunk(total, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::string &block = blocks[std::size_t(chunk)];
        block.reserve(std::size_t(end - begin) * kBlockBytesPerEntry);
        for (qsizetype k = begin; k < end; ++k) {
            const std::uint32_t ref = refs[std::size_t(k)];
            const MusicItemSummary &summary = sourceOf(ref);
            itemFingerprints(summary, fingerprints[std::size_t(k)], recent[std::size_t(k)]);
            texts[std::size_t(k)] = appendBuiltTexts(block, summary);
            // Flags are only ever raised: a summary that is a favourite stays one.
            bool favourite = summary.isFavorite ||
                             lists[ref >> LocalLibrarySearchData::kSourceListShift].second ||
                             inputs.favoriteIDs.contains(summary.id);
            // The title fallback stands for songs only: an album named after its title track is
            // not a favourite because the song is.
            if (!favourite && summary.kind == CanvasNodeKind::song &&
                !inputs.favoriteSubtitlesByTitle.isEmpty()) {
                const auto subtitles = inputs.favoriteSubtitlesByTitle.constFind(summary.title.toLower());
                favourite = subtitles != inputs.favoriteSubtitlesByTitle.cend() &&
                            subtitles->contains(summary.subtitle.toLower());
            }
            favourites[std::size_t(k)] = favourite;
        }
    });
    const std::vector<std::uint8_t> first =
        fillKeyTable(*data, fingerprints.data(), items, [&](std::uint32_t j, std::uint32_t k) {
            return libraryItemKey(sourceOf(refs[j])) == libraryItemKey(sourceOf(refs[k]));
        });

    // The first items, in order, are the entries: each chunk counts its own, then numbers them
    // from the count of the chunks before it.
    const qsizetype chunks = chunkCount(total);
    std::vector<std::uint32_t> keptBefore(static_cast<std::size_t>(chunks) + 1);
    forEachChunk(total, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        keptBefore[std::size_t(chunk) + 1] =
            std::uint32_t(std::count(first.begin() + begin, first.begin() + end, std::uint8_t(1)));
    });
    std::partial_sum(keptBefore.begin(), keptBefore.end(), keptBefore.begin());
    data->sourceRefs.resize(keptBefore.back());
    std::vector<std::uint32_t> entryOf(items), itemOf(keptBefore.back());
    forEachChunk(total, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::uint32_t entry = keptBefore[std::size_t(chunk)];
        for (qsizetype k = begin; k < end; ++k) {
            if (!first[std::size_t(k)])
                continue;
            data->sourceRefs[entry] = refs[std::size_t(k)];
            itemOf[entry] = std::uint32_t(k);
            entryOf[std::size_t(k)] = entry++;
        }
    });
    renumberKeyTable(*data, entryOf);

    // The items' blocks are the index's text (a dropped item's texts stay unread in it); then
    // everything else, entry by entry and independent of each other.
    const std::vector<std::size_t> bases = layOutText(*data, blocks);
    allocateEntries(*data, data->sourceRefs.size());
    fillEntries(*data, [&](qsizetype i) {
        const std::uint32_t k = itemOf[std::size_t(i)];
        return prepareBuiltEntry(bases[k / std::size_t(kChunkSize)], texts[k], sourceOf(refs[k]),
                                 favourites[k], recent[k], *data, std::size_t(i));
    });
    forEachChunk(qsizetype(data->count), [&](qsizetype, qsizetype begin, qsizetype end) {
        summariseBlocks(*data, std::size_t(begin) / 64, (std::size_t(end) + 63) / 64);
    });
    return LocalLibraryIndex(std::move(data));
}

} // namespace lirn