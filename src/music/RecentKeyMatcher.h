#pragma once

#include "music/LocalLibrarySearchData.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

namespace lirn {

/// The recent keys as a small open-addressing table of fingerprints, so that testing an entry
/// reads neither its texts nor any key text.
class RecentKeyMatcher {
public:
    explicit RecentKeyMatcher(const QSet<QString> &keys) : m_tags(kTagWords, 0) {
        if (keys.isEmpty())
            return;
        std::size_t size = 16;
        while (size < std::size_t(keys.size()) * 4)
            size *= 2;
        m_mask = size - 1;
        m_slots.resize(size);
        for (const QString &key : keys) {
            const KeyFingerprint fingerprint = keyFingerprint(key);
            std::size_t slot = fingerprint.a & m_mask;
            while (m_slots[slot].used)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = {fingerprint, true};
            const std::uint16_t tag = recentKeyTag(fingerprint);
            m_tags[tag >> 6] |= std::uint64_t(1) << (tag & 63);
        }
    }

    /// False when neither of the entry's recent keys can be one of these, told by their tags.
    bool mayHold(const LocalLibraryTextRef &ref) const {
        return hasTag(ref.itemTag) || hasTag(ref.artistTag);
    }

    bool isRecent(const LocalLibraryTextRef &ref, const LocalLibraryRecentFingerprints &fingerprints) const {
        return (hasTag(ref.itemTag) && holds(fingerprints.item)) ||
               (hasTag(ref.artistTag) && holds(fingerprints.artist));
    }

private:
    static constexpr std::size_t kTagWords = 65536 / 64;

    bool hasTag(std::uint16_t tag) const { return m_tags[tag >> 6] >> (tag & 63) & 1; }
    struct Slot {
        KeyFingerprint fingerprint;
        bool used = false;
    };

    bool holds(const KeyFingerprint &fingerprint) const {
        for (std::size_t slot = fingerprint.a & m_mask; m_slots[slot].used; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].fingerprint == fingerprint)
                return true;
        }
        return false;
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::vector<std::uint64_t> m_tags;
};

} // namespace lirn
