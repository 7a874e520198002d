#pragma once

#include "music/IndexedLibraryItem.h"
#include "music/MusicItemSummary.h"
#include "music/ZeroedArray.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lirn {

/// A bit set of the bytes, byte pairs and byte triples that occur in a text, hashed into
/// kBits bits. A text can only contain a term when its signature holds every bit of the
/// term's signature.
struct TextSignature {
    static constexpr int kBits = 256;
    static constexpr int Words = kBits / 64;
    std::array<std::uint64_t, Words> bits{};

    void add(std::string_view text);
};

/// Two independent 64-bit hashes of a key's UTF-16 text, fed piece by piece. Together they
/// tell keys apart for all practical purposes (a chance collision is about 2^-128 per pair).
struct KeyFingerprint {
    std::uint64_t a = 0xcbf29ce484222325ull; // FNV-1a
    std::uint64_t b = 0x243f6a8885a308d3ull; // a multiplicative hash with another constant

    KeyFingerprint &add(char16_t c) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b + c + 1) * 0x9e3779b97f4a7c15ull;
        b ^= b >> 29;
        return *this;
    }
    KeyFingerprint &add(QStringView text) {
        for (QChar c : text)
            add(c.unicode());
        return *this;
    }
    bool operator==(const KeyFingerprint &other) const = default;
};

/// Where an entry's prepared texts lie in the text block.
struct LocalLibrarySearchRow {
    /// normCombined as UTF-8.
    std::size_t combinedOffset = 0;
    std::size_t combinedLength = 0;
    /// normTitle + " " + normSubtitle as UTF-8 (usually the start of normCombined).
    std::size_t titleSubtitleOffset = 0;
    std::size_t titleLength = 0;
    std::size_t subtitleLength = 0;
};

/// What the search reads of an entry before its text, in 16 bytes: the short form of its row
/// (for the usual entry whose combined text starts with title + " " + subtitle and whose
/// lengths fit in 16 bits), and tags that tell most entries apart from the recent keys
/// without reading their fingerprints.
struct LocalLibraryTextRef {
    std::uint32_t offset = 0;
    std::uint16_t length = 0;
    std::uint16_t titleLength = 0;
    std::uint16_t subtitleLength = 0;
    /// recentKeyTag() of the entry's two recent-key fingerprints.
    std::uint16_t itemTag = 0;
    std::uint16_t artistTag = 0;
};
static_assert(sizeof(LocalLibraryTextRef) == 16, "one entry's reference stays a quarter of a cache line");

/// Fingerprints of an entry's two recent keys (recentItemKey, recentArtistKey), so that the
/// recent-key test reads no text.
struct LocalLibraryRecentFingerprints {
    KeyFingerprint item;
    KeyFingerprint artist;
};

/// Bits of LocalLibrarySearchData::boundInfo besides the entry's bonuses.
enum LocalLibraryBoundBit : std::uint16_t {
    BoundBonusMask = 0x03ff,
    BoundArtist = 0x0400,
    /// No title length or start to go by: the title might equal any query.
    BoundNoTitle = 0x0800,
};

/// Flags of an entry.
enum LocalLibraryEntryFlag : std::uint8_t {
    EntryKindMask = 0x07, // the CanvasNodeKind
    EntryFavorite = 0x08,
    EntryLibraryItem = 0x10,
    EntryHasArtwork = 0x20,
    /// The entry has no short text reference: read its row.
    EntryLongText = 0x40,
};

/// An entry's folded texts as UTF-16 (IndexedLibraryItem's normCombined, normTitle and
/// normSubtitle); title and subtitle view the combined text or the entry's own texts.
struct LocalLibraryFoldedTexts {
    QString combined;
    QStringView title;
    QStringView subtitle;
};

/// One slot of the table of item keys: the second half of the key's fingerprint (the first
/// picks the slot) and the entry that has the key.
struct LocalLibraryKeySlot {
    std::uint64_t check = 0;
    /// The entry's position + 1; 0 for a free slot.
    std::uint32_t entry = 0;
};

