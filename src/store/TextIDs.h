#pragma once

#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lirn {

/// Numbers texts 0, 1, 2, … in order of first sight, equal texts alike.
///
/// Made for the many short, much repeated texts of one ranking, where it is several times quicker
/// than a QHash: texts are hashed and compared four code units (one 64-bit word) at a time, short
/// ones are kept whole in their slot, and longer ones are copied once into one block, so comparing
/// with a text seen before rarely misses the cache.
class TextIDs {
public:
    /// How texts are compared.
    enum class Match {
        exact,
        /// A-Z equal to a-z. Only texts whose code units are all below 0x80 get a number.
        asciiIgnoringCase,
    };
    /// What asciiIgnoringCase gives a text with a code unit from 0x80 up.
    static constexpr int kNotASCII = -1;

    explicit TextIDs(Match match = Match::exact) : m_match(match), m_slots(kFirstSlots) {}

    /// The number of the text.
    int id(QStringView text) { return text.size() <= kShortUnits ? shortID(text) : longID(text); }
    qsizetype size() const { return qsizetype(m_count); }

    /// Hash of the exact code units.
    static std::uint64_t textHash(QStringView text) { return hashOf<false>(text, nullptr); }
    /// Hash of the code units with A-Z folded to a-z: equal for texts that differ only there.
    /// (A few pairs of ASCII signs, such as @ and `, hash alike too.) ascii, when given, tells
    /// whether every code unit is below 0x80.
    static std::uint64_t foldedHash(QStringView text, bool *ascii = nullptr) {
        return hashOf<true>(text, ascii);
    }
    /// Equal unit for unit.
    static bool equalExact(QStringView a, QStringView b) {
        return a.size() == b.size() && (a.utf16() == b.utf16() || equalExact(a.utf16(), b.utf16(), a.size()));
    }
    /// Equal to QString::compare(a, b, Qt::CaseInsensitive) == 0, sooner: that comparison folds
    /// one code unit at a time, so equal texts have equal lengths, and ASCII units fold to ASCII
    /// alone, so two ASCII units tell the texts apart wherever they lie.
    static bool equalIgnoringCase(QStringView a, QStringView b) {
        const qsizetype size = a.size();
        if (size != b.size())
            return false;
        if (size < 4)
            return equalIgnoringCaseWord(loadTail(a.utf16(), size), loadTail(b.utf16(), size), a, b);
        // Word by word, the last word being the last four units, which may overlap the one before.
        const char16_t *const x = a.utf16();
        const char16_t *const y = b.utf16();
        for (qsizetype at = 0;; at += 4) {
            const qsizetype from = std::min(at, size - 4);
            const int word = equalIgnoringCaseWord(load(x + from), load(y + from), a, b);
            if (word >= 0)
                return word;
            if (from == size - 4)
                return true;
        }
    }

    /// Equal once A-Z are folded to a-z.
    static bool equalFolded(QStringView a, QStringView b) {
        return a.size() == b.size() && equalFolded(a.utf16(), b.utf16(), a.size());
    }

private:
    static constexpr std::uint64_t kLanes = 0x0001000100010001ull;
    static constexpr std::uint64_t kHighBits = 0xFF80 * kLanes; // set in a unit from 0x80 up

    // Texts up to this long are kept in their slot, as words (folded for asciiIgnoringCase),
    // and hashed and compared word by word without a loop over their length.
    static constexpr qsizetype kShortUnits = 24;
    static constexpr int kShortWords = kShortUnits / 4;

    // One cache line.
    struct alignas(64) Slot {
        std::uint64_t hash = 0;
        // A short text's words, zero-padded; for a longer text, words[0] is its offset in m_units.
        std::uint64_t words[kShortWords] = {};
        std::int32_t size = 0;
        std::int32_t id = -1; // -1: empty
    };
    static_assert(sizeof(Slot) == 64);

