#pragma once

#include <QStringView>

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

    explicit TextIDs(Match match = Match::exact) : m_match(match) {}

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
        if ((word & kHighBits) == 0) [[likely]] {
            // Every unit is below 0x80, so adding less than 0x80 to each cannot carry into the
            // next; bit 7 of a unit then tells whether it reached the bound added for.
            const std::uint64_t atLeastA = word + (0x80 - 'A') * kLanes;
            const std::uint64_t aboveZ = word + (0x80 - 'Z' - 1) * kLanes;
            const std::uint64_t upper = atLeastA & ~aboveZ & (0x80 * kLanes);
            return word | (upper >> 2); // A-Z have bit 5 clear; setting it lowers them
        }
        return foldUnits(word);
    }
    static std::uint64_t foldUnits(std::uint64_t word);
    // Folding sets bit 5 of A-Z, so setting it in every unit keeps texts equal once folded
    // equal, in a third of the work. The few signs it makes alike as well only cost a
    // comparison when they meet.
    static std::uint64_t looseFold(std::uint64_t word) { return word | (0x20 * kLanes); }

    template <bool fold> static std::uint64_t hashOf(QStringView text, bool *ascii) {
        const char16_t *units = text.utf16();
        qsizetype left = text.size();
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

    static bool equalExact(const char16_t *a, const char16_t *b, qsizetype size) {
        for (; size >= 4; size -= 4, a += 4, b += 4) {
            if (load(a) != load(b))
                return false;
        }
        return size == 0 || loadTail(a, size) == loadTail(b, size);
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

    // One pass gathers the words (zero-padded, as the slot keeps them) and hashes them as
    // hashOf does; the slot is then compared with all of its words at once, without a loop.
    template <bool fold> int shortIDOf(QStringView text) {
        const char16_t *const units = text.utf16();
        const qsizetype size = text.size();
        std::uint64_t words[kShortWords] = {};
        std::uint64_t hash = std::uint64_t(size);
        std::uint64_t allUnits = 0;
        qsizetype at = 0;
        int used = 0;
        for (; size - at >= 4; at += 4, ++used) {
            const std::uint64_t word = load(units + at);
            allUnits |= word;
            words[used] = fold ? foldWord(word) : word;
            hash = mix(hash, words[used]);
        }
        if (at < size) {
            const std::uint64_t word = loadTail(units + at, size - at);
            allUnits |= word;
            words[used] = fold ? foldWord(word) : word;
            hash = mix(hash, words[used]);
        }
        if (fold && (allUnits & kHighBits) != 0)
            return kNotASCII;
        return find(
            finish(hash), [&](const Slot &slot) { return slot.size == size && sameWords(slot.words, words); },
            [&](Slot &slot) {
                std::memcpy(slot.words, words, sizeof words);
                slot.size = std::int32_t(size);
            });
    }

    int longID(QStringView text) {
        bool ascii = true;
        const std::uint64_t hash = m_match == Match::exact ? textHash(text) : foldedHash(text, &ascii);
        if (!ascii)
            return kNotASCII;
        return find(
            hash,
            [&](const Slot &slot) {
                if (slot.size != text.size())
                    return false;
                const char16_t *const units = m_units.data() + slot.words[0];
                return m_match == Match::exact ? equalExact(units, text.utf16(), slot.size)
                                               : equalFolded(units, text.utf16(), slot.size);
            },
            [&](Slot &slot) {
                slot.words[0] = m_units.size();
                slot.size = std::int32_t(text.size());
                m_units.insert(m_units.end(), text.utf16(), text.utf16() + text.size());
            });
    }

    // The number of the text in the slot with this hash that `matches`; a new number in an empty
    // slot that `fill` sets up when there is none.
    template <typename Matches, typename Fill> int find(std::uint64_t hash, Matches matches, Fill fill) {
        if (m_count * 2 >= m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.id < 0) {
                slot.hash = hash;
                fill(slot);
                slot.id = std::int32_t(m_count);
                return int(m_count++);
            }
            if (slot.hash == hash && matches(slot))
                return slot.id;
        }
    }

    void grow();

    Match m_match;
    std::vector<Slot> m_slots;     // a power of two long, at most half full
    std::vector<char16_t> m_units; // every distinct text, one after another
    size_t m_count = 0;
};

} // namespace lirn