/// The highest bonuses (LocalLibraryBoundBit's bonus part) of a block of 64 entries, for the
/// artists and for the other entries; kNone when the block has no such entry, kUnbounded when
/// one of its titles gives no bound at all.
struct LocalLibraryBlockBonus {
    static constexpr std::int16_t kNone = -0x4000;
    static constexpr std::int16_t kUnbounded = 0x3fff;
    std::int16_t other = kNone;
    std::int16_t artist = kNone;
};

struct LocalLibrarySearchData {
    /// Zero bytes after the last text, so that block-wise searches may read past a text's end.
    static constexpr std::size_t kTextPadding = 16;
    /// A source reference: the list in its top bits, the position in that list below.
    static constexpr int kSourceListShift = 29;

    std::size_t count = 0;
    // A built index refers to the summaries of its input lists (shared copies), entry by
    // entry; an index made from entries holds them in `items`. The entries of a built index
    // are made from its sources when first asked for.
    std::vector<QList<MusicItemSummary>> sources;
    std::vector<std::uint32_t> sourceRefs;
    mutable std::once_flag itemsMade;
    mutable QList<IndexedLibraryItem> items;
    // The item keys, in an open-addressing table by their fingerprints. The table is split into
    // regions of equal size, picked by a fingerprint's top bits, and a probe sequence stays
    // within its region, so that the regions can be filled in parallel (LocalLibraryKeyTable.h).
    ZeroedArray<LocalLibraryKeySlot> keySlots;
    std::size_t keyRegions = 1;
    /// The slots of a region (a power of two) - 1.
    std::size_t keyRegionMask = 0;
    // The entries' signatures, stored bit-sliced: slice b holds bit b of every entry's
    // signature, one bit per entry, sliceWords words long. A search reads only the slices of
    // its terms' bits and ANDs them, 64 entries per word.
    std::size_t sliceWords = 0;
    ZeroedArray<std::uint64_t> slices;
    /// How many entries have each bit: a search ANDs its sparsest slices first, so that most
    /// words are settled by the first one.
    std::array<std::uint32_t, TextSignature::kBits> sliceCounts{};
    // One array per concern, so that an entry that passes reads only what it needs. The flags
    // are padded with zeros to whole words of 64 entries.
    ZeroedArray<std::uint8_t> flags;
    // What bounds each entry's score, tested eight entries at a time before any reference is
    // read: the folded title's length in UTF-8 bytes (at most kTitleLengthCap), its first two
    // bytes (the first in the low byte, zero past the title's end), and the entry's bonuses
    // other than the recent one with the LocalLibraryBoundBit bits. Padded with zeros to whole
    // words of 64 entries.
    static constexpr std::uint16_t kTitleLengthCap = 0x7fff;
    ZeroedArray<std::uint16_t> titleLengths;
    ZeroedArray<std::uint16_t> titleHeads;
    ZeroedArray<std::uint16_t> boundInfo;
    // What bounds the scores of a whole block of 64 entries (one slice word), so that a search
    // can pass over a block without reading its slices or its entries' bound data: the
    // block's highest bonuses, and sets of blocks (one bit per block, blockSetWords words long)
    // by the title starts and the title lengths of their entries (LocalLibraryBlockBound.h).
    std::size_t blockSetWords = 0;
    ZeroedArray<LocalLibraryBlockBonus> blockBonuses;
    ZeroedArray<std::uint64_t> blockSets;
    ZeroedArray<LocalLibraryTextRef> textRefs;
    ZeroedArray<LocalLibraryRecentFingerprints> fingerprints;
    ZeroedArray<LocalLibrarySearchRow> rows;
    /// The prepared texts, padded (kTextPadding).
    ZeroedArray<char> text;

    bool isBuilt() const { return !sources.empty(); }
    static std::uint32_t sourceRef(std::size_t list, qsizetype position) {
        return std::uint32_t(list) << kSourceListShift | std::uint32_t(position);
    }
    const MusicItemSummary &source(std::uint32_t ref) const {
        return sources[ref >> kSourceListShift].at(qsizetype(ref & ((1u << kSourceListShift) - 1)));
    }
    /// The entry's summary as the index holds it (marked as a library item and favourite).
    MusicItemSummary summary(std::size_t i) const;
    /// The entry's item key (IndexedLibraryItem::key), built from its source for a built index.
    QString key(std::size_t i) const;
    /// The entry's folded texts, for a search by UTF-16 text: a built entry's are read back from
    /// its prepared UTF-8, nothing folded again.
    LocalLibraryFoldedTexts foldedTexts(std::size_t i) const;
    /// Every entry, made once for a built index.
    const QList<IndexedLibraryItem> &entries() const;

