#include "music/LocalLibraryIndex.h"

#include "core/AsciiText.h"
#include "music/LibraryKeys.h"
#include "music/LocalLibrarySearchData.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <limits>
#include <numeric>

namespace lirn {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr int kSignatureBits = TextSignature::kBits;
static_assert((kSignatureBits & (kSignatureBits - 1)) == 0, "signature size must be a power of two");

inline void setBit(TextSignature &signature, std::uint64_t feature) {
    const std::uint64_t bit = (feature * kMultiplier) >> 40 & (kSignatureBits - 1);
    signature.bits[bit >> 6] |= std::uint64_t(1) << (bit & 63);
}

// Appends the UTF-8 form of the text and returns its length in bytes.
std::size_t appendUtf8(std::string &block, QStringView text) {
    if (isAscii(text)) {
        const std::size_t start = block.size();
        block.resize(start + std::size_t(text.size()));
        char *dst = block.data() + start;
        for (qsizetype i = 0; i < text.size(); ++i)
            dst[i] = char(text[i].unicode());
        return std::size_t(text.size());
    }
    const QByteArray utf8 = text.toUtf8();
    block.append(utf8.constData(), std::size_t(utf8.size()));
    return std::size_t(utf8.size());
}

// Appends foldForLibrarySearch(text) as UTF-8 and returns its length in bytes; ASCII text, where
// the fold is lowering A-Z, is written straight into the block.
std::size_t appendFoldedUtf8(std::string &block, const QString &text) {
    if (!isAscii(text))
        return appendUtf8(block, foldForLibrarySearch(text));
    const std::size_t start = block.size();
    block.resize(start + std::size_t(text.size()));
    char *dst = block.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = char(asciiLower(text[i].unicode()));
    return std::size_t(text.size());
}

std::size_t utf8Length(QStringView text) {
    return isAscii(text) ? std::size_t(text.size()) : std::size_t(text.toUtf8().size());
}

// Feeds the text lowercased as QString::toLower() does to the fingerprint, without making a
// text for the usual ASCII case.
void addLowered(KeyFingerprint &fingerprint, const QString &text) {
    if (!isAscii(text)) {
        fingerprint.add(text.toLower());
        return;
    }
    for (QChar c : text)
        fingerprint.add(asciiLower(c.unicode()));
}

// The fingerprint of libraryItemKey(summary), without building the key.
KeyFingerprint itemKeyFingerprint(const MusicItemSummary &summary) {
    KeyFingerprint fingerprint;
    fingerprint.add(libraryKindWord(summary.kind)).add(u'|');
    addLowered(fingerprint, summary.title);
    fingerprint.add(u'|');
    addLowered(fingerprint, summary.subtitle);
    return fingerprint;
}

// The rest of an entry's search data, once its texts are in `block` (offsets relative to it).
void finishEntry(const std::string &block, const MusicItemSummary &summary, bool favourite, bool libraryItem,
                 LocalLibrarySearchData &data, std::size_t i) {
    const LocalLibrarySearchRow &row = data.rows[i];
    TextSignature signature;
    signature.add(std::string_view(block).substr(row.combinedOffset, row.combinedLength));
    // Each chunk of entries owns whole words of every slice, so chunks may run in parallel.
    const std::uint64_t entryBit = std::uint64_t(1) << (i % 64);
    for (int w = 0; w < TextSignature::Words; ++w) {
        for (std::uint64_t bits = signature.bits[std::size_t(w)]; bits; bits &= bits - 1) {
            const int bit = w * 64 + __builtin_ctzll(bits);
            data.slices[std::size_t(bit) * data.sliceWords + i / 64] |= entryBit;
        }
    }

    // The fingerprints of recentItemKey() and recentArtistKey(), without building the texts.
    LocalLibraryRecentFingerprints &fingerprints = data.fingerprints[i];
    fingerprints.item.add(libraryKindWord(summary.kind)).add(u'|');
    addLowered(fingerprints.item, summary.title);
    fingerprints.artist.add(u"artist|");
    addLowered(fingerprints.artist, summary.subtitle);
    LocalLibraryTextRef &ref = data.textRefs[i];
    ref.itemTag = recentKeyTag(fingerprints.item);
    ref.artistTag = recentKeyTag(fingerprints.artist);

    data.titleLengths[i] = std::uint16_t(std::min<std::size_t>(row.titleLength, data.kTitleLengthCap));
    std::uint16_t head = 0;
    for (std::size_t k = 0; k < 2 && k < row.titleLength; ++k)
        head |= std::uint16_t(std::uint8_t(block[row.titleSubtitleOffset + k]) << (8 * k));
    data.titleHeads[i] = head;

    std::uint8_t flags = std::uint8_t(summary.kind) & EntryKindMask;
    if (favourite)
        flags |= EntryFavorite;
    if (libraryItem)
        flags |= EntryLibraryItem;
    if (summary.artworkURLString)
        flags |= EntryHasArtwork;
    data.flags[i] = flags;
    data.boundInfo[i] =
        std::uint16_t(localEntryBonuses(flags) | (summary.kind == CanvasNodeKind::artist ? BoundArtist : 0));
}

// Prepares an entry made by hand from its own texts.
void prepareGivenEntry(std::string &block, const IndexedLibraryItem &item, LocalLibrarySearchData &data,
                       std::size_t i) {
    LocalLibrarySearchRow &row = data.rows[i];
    row.combinedOffset = block.size();
    row.combinedLength = appendUtf8(block, item.normCombined);
    // Entries made by IndexedLibraryItem::make() have title + " " + subtitle at the start of
    // the combined text; any other entry gets a copy of its own.
    const QStringView combined(item.normCombined);
    const qsizetype t = item.normTitle.size(), s = item.normSubtitle.size();
    if (combined.size() >= t + 1 + s && combined.first(t) == item.normTitle && combined[t] == u' ' &&
        combined.sliced(t + 1, s) == item.normSubtitle) {
        row.titleSubtitleOffset = row.combinedOffset;
        row.titleLength = utf8Length(combined.first(t));
        row.subtitleLength = utf8Length(combined.sliced(t + 1, s));
    } else {
        row.titleSubtitleOffset = block.size();
        row.titleLength = appendUtf8(block, item.normTitle);
        block.push_back(' ');
        row.subtitleLength = appendUtf8(block, item.normSubtitle);
    }
    finishEntry(block, item.summary, item.summary.isFavorite, item.summary.isLibraryItem, data, i);
}

// Prepares a built entry from its summary: the folded title, subtitle and album title are
// written to the block as normCombined's UTF-8 form, with no text made on the way.
void prepareBuiltEntry(std::string &block, const MusicItemSummary &summary, bool favourite,
                       LocalLibrarySearchData &data, std::size_t i) {
    LocalLibrarySearchRow &row = data.rows[i];
    row.combinedOffset = row.titleSubtitleOffset = block.size();
    row.titleLength = appendFoldedUtf8(block, summary.title);
    block.push_back(' ');
    row.subtitleLength = appendFoldedUtf8(block, summary.subtitle);
    block.push_back(' ');
    if (summary.albumTitle)
        appendFoldedUtf8(block, *summary.albumTitle);
    row.combinedLength = block.size() - row.combinedOffset;
    finishEntry(block, summary, favourite, true, data, i);
}

// Moves an entry's texts to `base` in the index's text: the offsets become absolute, and the
// short reference is filled where it fits.
void placeEntry(std::size_t base, LocalLibrarySearchData &data, std::size_t i) {
    LocalLibrarySearchRow &row = data.rows[i];
    row.combinedOffset += base;
    row.titleSubtitleOffset += base;
    constexpr std::size_t shortLimit = std::numeric_limits<std::uint16_t>::max();
    if (row.titleSubtitleOffset == row.combinedOffset &&
        row.combinedOffset <= std::numeric_limits<std::uint32_t>::max() && row.combinedLength <= shortLimit &&
        row.titleLength <= shortLimit && row.subtitleLength <= shortLimit) {
        LocalLibraryTextRef &ref = data.textRefs[i];
        ref.offset = std::uint32_t(row.combinedOffset);
        ref.length = std::uint16_t(row.combinedLength);
        ref.titleLength = std::uint16_t(row.titleLength);
        ref.subtitleLength = std::uint16_t(row.subtitleLength);
    } else {
        data.flags[i] |= EntryLongText;
        data.boundInfo[i] |= BoundNoTitle;
    }
}

// Entries per unit of parallel work: large enough to keep the hand-over cheap.
constexpr qsizetype kChunkSize = 4096;

// Runs work(begin, end) over [0, count) in chunks of kChunkSize, on the global thread pool when
// there is more than one chunk.
template <typename Work> void forEachChunk(qsizetype count, const Work &work) {
    const qsizetype chunkCount = (count + kChunkSize - 1) / kChunkSize;
    const auto runChunk = [&](qsizetype chunk) {
        work(chunk, chunk * kChunkSize, std::min(count, (chunk + 1) * kChunkSize));
    };
    if (chunkCount > 1) {
        QList<qsizetype> chunks(chunkCount);
        std::iota(chunks.begin(), chunks.end(), qsizetype(0));
        QtConcurrent::blockingMap(chunks, runChunk);
    } else if (chunkCount == 1) {
        runChunk(0);
    }
}

// Fills the search data of entries [0, count) in chunks, in parallel where there are several.
// fill(i, block) prepares entry i with its texts in `block`.
template <typename Fill> void prepareAll(LocalLibrarySearchData &data, qsizetype count, const Fill &fill) {
    const std::size_t n = std::size_t(count);
    static_assert(kChunkSize % 64 == 0, "chunks must own whole slice words");
    data.count = n;
    data.sliceWords = (n + 63) / 64;
    data.slices.assign(std::size_t(kSignatureBits) * data.sliceWords, 0);
    data.flags.resize(n);
    data.titleLengths.assign(data.sliceWords * 64, 0);
    data.titleHeads.assign(data.sliceWords * 64, 0);
    data.boundInfo.assign(data.sliceWords * 64, 0);
    data.textRefs.resize(n);
    data.fingerprints.resize(n);
    data.rows.resize(n);
    const qsizetype chunkCount = (count + kChunkSize - 1) / kChunkSize;
    std::vector<std::string> blocks(static_cast<std::size_t>(chunkCount));
    forEachChunk(count, [&](qsizetype chunk, qsizetype begin, qsizetype end) {
        std::string &block = blocks[std::size_t(chunk)];
        block.reserve(std::size_t(end - begin) * 48);
        for (qsizetype i = begin; i < end; ++i)
            fill(i, block);
    });

    for (int bit = 0; bit < kSignatureBits; ++bit) {
        const std::uint64_t *slice = data.slice(bit);
        std::uint32_t entries = 0;
        for (std::size_t w = 0; w < data.sliceWords; ++w)
            entries += std::uint32_t(__builtin_popcountll(slice[w]));
        data.sliceCounts[std::size_t(bit)] = entries;
    }

    std::size_t total = LocalLibrarySearchData::kTextPadding;
    for (const std::string &block : blocks)
        total += block.size();
    data.text.reserve(total);
    for (qsizetype chunk = 0; chunk < chunkCount; ++chunk) {
        const std::size_t base = data.text.size();
        data.text += blocks[std::size_t(chunk)];
        const qsizetype end = std::min(count, (chunk + 1) * kChunkSize);
        for (qsizetype i = chunk * kChunkSize; i < end; ++i)
            placeEntry(base, data, std::size_t(i));
    }
    data.text.append(LocalLibrarySearchData::kTextPadding, '\0');
}

// The table of item keys, filled in entry order. A key is told apart from the keys already in
// it by its fingerprint and, when the fingerprints agree, by the key texts themselves, so the
// test is exact.
class KeyTable {
public:
    KeyTable(LocalLibrarySearchData &data, std::size_t expected) : m_data(data) {
        std::size_t size = 64;
        while (size < expected * 2)
            size *= 2;
        m_data.keySlots.assign(size, {});
        m_data.keyMask = size - 1;
    }

