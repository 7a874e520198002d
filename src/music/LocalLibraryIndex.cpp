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

// Lowercasing and folding with a fast path for ASCII, where both are plain ASCII lowercasing.
struct LoweredText {
    QString lowered;
    bool ascii = true;
};

LoweredText lowerText(const QString &text) {
    if (isAscii(text))
        return {lowerAscii(text), true};
    return {text.toLower(), false};
}

QString foldText(const QString &text, const LoweredText &lowered) {
    return lowered.ascii ? lowered.lowered : foldForLibrarySearch(text);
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

std::size_t utf8Length(QStringView text) {
    return isAscii(text) ? std::size_t(text.size()) : std::size_t(text.toUtf8().size());
}

// Prepares one entry's search data, with its texts appended to `block` (offsets relative to
// the block); lowerTitle and lowerSubtitle are its texts lowercased.
void prepareEntry(std::string &block, const IndexedLibraryItem &item, QStringView lowerTitle,
                  QStringView lowerSubtitle, LocalLibrarySearchData &data, std::size_t i) {
    LocalLibrarySearchRow &row = data.rows[i];
    row.combinedOffset = block.size();
    row.combinedLength = appendUtf8(block, item.normCombined);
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

    // Entries built here have title + " " + subtitle at the start of the combined text; any
    // other entry gets a copy of its own.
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

    const MusicItemSummary &summary = item.summary;
    // The fingerprints of recentItemKey() and recentArtistKey(), without building the texts.
    data.fingerprints[i].item.add(libraryKindWord(summary.kind)).add(u"|").add(lowerTitle);
    data.fingerprints[i].artist.add(u"artist|").add(lowerSubtitle);
    LocalLibraryTextRef &ref = data.textRefs[i];
    ref.itemTag = recentKeyTag(data.fingerprints[i].item);
    ref.artistTag = recentKeyTag(data.fingerprints[i].artist);
    data.titleLengths[i] = std::uint16_t(std::min<std::size_t>(row.titleLength, data.kTitleLengthCap));
    std::uint16_t head = 0;
    for (std::size_t k = 0; k < 2 && k < row.titleLength; ++k)
        head |= std::uint16_t(std::uint8_t(block[row.titleSubtitleOffset + k]) << (8 * k));
    data.titleHeads[i] = head;

    std::uint8_t flags = std::uint8_t(summary.kind) & EntryKindMask;
    if (summary.isFavorite)
        flags |= EntryFavorite;
    if (summary.isLibraryItem)
        flags |= EntryLibraryItem;
    if (summary.artworkURLString)
        flags |= EntryHasArtwork;
    data.flags[i] = flags;
    data.boundInfo[i] =
        std::uint16_t(localEntryBonuses(flags) | (summary.kind == CanvasNodeKind::artist ? BoundArtist : 0));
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

// An item that survived the duplicate test.
struct PendingEntry {
    const MusicItemSummary *summary = nullptr;
    bool fromFavourites = false;
};

// Lowercases as libraryItemKey() does and feeds the result to the fingerprint, without
// making a text for the usual ASCII case.
void addLowered(KeyFingerprint &fingerprint, const QString &text) {
    if (!isAscii(text)) {
        fingerprint.add(text.toLower());
        return;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const char16_t lowered = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
        fingerprint.add(QStringView(&lowered, 1));
    }
}

KeyFingerprint itemKeyFingerprint(const MusicItemSummary &summary) {
    KeyFingerprint fingerprint;
    fingerprint.add(libraryKindWord(summary.kind)).add(u"|");
    addLowered(fingerprint, summary.title);
    fingerprint.add(u"|");
    addLowered(fingerprint, summary.subtitle);
    return fingerprint;
}

// The first item of every item key, in order. Keys are told apart by their fingerprints and,
// when two fingerprints agree, by the key texts themselves, so the test is exact.
class FirstOfEachKey {
public:
    explicit FirstOfEachKey(std::size_t expected) {
        std::size_t size = 64;
        while (size < expected * 2)
            size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
    }

    // True when no earlier item had the same key; remembers the item then.
    bool insert(const MusicItemSummary &summary) {
        const KeyFingerprint fingerprint = itemKeyFingerprint(summary);
        std::size_t slot = fingerprint.a & m_mask;
        for (; m_slots[slot].summary; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].fingerprint == fingerprint &&
                libraryItemKey(*m_slots[slot].summary) == libraryItemKey(summary))
                return false;
        }
        m_slots[slot] = {fingerprint, &summary};
        return true;
    }

private:
    struct Slot {
        KeyFingerprint fingerprint;
        const MusicItemSummary *summary = nullptr;
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

IndexedLibraryItem makeEntry(const MusicItemSummary &summary, bool favourite, const QString &key,
                             const LoweredText &title, const LoweredText &subtitle) {
    IndexedLibraryItem item;
    item.summary = summary.withLibraryFlags(true, favourite);
    item.key = key;
    item.normTitle = foldText(summary.title, title);
    item.normSubtitle = foldText(summary.subtitle, subtitle);
    item.normCombined.reserve(item.normTitle.size() + item.normSubtitle.size() + 2 +
                              (summary.albumTitle ? summary.albumTitle->size() : 0));
    item.normCombined.append(item.normTitle)
        .append(QLatin1Char(' '))
        .append(item.normSubtitle)
        .append(QLatin1Char(' '));
    if (summary.albumTitle)
        appendFoldedForLibrarySearch(item.normCombined, *summary.albumTitle);
    return item;
}

// Entries per unit of parallel work: large enough to keep the hand-over cheap.
constexpr qsizetype kChunkSize = 4096;

// Fills the search data of entries [0, count) in chunks, on the global thread pool when there
// is more than one chunk. fill(i, block) prepares entry i with its texts in `block`.
template <typename Fill> void prepareAll(LocalLibrarySearchData &data, qsizetype count, const Fill &fill) {
    const std::size_t n = std::size_t(count);
    static_assert(kChunkSize % 64 == 0, "chunks must own whole slice words");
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
    const auto runChunk = [&](qsizetype chunk) {
        std::string &block = blocks[std::size_t(chunk)];
        const qsizetype end = std::min(count, (chunk + 1) * kChunkSize);
        block.reserve(std::size_t(end - chunk * kChunkSize) * 48);
        for (qsizetype i = chunk * kChunkSize; i < end; ++i)
            fill(i, block);
    };
    if (chunkCount > 1) {
        QList<qsizetype> chunks(chunkCount);
        std::iota(chunks.begin(), chunks.end(), qsizetype(0));
        QtConcurrent::blockingMap(chunks, [&](qsizetype chunk) { runChunk(chunk); });
    } else if (chunkCount == 1) {
        runChunk(0);
    }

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

LocalLibraryIndex::LocalLibraryIndex() : m_data(std::make_shared<LocalLibrarySearchData>()) {}

LocalLibraryIndex::LocalLibraryIndex(QList<IndexedLibraryItem> items) {
    auto data = std::make_shared<LocalLibrarySearchData>();
    data->items = std::move(items);
    const QList<IndexedLibraryItem> &entries = data->items;
    prepareAll(*data, entries.size(), [&](qsizetype i, std::string &block) {
        const IndexedLibraryItem &item = entries.at(i);
        prepareEntry(block, item, item.summary.title.toLower(), item.summary.subtitle.toLower(), *data,
                     std::size_t(i));
    });
    m_data = std::move(data);
}

LocalLibraryIndex::LocalLibraryIndex(std::shared_ptr<const LocalLibrarySearchData> data)
    : m_data(std::move(data)) {}

const QList<IndexedLibraryItem> &LocalLibraryIndex::items() const {
    return m_data->items;
}

LocalLibraryIndexBuild buildLocalLibraryIndex(const LocalLibraryInputs &inputs) {
    const std::pair<const QList<MusicItemSummary> *, bool> lists[] = {
        {&inputs.favoriteSongs, true},  {&inputs.recentlyPlayed, false},   {&inputs.recentArtists, false},
        {&inputs.recentlyAdded, false}, {&inputs.libraryArtists, false},   {&inputs.libraryAlbums, false},
        {&inputs.librarySongs, false},  {&inputs.libraryPlaylists, false},
    };
    qsizetype total = 0;
    for (const auto &[list, favourite] : lists)
        total += list->size();

    // First, in order: the duplicate test, which decides which items are kept. It makes no
    // texts, so that this one sequential step stays short.
    std::vector<PendingEntry> pending;
    pending.reserve(std::size_t(total));
    FirstOfEachKey firstOfEachKey(static_cast<std::size_t>(total));
    for (const auto &[list, listIsFavourites] : lists) {
        for (const MusicItemSummary &summary : *list) {
            if (firstOfEachKey.insert(summary))
                pending.push_back({&summary, listIsFavourites});
        }
    }

    // Then everything else, entry by entry and independent of each other.
    auto data = std::make_shared<LocalLibrarySearchData>();
    const qsizetype count = qsizetype(pending.size());
    data->items.resize(count);
    IndexedLibraryItem *items = data->items.data();
    prepareAll(*data, count, [&](qsizetype i, std::string &block) {
        const PendingEntry &entry = pending[std::size_t(i)];
        const MusicItemSummary &summary = *entry.summary;
        // Lowercase once: for the key, the favourite test, the recent-key fingerprints and, for
        // ASCII text, the folded form as well.
        const LoweredText title = lowerText(summary.title);
        const LoweredText subtitle = lowerText(summary.subtitle);
        QString key = libraryKindWord(summary.kind);
        key.reserve(key.size() + title.lowered.size() + subtitle.lowered.size() + 2);
        key.append(QLatin1Char('|')).append(title.lowered).append(QLatin1Char('|')).append(subtitle.lowered);
        bool favourite = entry.fromFavourites || inputs.favoriteIDs.contains(summary.id);
        // The title fallback stands for songs only: an album named after its title track is not
        // a favourite because the song is.
        if (!favourite && summary.kind == CanvasNodeKind::song) {
            const auto subtitles = inputs.favoriteSubtitlesByTitle.constFind(title.lowered);
            favourite =
                subtitles != inputs.favoriteSubtitlesByTitle.cend() && subtitles->contains(subtitle.lowered);
        }
        items[i] = makeEntry(summary, favourite, key, title, subtitle);
        prepareEntry(block, items[i], title.lowered, subtitle.lowered, *data, std::size_t(i));
    });

    QSet<QString> keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        keys.insert(items[i].key);
    return {LocalLibraryIndex(std::move(data)), std::move(keys)};
}

} // namespace lirn