    /// The region of the key table that holds a key.
    std::size_t keyRegion(const KeyFingerprint &fingerprint) const {
        return std::size_t((fingerprint.a >> 32) * keyRegions >> 32);
    }
    /// The slot where a key's probe sequence starts.
    std::size_t keyHome(const KeyFingerprint &fingerprint) const {
        return keyRegion(fingerprint) * (keyRegionMask + 1) + std::size_t(fingerprint.a & keyRegionMask);
    }
    /// The slot after this one in a probe sequence, which wraps within its region.
    std::size_t nextKeySlot(std::size_t slot) const {
        return (slot & ~keyRegionMask) | ((slot + 1) & keyRegionMask);
    }

    const std::uint64_t *slice(int bit) const { return slices.data() + std::size_t(bit) * sliceWords; }
    const std::uint64_t *blockSet(std::size_t set) const { return blockSets.data() + set * blockSetWords; }
    std::string_view textView() const { return {text.data(), text.size()}; }
    std::string_view combined(const LocalLibrarySearchRow &row) const {
        return textView().substr(row.combinedOffset, row.combinedLength);
    }
    std::string_view titleSubtitle(const LocalLibrarySearchRow &row) const {
        return textView().substr(row.titleSubtitleOffset, row.titleLength + 1 + row.subtitleLength);
    }
};

/// The fingerprints of libraryItemKey(summary) and of its two recent keys, without building
/// the keys: the item's recent key is the start of its item key, so one reading of the title
/// and the subtitle serves all three.
void itemFingerprints(const MusicItemSummary &summary, KeyFingerprint &key,
                      LocalLibraryRecentFingerprints &recent);

/// Where a built item's folded texts lie in the text block of its chunk of items: normCombined's
/// UTF-8 form, which starts with the title and the subtitle, each followed by a space.
struct LocalLibraryItemTexts {
    std::size_t offset = 0;
    std::size_t titleLength = 0;
    std::size_t subtitleLength = 0;
    std::size_t combinedLength = 0;
};

/// Appends a built item's folded title, subtitle and album title to `block`, with no text made
/// on the way for ASCII texts.
LocalLibraryItemTexts appendBuiltTexts(std::string &block, const MusicItemSummary &summary);

// Preparing the search data of entry i; its signature is given back for writeSlices().
/// An entry made by hand, from its own texts: they go to `block`, a chunk of the text whose
/// offsets placeEntry() later makes absolute.
TextSignature prepareGivenEntry(std::string &block, const IndexedLibraryItem &item,
                                LocalLibrarySearchData &data, std::size_t i);
/// A built entry, from its summary, its texts (at `base` in the index's text, which is laid out
/// already), whether it is a favourite and its recent fingerprints.
TextSignature prepareBuiltEntry(std::size_t base, const LocalLibraryItemTexts &texts,
                                const MusicItemSummary &summary, bool favourite,
                                const LocalLibraryRecentFingerprints &recent, LocalLibrarySearchData &data,
                                std::size_t i);
/// Writes the signatures of the entries of one slice word (64 entries, or the last few) to
/// every slice. Each word is written whole, so workers must fill whole words.
void writeSlices(LocalLibrarySearchData &data, std::size_t word, const TextSignature *signatures,
                 std::size_t count);
/// Moves an entry's texts to `base` in the index's text.
void placeEntry(std::size_t base, LocalLibrarySearchData &data, std::size_t i);

/// The fingerprint of a key text.
KeyFingerprint keyFingerprint(QStringView key);

/// 16 bits of a recent-key fingerprint: a search marks the tags of its recent keys in a
/// table of 65,536 bits, and only an entry whose tag is marked has its fingerprints compared.
inline std::uint16_t recentKeyTag(const KeyFingerprint &fingerprint) {
    return std::uint16_t(fingerprint.b >> 48);
}

} // namespace lirn