    void prefetch(const KeyFingerprint &fingerprint) const {
        __builtin_prefetch(&m_data.keySlots[fingerprint.a & m_data.keyMask]);
    }

    // Adds the key as entry `entry` unless an earlier entry has it; keyOf(entry) and key()
    // give the key texts for the rare case of agreeing fingerprints.
    template <typename KeyOf, typename Key>
    bool insert(const KeyFingerprint &fingerprint, std::uint32_t entry, const KeyOf &keyOf, const Key &key) {
        std::size_t slot = fingerprint.a & m_data.keyMask;
        for (; m_data.keySlots[slot].entry; slot = (slot + 1) & m_data.keyMask) {
            const LocalLibraryKeySlot &held = m_data.keySlots[slot];
            if (held.check == fingerprint.b && keyOf(held.entry - 1) == key())
                return false;
        }
        m_data.keySlots[slot] = {fingerprint.b, entry + 1};
        return true;
    }

private:
    LocalLibrarySearchData &m_data;
};

} // namespace

void TextSignature::add(std::string_view text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        setBit(*this, bytes[i]);
        if (i + 1 < text.size())
            setBit(*this, 0x10000u | std::uint64_t(bytes[i]) << 8 | bytes[i + 1]);
        if (i + 2 < text.size())
            setBit(*this, 0x2000000u | std::uint64_t(bytes[i]) << 16 | std::uint64_t(bytes[i + 1]) << 8 |
                              bytes[i + 2]);
    }
}

