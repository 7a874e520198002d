#include "music/LocalLibrarySearchData.h"

#include "core/AsciiText.h"
#include "music/LibraryKeys.h"
#include "music/LocalLibraryScoreRules.h"

#include <algorithm>
#include <limits>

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

// The length in UTF-16 units of well-formed UTF-8: one a character, two for one beyond U+FFFF
// (a four-byte sequence).
qsizetype utf16Length(std::string_view utf8) {
    qsizetype length = 0;
    for (const char c : utf8) {
        const auto byte = std::uint8_t(c);
        length += (byte & 0xc0) != 0x80;
        length += byte >= 0xf0;
    }
    return length;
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

// The same for two fingerprints at once, in one reading of the text.
void addLowered(KeyFingerprint &first, KeyFingerprint &second, const QString &text) {
    if (!isAscii(text)) {
        const QString lowered = text.toLower();
        first.add(lowered);
        second.add(lowered);
        return;
    }
    for (QChar c : text) {
        const char16_t lowered = asciiLower(c.unicode());
        first.add(lowered);
        second.add(lowered);
    }
}

// The fingerprints of recentItemKey() and recentArtistKey(), without building the texts.
LocalLibraryRecentFingerprints recentFingerprints(const MusicItemSummary &summary) {
    LocalLibraryRecentFingerprints fingerprints;
    fingerprints.item.add(libraryKindWord(summary.kind)).add(u'|');
    addLowered(fingerprints.item, summary.title);
    fingerprints.artist.add(u"artist|");
    addLowered(fingerprints.artist, summary.subtitle);
    return fingerprints;
}

// Transposes a 64 x 64 bit matrix: bit j of row i goes to bit i of row j.
void transpose(std::uint64_t (&rows)[64]) {
    std::uint64_t mask = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, mask ^= mask << j) {
        for (int k = 0; k < 64; k = (k + j + 1) & ~j) {
            const std::uint64_t swapped = ((rows[k] >> j) ^ rows[k + j]) & mask;
            rows[k + j] ^= swapped;
            rows[k] ^= swapped << j;
        }
    }
}

// The rest of an entry's search data, once its texts are in `block` (offsets relative to it).
TextSignature finishEntry(std::string_view block, const MusicItemSummary &summary, bool favourite,
                          bool libraryItem, const LocalLibraryRecentFingerprints &recent,
                          LocalLibrarySearchData &data, std::size_t i) {
    const LocalLibrarySearchRow &row = data.rows[i];
    TextSignature signature;
    signature.add(block.substr(row.combinedOffset, row.combinedLength));

    data.fingerprints[i] = recent;
    LocalLibraryTextRef &ref = data.textRefs[i];
    ref.itemTag = recentKeyTag(recent.item);
    ref.artistTag = recentKeyTag(recent.artist);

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
    static_assert(localscore::kLargestKindBonus + localscore::kLibraryBonus + localscore::kArtworkBonus <=
                  BoundBonusMask);
    data.boundInfo[i] = std::uint16_t(localscore::localEntryBonuses(flags) |
                                      (summary.kind == CanvasNodeKind::artist ? BoundArtist : 0));
    return signature;
}

} // namespace

void itemFingerprints(const MusicItemSummary &summary, KeyFingerprint &key,
                      LocalLibraryRecentFingerprints &recent) {
    key = KeyFingerprint(); // the arrays start as zero bytes, not as fresh fingerprints
    key.add(libraryKindWord(summary.kind)).add(u'|');
    addLowered(key, summary.title);
    recent.item = key;
    key.add(u'|');
    recent.artist = KeyFingerprint().add(u"artist|");
    addLowered(key, recent.artist, summary.subtitle);
}

// Prepares an entry made by hand from its own texts.
TextSignature prepareGivenEntry(std::string &block, const IndexedLibraryItem &item,
                                LocalLibrarySearchData &data, std::size_t i) {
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
    return finishEntry(block, item.summary, item.summary.isFavorite, item.summary.isLibraryItem,
                       recentFingerprints(item.summary), data, i);
}

LocalLibraryItemTexts appendBuiltTexts(std::string &block, const MusicItemSummary &summary) {
    LocalLibraryItemTexts texts;
    texts.offset = block.size();
    texts.titleLength = appendFoldedUtf8(block, summary.title);
    block.push_back(' ');
    texts.subtitleLength = appendFoldedUtf8(block, summary.subtitle);
    block.push_back(' ');
    if (summary.albumTitle)
        appendFoldedUtf8(block, *summary.albumTitle);
    texts.combinedLength = block.size() - texts.offset;
    return texts;
}

TextSignature prepareBuiltEntry(std::size_t base, const LocalLibraryItemTexts &texts,
                                const MusicItemSummary &summary, bool favourite,
                                const LocalLibraryRecentFingerprints &recent, LocalLibrarySearchData &data,
                                std::size_t i) {
    LocalLibrarySearchRow &row = data.rows[i];
    row.combinedOffset = row.titleSubtitleOffset = texts.offset;
    row.titleLength = texts.titleLength;
    row.subtitleLength = texts.subtitleLength;
    row.combinedLength = texts.combinedLength;
    const TextSignature signature =
        finishEntry(data.textView().substr(base), summary, favourite, true, recent, data, i);
    placeEntry(base, data, i);
    return signature;
}

// Each signature word of the group is a 64 x 64 bit matrix of entries by bits; turned over, its
// rows are the group's words of 64 slices. Every slice word is written once, not once per entry
// with a bit in it.
void writeSlices(LocalLibrarySearchData &data, std::size_t word, const TextSignature *signatures,
                 std::size_t count) {
    for (int w = 0; w < TextSignature::Words; ++w) {
        std::uint64_t rows[64];
        for (std::size_t e = 0; e < 64; ++e)
            rows[e] = e < count ? signatures[e].bits[std::size_t(w)] : 0;
        transpose(rows);
        for (std::size_t bit = 0; bit < 64; ++bit)
            data.slices[(std::size_t(w) * 64 + bit) * data.sliceWords + word] = rows[bit];
    }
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
    return source(sourceRefs[i]).withLibraryFlags(true, flags[i] & EntryFavorite);
}

QString LocalLibrarySearchData::key(std::size_t i) const {
    if (!isBuilt())
        return items.at(qsizetype(i)).key;
    return libraryItemKey(source(sourceRefs[i]));
}

LocalLibraryFoldedTexts LocalLibrarySearchData::foldedTexts(std::size_t i) const {
    if (!isBuilt()) {
        const IndexedLibraryItem &item = items.at(qsizetype(i));
        return {item.normCombined, item.normTitle, item.normSubtitle};
    }
    // The fold writes a lone surrogate half as U+FFFD, so the folded texts are whole characters
    // and their UTF-8 form gives them back exactly. A built entry's combined text starts with
    // its title and subtitle, each followed by a space.
    const LocalLibrarySearchRow &row = rows[i];
    const std::string_view all = combined(row);
    LocalLibraryFoldedTexts texts;
    texts.combined = QString::fromUtf8(all.data(), qsizetype(all.size()));
    const qsizetype titleLength = utf16Length(all.substr(0, row.titleLength));
    const qsizetype subtitleLength = utf16Length(all.substr(row.titleLength + 1, row.subtitleLength));
    texts.title = QStringView(texts.combined).first(titleLength);
    texts.subtitle = QStringView(texts.combined).sliced(titleLength + 1, subtitleLength);
    return texts;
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

} // namespace lirn
