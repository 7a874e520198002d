#include "store/TextIDs.h"

namespace lirn {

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

void TextIDs::grow() {
    std::vector<Slot> grown(m_slots.empty() ? 64 : m_slots.size() * 2);
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_slots) {
        if (slot.id < 0)
            continue;
        size_t at = size_t(slot.hash) & mask;
        while (grown[at].id >= 0)
            at = (at + 1) & mask;
        grown[at] = slot;
    }
    m_slots = std::move(grown);
}

} // namespace lirn
