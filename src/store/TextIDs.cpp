/*
 * Numbers long texts, enters new ones and enlarges the table, while the look-up of short texts is
 * inline in the header. probe() yields the slot of a known text or the empty one for a new text,
 * which is filled and then numbered by add().
 */
#include "store/TextIDs.h"

namespace lirn {

// Goes unit by unit because the additions in foldAsciiWord() rely on units below 0x80.
std::uint64_t TextIDs::foldUnits(std::uint64_t word) {
    std::uint64_t folded = 0;
    for (int unit = 0; unit < 4; ++unit) {
        char16_t c = char16_t(word >> (16 * unit));
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        folded |= std::uint64_t(c) << (16 * unit);
    }
    return folded;
}

bool TextIDs::equalIgnoringCaseOutsideAscii(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int TextIDs::longID(QStringView text) {
    bool ascii = true;
    const std::uint64_t hash = m_match == Match::exact ? textHash(text) : foldedHash(text, &ascii);
    if (!ascii)
        return kNotASCII;
    Slot &slot = probe(hash, [&](const Slot &slot) {
        // Also keeps short texts out: their words[0] holds characters, not an offset, and their
        // size never exceeds 24, while texts here are longer.
        if (slot.size != text.size())
            return false;
        const char16_t *const units = m_units.data() + slot.words[0];
        return m_match == Match::exact ? equalExact(units, text.utf16(), slot.size)
                                       : equalFolded(units, text.utf16(), slot.size);
    });
    if (slot.id >= 0)
        return slot.id;
    // An offset stays valid when the insertion below moves the block. The units are kept unfolded,
    // as equalFolded() folds both sides.
    slot.words[0] = m_units.size();
    slot.size = std::int32_t(text.size());
    m_units.insert(m_units.end(), text.utf16(), text.utf16() + text.size());
    return add(slot, hash);
}

int TextIDs::addShort(Slot &slot, std::uint64_t hash, const std::uint64_t *words, qsizetype size) {
    std::memcpy(slot.words, words, sizeof slot.words);
    slot.size = std::int32_t(size);
    return add(slot, hash);
}

// Gives the slot set up by the caller the next number; the table grows after an insertion, so
// a look-up of a text seen before does not test its size.
int TextIDs::add(Slot &slot, std::uint64_t hash) {
    slot.hash = hash;
    const int id = int(m_count++);
    slot.id = id;
    // With 64 slots the 33rd text triggers this (66 > 64). grow() leaves the slot reference
    // dangling, hence the copied id.
    if (m_count * 2 > m_slots.size())
        grow();
    return id;
}

void TextIDs::grow() {
    std::vector<Slot> grown(m_slots.size() * 2);
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_slots) {
        if (slot.id < 0)
            continue;
        // The texts are distinct and their hashes kept, so the first empty slot will do, without
        // comparing or rehashing.
        size_t at = size_t(slot.hash) & mask;
        while (grown[at].id >= 0)
            at = (at + 1) & mask;
        grown[at] = slot;
    }
    m_slots = std::move(grown);
    m_mask = mask;
}

} // namespace lirn