    static std::uint64_t load(const char16_t *units) {
        std::uint64_t word;
        std::memcpy(&word, units, sizeof word);
        return word;
    }
    // The last 1 to 3 units, zero-padded, without reading past them.
    static std::uint64_t loadTail(const char16_t *units, qsizetype count) {
        std::uint64_t word = units[0];
        if (count > 1)
            word |= std::uint64_t(units[1]) << 16;
        if (count > 2)
            word |= std::uint64_t(units[2]) << 32;
        return word;
    }
    // Word by word like FNV-1a, a word for a byte. A product carries each bit only upwards, so a
    // unit high in a word reaches only the top bits; finish() folds the top half down, mixes
    // once more and folds again, so that every unit reaches the low bits that pick the slot.
    // (Shifts alone left names differing in such a unit, as numbered names do, in one run of
    // slots.)
    static std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
        return (hash ^ word) * 0x9E3779B97F4A7C15ull;
    }
    static std::uint64_t finish(std::uint64_t hash) {
        hash ^= hash >> 32;
        hash *= 0xD6E8FEB86659FD93ull;
        return hash ^ (hash >> 32);
    }
    // The word with every A-Z unit folded to a-z.
    static std::uint64_t foldWord(std::uint64_t word) {
        if ((word & kHighBits) == 0) [[likely]]
            return foldAsciiWord(word);
        return foldUnits(word);
    }
    // foldWord of a word whose units are all below 0x80.
    static std::uint64_t foldAsciiWord(std::uint64_t word) {
        // Adding less than 0x80 to each unit cannot carry into the next; bit 7 of a unit then
        // tells whether it reached the bound added for.
        const std::uint64_t atLeastA = word + (0x80 - 'A') * kLanes;
        const std::uint64_t aboveZ = word + (0x80 - 'Z' - 1) * kLanes;
        const std::uint64_t upper = atLeastA & ~aboveZ & (0x80 * kLanes);
        return word | (upper >> 2); // A-Z have bit 5 clear; setting it lowers them
    }
    static std::uint64_t foldUnits(std::uint64_t word);
    static bool equalIgnoringCaseOutsideAscii(QStringView a, QStringView b);
    // 1 or 0 when two words of a and b tell whether a and b are equal ignoring case, -1 when
    // the others must tell.
    static int equalIgnoringCaseWord(std::uint64_t u, std::uint64_t v, QStringView a, QStringView b) {
        if (u == v)
            return -1;
        if (((u | v) & kHighBits) != 0)
            return equalIgnoringCaseOutsideAscii(a, b);
        return foldAsciiWord(u) == foldAsciiWord(v) ? -1 : 0;
    }
    // Folding sets bit 5 of A-Z, so setting it in every unit keeps texts equal once folded
    // equal, in a third of the work. The few signs it makes alike as well only cost a
    // comparison when they meet.
    static std::uint64_t looseFold(std::uint64_t word) { return word | (0x20 * kLanes); }

    template <bool fold> static std::uint64_t hashOf(QStringView text, bool *ascii) {
        const char16_t *units = text.utf16();
        qsizetype left = text.size();
#if defined(__SSE2__)
        if (left >= 8)
            return blocksHash<fold>(units, left, ascii);
#endif
        std::uint64_t hash = std::uint64_t(left);
        std::uint64_t allUnits = 0;
        for (; left >= 4; left -= 4, units += 4) {
            const std::uint64_t word = load(units);
            allUnits |= word;
            hash = mix(hash, fold ? looseFold(word) : word);
        }
        if (left > 0) {
            const std::uint64_t word = loadTail(units, left);
            allUnits |= word;
            hash = mix(hash, fold ? looseFold(word) : word);
        }
        if (ascii)
            *ascii = (allUnits & kHighBits) == 0;
        return finish(hash);
    }

#if defined(__SSE2__)
    // Eight units at a time, for texts of eight or more (links, mostly): each block is added to
    // a 128-bit sum whose 32-bit lanes turn one place first, so that a block counts by where it
    // lies, and the sum is mixed down once at the end. The last block is the last eight units,
    // overlapping the one before, so the tail costs no loop.
    template <bool fold> static std::uint64_t blocksHash(const char16_t *units, qsizetype size, bool *ascii) {
        const auto block = [&](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        };
        const __m128i foldBits = _mm_set1_epi16(0x20);
        __m128i sum = _mm_set_epi64x(std::int64_t(size), std::int64_t(0x9E3779B97F4A7C15ull));
        __m128i allUnits = _mm_setzero_si128();
        const auto add = [&](__m128i units) {
            allUnits = _mm_or_si128(allUnits, units);
            sum = _mm_add_epi64(_mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 1, 0, 3)),
                                fold ? _mm_or_si128(units, foldBits) : units);
        };
        qsizetype at = 0;
        for (; at + 16 <= size; at += 16) {
            add(block(at));
            add(block(at + 8));
        }
        if (at + 8 <= size) {
            add(block(at));
            at += 8;
        }
        if (at < size)
            add(block(size - 8));
        if (ascii) {
            const __m128i high = _mm_and_si128(allUnits, _mm_set1_epi16(std::int16_t(0xFF80)));
            *ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
        }
        const std::uint64_t low = std::uint64_t(_mm_cvtsi128_si64(sum));
        const std::uint64_t highHalf = std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
        return finish(mix(mix(0, low), highHalf));
    }
