#include "music/LocalLibraryIndex.h"

#include "music/LibraryKeys.h"
#include "music/LocalLibraryBlockBound.h"
#include "music/LocalLibrarySearchData.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>

namespace lirn {

namespace {

constexpr int kSignatureBits = TextSignature::kBits;

// Entries per unit of parallel work: large enough to keep the hand-over cheap.
constexpr qsizetype kChunkSize = 4096;

// Runs work(chunk, begin, end) over [0, count) in chunks of kChunkSize. The calling thread takes
// chunks itself, and the threads of the global pool that are free at the start join in. The
// build runs in a task on that pool: waiting there for chunks queued behind itself would never
// end when the pool has no other thread (one core), so nothing waits for a chunk no thread has
// started.
template <typename Work> void forEachChunk(qsizetype count, const Work &work) {
    const qsizetype chunkCount = (count + kChunkSize - 1) / kChunkSize;
    std::atomic<qsizetype> next{0};
    const auto takeChunks = [&] {
        for (qsizetype chunk = next++; chunk < chunkCount; chunk = next++)
            work(chunk, chunk * kChunkSize, std::min(count, (chunk + 1) * kChunkSize));
    };
    QSemaphore finished;
    int helpers = 0;
    QThreadPool *pool = QThreadPool::globalInstance();
    while (helpers + 1 < chunkCount && pool->tryStart([&] {
        takeChunks();
        finished.release();
    }))
        ++helpers;
    takeChunks();
    finished.acquire(helpers);
}

// Fills the search data of entries [0, count) in chunks, in parallel where there are several.
// fill(i, block) prepares entry i with its texts in `block`.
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
    const qsizetype chunkCount = (count + kChunkSize - 1) / kChunkSize;
    std::vector<std::string> blocks(static_cast<std::size_t>(chunkCount));
    using SliceCounts = std::array<std::uint32_t, kSignatureBits>;
    std::vector<SliceCounts> chunkSliceCounts(static_cast<std::size_t>(chunkCount));
    forEachChunk(count, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::string &block = blocks[std::size_t(chunk)];
        block.reserve(std::size_t(end - begin) * 48);
        for (qsizetype i = begin; i < end; ++i)
            fill(i, block);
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
    std::vector<std::size_t> bases(static_cast<std::size_t>(chunkCount));
    std::size_t total = 0;
    for (qsizetype chunk = 0; chunk < chunkCount; ++chunk) {
        bases[std::size_t(chunk)] = total;
        total += blocks[std::size_t(chunk)].size();
    }
    data.text.resize(total + LocalLibrarySearchData::kTextPadding, '\0');
    forEachChunk(count, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::string &block = blocks[std::size_t(chunk)];
        const std::size_t base = bases[std::size_t(chunk)];
        std::copy(block.begin(), block.end(), data.text.begin() + std::ptrdiff_t(base));
        std::string().swap(block);
        for (qsizetype i = begin; i < end; ++i)
            placeEntry(base, data, std::size_t(i));
        summariseBlocks(data, std::size_t(begin) / 64, (std::size_t(end) + 63) / 64);
    });
}

// Follows the probe sequence of a key's fingerprint through the table of item keys: gives the
// slot of the entry whose key equals key(), or the free slot that ends the sequence. A key is
// told apart from the keys in the table by its fingerprint and, when the fingerprints agree,
// by the key texts themselves, so the test is exact.
template <typename Key>
std::size_t probeKey(const LocalLibrarySearchData &data, const KeyFingerprint &fingerprint, const Key &key) {
    std::size_t slot = fingerprint.a & data.keyMask;
    for (; data.keySlots[slot].entry; slot = (slot + 1) & data.keyMask) {
        const LocalLibraryKeySlot &held = data.keySlots[slot];
        if (held.check == fingerprint.b && data.key(held.entry - 1) == key())
            break;
    }
    return slot;
}

// The table of item keys, filled in entry order.
class KeyTable {
public:
    KeyTable(LocalLibrarySearchData &data, std::size_t expected) : m_data(data) {
        std::size_t size = 64;
        while (size < expected * 2)
            size *= 2;
        m_data.keySlots = ZeroedArray<LocalLibraryKeySlot>(size);
        m_data.keyMask = size - 1;
    }