KeyFingerprint keyFingerprint(QStringView key) {
    return KeyFingerprint().add(key);
}

MusicItemSummary LocalLibrarySearchData::summary(std::size_t i) const {
    if (!isBuilt())
        return items.at(qsizetype(i)).summary;
    const std::uint32_t ref = sourceRefs[i];
    const MusicItemSummary &source =
        sources[ref >> kSourceListShift].at(qsizetype(ref & ((1u << kSourceListShift) - 1)));
    return source.withLibraryFlags(true, flags[i] & EntryFavorite);
}

IndexedLibraryItem LocalLibrarySearchData::entry(std::size_t i) const {
    if (!isBuilt())
        return items.at(qsizetype(i));
    return IndexedLibraryItem::make(summary(i));
}

const QList<IndexedLibraryItem> &LocalLibrarySearchData::entries() const {
    if (isBuilt()) {
        std::call_once(itemsMade, [this] {
            items.reserve(qsizetype(count));
            for (std::size_t i = 0; i < count; ++i)
                items << IndexedLibraryItem::make(summary(i));
        });
    }
    return items;
}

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
        keys.insert(
            keyFingerprint(key), std::uint32_t(i), [&](std::uint32_t e) { return entries.at(e).key; },
            [&] { return key; });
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
    const KeyFingerprint fingerprint = keyFingerprint(key);
    for (std::size_t slot = fingerprint.a & data.keyMask; data.keySlots[slot].entry;
         slot = (slot + 1) & data.keyMask) {
        const LocalLibraryKeySlot &held = data.keySlots[slot];
        if (held.check == fingerprint.b && libraryItemKey(data.summary(held.entry - 1)) == key)
            return true;
    }
    return false;
}