#endif

    static bool equalExact(const char16_t *a, const char16_t *b, qsizetype size) {
        if (size < 4)
            return size == 0 || loadTail(a, size) == loadTail(b, size);
        // The last word is the last four units, which may overlap the one before.
        for (qsizetype at = 0; at < size - 4; at += 4) {
            if (load(a + at) != load(b + at))
                return false;
        }
        return load(a + size - 4) == load(b + size - 4);
    }
    static bool equalFolded(const char16_t *a, const char16_t *b, qsizetype size) {
        for (; size >= 4; size -= 4, a += 4, b += 4) {
            const std::uint64_t x = load(a);
            const std::uint64_t y = load(b);
            if (x != y && foldWord(x) != foldWord(y))
                return false;
        }
        return size == 0 || foldWord(loadTail(a, size)) == foldWord(loadTail(b, size));
    }

    static bool sameWords(const std::uint64_t *a, const std::uint64_t *b) {
        static_assert(kShortWords == 6);
#if defined(__SSE2__)
        // Three 16-byte comparisons, which keeps the words out of the general registers.
        const auto equalBytes = [&](int word) {
            return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + word)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + word)));
        };
        return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(equalBytes(0), equalBytes(2)), equalBytes(4))) ==
               0xFFFF;
#else
        return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4]) |
                (a[5] ^ b[5])) == 0;
#endif
    }

    int shortID(QStringView text) {
        return m_match == Match::exact ? shortIDOf<false>(text) : shortIDOf<true>(text);
    }

    // The words of a text of up to kShortUnits units, zero-padded as a slot keeps them. The
    // last word is read as the last four units, shifted down past those already taken, so a
    // text of four units or more is read without a test per unit, and the words before it by a
    // jump into a row of loads.
    static void gatherWords(const char16_t *units, qsizetype size, std::uint64_t *words) {
        static_assert(kShortWords == 6);
        if (size < 4) {
            if (size > 0)
                words[0] = loadTail(units, size);
            return;
        }
        const qsizetype whole = (size - 1) / 4; // the words before the last
        words[whole] = load(units + size - 4) >> (16 * (4 * whole + 4 - size));
        switch (whole) {
        case 5:
            words[4] = load(units + 16);
            [[fallthrough]];
        case 4:
            words[3] = load(units + 12);
            [[fallthrough]];
        case 3:
            words[2] = load(units + 8);
            [[fallthrough]];
        case 2:
            words[1] = load(units + 4);
            [[fallthrough]];
        case 1:
            words[0] = load(units);
            break;
        default:
            break;
        }
    }

    // Hashes all six words, the padding too, which costs less than a loop over the words used.
    static std::uint64_t wordsHash(const std::uint64_t *words, qsizetype size) {
        return finish(mix(
            mix(mix(mix(mix(mix(std::uint64_t(size), words[0]), words[1]), words[2]), words[3]), words[4]),
            words[5]));
    }

    template <bool fold> int shortIDOf(QStringView text) {
        const qsizetype size = text.size();
        alignas(16) std::uint64_t words[kShortWords] = {};
        gatherWords(text.utf16(), size, words);
        if constexpr (fold) {
            if (((words[0] | words[1] | words[2] | words[3] | words[4] | words[5]) & kHighBits) != 0)
                return kNotASCII;
            for (std::uint64_t &word : words)
                word = foldAsciiWord(word);
        }
        const std::uint64_t hash = wordsHash(words, size);
        Slot &slot =
            probe(hash, [&](const Slot &slot) { return slot.size == size && sameWords(slot.words, words); });
        return slot.id >= 0 ? slot.id : addShort(slot, hash, words, size);
    }

    // Out of line, so that the look-up of a short text seen before stays small where it is
    // inlined.
    Q_NEVER_INLINE int longID(QStringView text);
    Q_NEVER_INLINE int addShort(Slot &slot, std::uint64_t hash, const std::uint64_t *words, qsizetype size);
    int add(Slot &slot, std::uint64_t hash);

    // The slot with this hash whose text `matches`, or the empty slot where it would go.
    template <typename Matches> Slot &probe(std::uint64_t hash, Matches matches) {
        for (size_t at = size_t(hash) & m_mask;; at = (at + 1) & m_mask) {
            Slot &slot = m_slots[at];
            if (slot.id < 0 || (slot.hash == hash && matches(slot)))
                return slot;
        }
    }

    void grow();

    static constexpr size_t kFirstSlots = 64;

    Match m_match;
    std::vector<Slot> m_slots; // a power of two long, at most half full
    size_t m_mask = kFirstSlots - 1;
    std::vector<char16_t> m_units; // every distinct text, one after another
    size_t m_count = 0;
};

} // namespace lirn