    void prefetch(const KeyFingerprint &fingerprint) const {
        __builtin_prefetch(&m_data.keySlots[fingerprint.a & m_data.keyMask]);
    }

    // Adds the key as entry `entry` unless an earlier entry has it; key() gives its text for
    // the rare case of agreeing fingerprints.
    template <typename Key>
    bool insert(const KeyFingerprint &fingerprint, std::uint32_t entry, const Key &key) {
        const std::size_t slot = probeKey(m_data, fingerprint, key);
        if (m_data.keySlots[slot].entry)
            return false;
        m_data.keySlots[slot] = {fingerprint.b, entry + 1};
        return true;
    }

private:
    LocalLibrarySearchData &m_data;
};

} // namespace

LocalLibraryIndex::LocalLibraryIndex() : m_data(std::make_shared<LocalLibrarySearchData>()) {}

LocalLibraryIndex::LocalLibraryIndex(QList<IndexedLibraryItem> items) {
    auto data = std::make_shared<LocalLibrarySearchData>();
    data->items = std::move(items);
    const QList<IndexedLibraryItem> &entries = data->items;
    prepareAll(*data, entries.size(), [&](qsizetype i, std::string &block) {
        prepareGivenEntry(block, entries.at(i), *data, std::size_t(i));
    });
    KeyTable keys(*data, std::size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &key = entries.at(i).key;
        keys.insert(keyFingerprint(key), std::uint32_t(i), [&]() -> const QString & { return key; });
    }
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
    const std::size_t slot = probeKey(data, keyFingerprint(key), [&]() -> const QString & { return key; });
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

    // The key fingerprints of every item, in parallel; then, in order, the duplicate test,
    // which decides which items are kept and needs no text but for agreeing fingerprints.
    ZeroedArray<KeyFingerprint> fingerprints(static_cast<std::size_t>(total));
    std::vector<std::uint32_t> refs(static_cast<std::size_t>(total));
    for (std::size_t l = 0; l < std::size(lists); ++l) {
        for (qsizetype p = 0; p < lists[l].first->size(); ++p)
            refs[std::size_t(listStarts[l] + p)] = LocalLibrarySearchData::sourceRef(l, p);
    }
    forEachChunk(total, [&](qsizetype, qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k)
            fingerprints[std::size_t(k)] = itemKeyFingerprint(sourceOf(refs[std::size_t(k)]));
    });
    KeyTable keys(*data, static_cast<std::size_t>(total));
    std::vector<std::uint8_t> fromFavourites;
    fromFavourites.reserve(std::size_t(total));
    data->sourceRefs.reserve(std::size_t(total));
    constexpr std::size_t kPrefetchDistance = 8;
    for (std::size_t k = 0; k < std::size_t(total); ++k) {
        if (k + kPrefetchDistance < std::size_t(total))
            keys.prefetch(fingerprints[k + kPrefetchDistance]);
        const std::uint32_t ref = refs[k];
        if (keys.insert(fingerprints[k], std::uint32_t(data->sourceRefs.size()),
                        [&] { return libraryItemKey(sourceOf(ref)); })) {
            data->sourceRefs.push_back(ref);
            fromFavourites.push_back(lists[ref >> LocalLibrarySearchData::kSourceListShift].second);
        }
    }

    // Then everything else, entry by entry and independent of each other.
    prepareAll(*data, qsizetype(data->sourceRefs.size()), [&](qsizetype i, std::string &block) {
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
        prepareBuiltEntry(block, summary, favourite, *data, std::size_t(i));
    });
    return LocalLibraryIndex(std::move(data));
}

} // namespace lirn