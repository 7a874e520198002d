#pragma once

#include "music/IndexedLibraryItem.h"

#include <QList>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lirn {

/// A bit set of the bytes and byte pairs that occur in a text. A text can only contain a term
/// when its signature holds every bit of the term's signature.
struct TextSignature {
    static constexpr int Words = 2;
    std::array<std::uint64_t, Words> bits{};

    void add(std::string_view text);
    bool covers(const TextSignature &needle) const {
        for (int i = 0; i < Words; ++i) {
            if ((bits[i] & needle.bits[i]) != needle.bits[i])
                return false;
        }
        return true;
    }
};

/// Where an entry's prepared texts lie in the text block, and what scoring needs of it.
struct LocalLibrarySearchRow {
    /// normCombined as UTF-8.
    std::size_t combinedOffset = 0;
    std::size_t combinedLength = 0;
    /// normTitle + " " + normSubtitle as UTF-8 (usually the start of normCombined).
    std::size_t titleSubtitleOffset = 0;
    std::size_t titleLength = 0;
    std::size_t subtitleLength = 0;
    /// Hashes of the entry's two recent keys, for a quick test against the recent key set.
    std::uint64_t recentItemHash = 0;
    std::uint64_t recentArtistHash = 0;
};

/// Flags of an entry, kept apart so that the scope filter reads one byte per entry.
enum LocalLibraryEntryFlag : std::uint8_t {
    EntryKindMask = 0x07, // the CanvasNodeKind
    EntryFavorite = 0x08,
    EntryLibraryItem = 0x10,
    EntryHasArtwork = 0x20,
};

struct LocalLibrarySearchData {
    QList<IndexedLibraryItem> items;
    std::vector<TextSignature> signatures;
    std::vector<std::uint8_t> flags;
    std::vector<LocalLibrarySearchRow> rows;
    std::string text;

    std::string_view combined(const LocalLibrarySearchRow &row) const {
        return std::string_view(text).substr(row.combinedOffset, row.combinedLength);
    }
    std::string_view titleSubtitle(const LocalLibrarySearchRow &row) const {
        return std::string_view(text).substr(row.titleSubtitleOffset,
                                             row.titleLength + 1 + row.subtitleLength);
    }
};

/// A 64-bit hash of a key's UTF-16 text (FNV-1a); equal texts hash alike.
std::uint64_t recentKeyHash(const QString &key);

} // namespace lirn
