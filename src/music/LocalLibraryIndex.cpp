#include "music/LocalLibraryIndex.h"

#include "music/LibraryKeys.h"
#include "music/LocalLibrarySearchData.h"

namespace lirn {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr int kSignatureBits = TextSignature::Words * 64;
static_assert((kSignatureBits & (kSignatureBits - 1)) == 0, "signature size must be a power of two");

inline void setBit(TextSignature &signature, std::uint64_t feature) {
    const std::uint64_t bit = (feature * kMultiplier) >> 40 & (kSignatureBits - 1);
    signature.bits[bit >> 6] |= std::uint64_t(1) << (bit & 63);
}

std::size_t appendText(std::string &block, const QByteArray &utf8) {
    const std::size_t offset = block.size();
    block.append(utf8.constData(), std::size_t(utf8.size()));
    return offset;
}

} // namespace

void TextSignature::add(std::string_view text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        setBit(*this, bytes[i]);
        if (i + 1 < text.size())
            setBit(*this, 0x10000u | std::uint64_t(bytes[i]) << 8 | bytes[i + 1]);
    }
}

std::uint64_t recentKeyHash(const QString &key) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (QChar c : key) {
        hash ^= c.unicode();
        hash *= 0x100000001b3ull;
    }
    return hash;
}

LocalLibraryIndex::LocalLibraryIndex() : m_data(std::make_shared<LocalLibrarySearchData>()) {}

LocalLibraryIndex::LocalLibraryIndex(QList<IndexedLibraryItem> items) {
    auto data = std::make_shared<LocalLibrarySearchData>();
    const std::size_t n = std::size_t(items.size());
    data->signatures.resize(n);
    data->flags.resize(n);
    data->rows.resize(n);
    std::string &block = data->text;
    block.reserve(n * 48);
    for (std::size_t i = 0; i < n; ++i) {
        const IndexedLibraryItem &item = items.at(qsizetype(i));
        LocalLibrarySearchRow &row = data->rows[i];
        const QByteArray combined = item.normCombined.toUtf8();
        const QByteArray title = item.normTitle.toUtf8();
        const QByteArray subtitle = item.normSubtitle.toUtf8();
        row.combinedOffset = appendText(block, combined);
        row.combinedLength = std::size_t(combined.size());
        row.titleLength = std::size_t(title.size());
        row.subtitleLength = std::size_t(subtitle.size());
        // An index built by make() has title + " " + subtitle at the start of the combined
        // text; anything else gets its own copy.
        const qsizetype prefix = title.size() + 1 + subtitle.size();
        if (combined.size() >= prefix && combined.startsWith(title) && combined.at(title.size()) == ' ' &&
            QByteArrayView(combined).sliced(title.size() + 1, subtitle.size()) == subtitle) {
            row.titleSubtitleOffset = row.combinedOffset;
        } else {
            row.titleSubtitleOffset = appendText(block, title + ' ' + subtitle);
        }
        data->signatures[i].add(std::string_view(combined.constData(), std::size_t(combined.size())));

        const MusicItemSummary &summary = item.summary;
        row.recentItemHash = recentKeyHash(recentItemKey(summary));
        row.recentArtistHash = recentKeyHash(recentArtistKey(summary));
        std::uint8_t flags = std::uint8_t(summary.kind) & EntryKindMask;
        if (summary.isFavorite)
            flags |= EntryFavorite;
        if (summary.isLibraryItem)
            flags |= EntryLibraryItem;
        if (summary.artworkURLString)
            flags |= EntryHasArtwork;
        data->flags[i] = flags;
    }
    data->items = std::move(items);
    m_data = std::move(data);
}

const QList<IndexedLibraryItem> &LocalLibraryIndex::items() const {
    return m_data->items;
}

LocalLibraryIndexBuild buildLocalLibraryIndex(const LocalLibraryInputs &inputs) {
    QList<IndexedLibraryItem> items;
    QSet<QString> keys;
    const std::pair<const QList<MusicItemSummary> *, bool> lists[] = {
        {&inputs.favoriteSongs, true},  {&inputs.recentlyPlayed, false},   {&inputs.recentArtists, false},
        {&inputs.recentlyAdded, false}, {&inputs.libraryArtists, false},   {&inputs.libraryAlbums, false},
        {&inputs.librarySongs, false},  {&inputs.libraryPlaylists, false},
    };
    qsizetype total = 0;
    for (const auto &[list, favourite] : lists)
        total += list->size();
    items.reserve(total);
    keys.reserve(total);
    for (const auto &[list, listIsFavourites] : lists) {
        for (const MusicItemSummary &summary : *list) {
            const QString key = libraryItemKey(summary);
            if (keys.contains(key))
                continue;
            keys.insert(key);
            bool favourite = listIsFavourites || inputs.favoriteIDs.contains(summary.id);
            if (!favourite) {
                const auto subtitles = inputs.favoriteSubtitlesByTitle.constFind(summary.title.toLower());
                favourite = subtitles != inputs.favoriteSubtitlesByTitle.cend() &&
                            subtitles->contains(summary.subtitle.toLower());
            }
            IndexedLibraryItem item = IndexedLibraryItem::make(summary.withLibraryFlags(true, favourite));
            item.key = key;
            items << std::move(item);
        }
    }
    return {LocalLibraryIndex(std::move(items)), std::move(keys)};
}

} // namespace lirn
