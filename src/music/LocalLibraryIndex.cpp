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

// The texts of the summaries lie all over the heap: asking for the next entries' texts early
// keeps the workers from waiting on each in turn.
constexpr qsizetype kTextPrefetchDistance = 6;
void prefetchTexts(const MusicItemSummary &summary) {
    __builtin_prefetch(summary.title.constData());
    __builtin_prefetch(summary.subtitle.constData());
    if (summary.albumTitle)
        __builtin_prefetch(summary.albumTitle->constData());
}

// Fills the search data of entries [0, count) in chunks, in parallel where there are several.
// fill(i, block) prepares entry i with its texts in `block` and gives its signature.
template <typename Fill> void prepareAll(LocalLibrarySearchData &data, qsizetype count, const Fill &fill) {
    const std::size_t n = std::size_t(count);
    static_assert(kChunkSize % (64 * 64) == 0, "chunks must own whole slice words and block set words");
    data.count = n;
    data.sliceWords = (n + 63) / 64;
    // Zeroed arrays cost nothing until written, so each chunk's worker pays for its own part.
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
    const qsizetype chunks = chunkCount(count);
    std::vector<std::string> blocks(static_cast<std::size_t>(chunks));
    using SliceCounts = std::array<std::uint32_t, kSignatureBits>;
    std::vector<SliceCounts> chunkSliceCounts(static_cast<std::size_t>(chunks));
    forEachChunk(count, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::string &block = blocks[std::size_t(chunk)];
        block.reserve(std::size_t(end - begin) * 48);
        // Each chunk owns whole words of every slice: the signatures of each word's entries
        // are gathered and written together.
        for (qsizetype first = begin; first < end; first += 64) {
            TextSignature signatures[64];
            const qsizetype group = std::min<qsizetype>(64, end - first);
            for (qsizetype e = 0; e < group; ++e)
                signatures[e] = fill(first + e, block);
            writeSlices(data, std::size_t(first) / 64, signatures, std::size_t(group));
        }
        // The chunk's words of every slice are its own: count their entries here.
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

    // The blocks laid end to end, each copied and its entries placed by its own worker.
    std::vector<std::size_t> bases(static_cast<std::size_t>(chunks));
    std::size_t total = 0;
    for (qsizetype chunk = 0; chunk < chunks; ++chunk) {
        bases[std::size_t(chunk)] = total;
        total += blocks[std::size_t(chunk)].size();
    }
    // Fresh zero pages, written by the workers: no serial pass clears them first.
    data.text = ZeroedArray<char>(total + LocalLibrarySearchData::kTextPadding);
    forEachChunk(count, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::string &block = blocks[std::size_t(chunk)];
        const std::size_t base = bases[std::size_t(chunk)];
        std::copy(block.begin(), block.end(), data.text.data() + base);
        std::string().swap(block);
        for (qsizetype i = begin; i < end; ++i)
            placeEntry(base, data, std::size_t(i));
        summariseBlocks(data, std::size_t(begin) / 64, (std::size_t(end) + 63) / 64);
    });
}

} // namespace

LocalLibraryIndex::LocalLibraryIndex() : m_data(std::make_shared<LocalLibrarySearchData>()) {}

LocalLibraryIndex::LocalLibraryIndex(QList<IndexedLibraryItem> items) {
    auto data = std::make_shared<LocalLibrarySearchData>();
    data->items = std::move(items);
    const QList<IndexedLibraryItem> &entries = data->items;
    prepareAll(*data, entries.size(), [&](qsizetype i, std::string &block) {
        return prepareGivenEntry(block, entries.at(i), *data, std::size_t(i));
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

    // The key fingerprints of every item, then the duplicate test, which decides which items
    // are kept and needs no text but for agreeing fingerprints; both in parallel.
    ZeroedArray<KeyFingerprint> fingerprints(static_cast<std::size_t>(total));
    ZeroedArray<LocalLibraryRecentFingerprints> recent(static_cast<std::size_t>(total));
    std::vector<std::uint32_t> refs(static_cast<std::size_t>(total));
    for (std::size_t l = 0; l < std::size(lists); ++l) {
        for (qsizetype p = 0; p < lists[l].first->size(); ++p)
            refs[std::size_t(listStarts[l] + p)] = LocalLibrarySearchData::sourceRef(l, p);
    }
    forEachChunk(total, [&](qsizetype, qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k)
            itemFingerprints(sourceOf(refs[std::size_t(k)]), fingerprints[std::size_t(k)],
                             recent[std::size_t(k)]);
    });
    const std::vector<std::uint8_t> first =
        fillKeyTable(*data, fingerprints.data(), std::size_t(total), [&](std::uint32_t j, std::uint32_t k) {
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
    std::vector<std::uint8_t> fromFavourites(keptBefore.back());
    std::vector<std::uint32_t> entryOf(static_cast<std::size_t>(total)), itemOf(keptBefore.back());
    forEachChunk(total, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::uint32_t entry = keptBefore[std::size_t(chunk)];
        for (qsizetype k = begin; k < end; ++k) {
            if (!first[std::size_t(k)])
                continue;
            const std::uint32_t ref = refs[std::size_t(k)];
            data->sourceRefs[entry] = ref;
            fromFavourites[entry] = lists[ref >> LocalLibrarySearchData::kSourceListShift].second;
            itemOf[entry] = std::uint32_t(k);
            entryOf[std::size_t(k)] = entry++;
        }
    });
    renumberKeyTable(*data, entryOf);

    // Then everything else, entry by entry and independent of each other.
    prepareAll(*data, qsizetype(data->sourceRefs.size()), [&](qsizetype i, std::string &block) {
        if (i + kTextPrefetchDistance < qsizetype(data->sourceRefs.size()))
            prefetchTexts(sourceOf(data->sourceRefs[std::size_t(i + kTextPrefetchDistance)]));
        const MusicItemSummary &summary = sourceOf(data->sourceRefs[std::size_t(i)]);
        // Flags are only ever raised: a summary that is a favourite stays one.
        bool favourite =
            summary.isFavorite || fromFavourites[std::size_t(i)] || inputs.favoriteIDs.contains(summary.id);
        // The title fallback stands for songs only: an album named after its title track is not
        // a favourite because the song is.
        if (!favourite && summary.kind == CanvasNodeKind::song &&
            !inputs.favoriteSubtitlesByTitle.isEmpty()) {
            const auto subtitles = inputs.favoriteSubtitlesByTitle.constFind(summary.title.toLower());
            favourite = subtitles != inputs.favoriteSubtitlesByTitle.cend() &&
                        subtitles->contains(summary.subtitle.toLower());
        }
        return prepareBuiltEntry(block, summary, favourite, recent[itemOf[std::size_t(i)]], *data,
                                 std::size_t(i));
    });
    return LocalLibraryIndex(std::move(data));
}

} // namespace lirn