LocalLibraryIndexBuild buildLocalLibraryIndex(const LocalLibraryInputs &inputs) {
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
    const auto sourceRef = [&](std::size_t list, qsizetype position) {
        return std::uint32_t(list) << LocalLibrarySearchData::kSourceListShift | std::uint32_t(position);
    };
    const auto sourceOf = [&](std::uint32_t ref) -> const MusicItemSummary & {
        return data->sources[ref >> LocalLibrarySearchData::kSourceListShift].at(
            qsizetype(ref & ((1u << LocalLibrarySearchData::kSourceListShift) - 1)));
    };

    // The key fingerprints of every item, in parallel; then, in order, the duplicate test,
    // which decides which items are kept and needs no text but for agreeing fingerprints.
    std::vector<KeyFingerprint> fingerprints(static_cast<std::size_t>(total));
    std::vector<std::uint32_t> refs(static_cast<std::size_t>(total));
    for (std::size_t l = 0; l < std::size(lists); ++l) {
        for (qsizetype p = 0; p < lists[l].first->size(); ++p)
            refs[std::size_t(listStarts[l] + p)] = sourceRef(l, p);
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
        const auto keyOfEntry = [&](std::uint32_t e) {
            return libraryItemKey(sourceOf(data->sourceRefs[e]));
        };
        if (keys.insert(fingerprints[k], std::uint32_t(data->sourceRefs.size()), keyOfEntry,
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
    return {LocalLibraryIndex(std::move(data))};
}

} // namespace lirn
