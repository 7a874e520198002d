#pragma once

// The look-up tables one research index build keeps (texts read, entity slots, links judged):
// open addressing over a flat list, sized for the few dozen keys of one run. A general hash
// table's first block holds a hundred and more entries and its clean-up visits every one of
// them, which for thousands of small builds cost more than the look-ups themselves.

#include <QHashFunctions>

#include <cstdint>
#include <vector>

namespace lirn::researchindex {

template <typename Key, typename Value> class Table {
public:
    /// The hash the table files a key under: the same as qHash with seed 0, so that a caller
    /// may keep it.
    static size_t hashOf(const Key &key) { return qHash(key, 0); }

    Value *find(const Key &key) { return find(key, hashOf(key)); }
    Value *find(const Key &key, size_t hash) {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = m_slots[at];
            if (slot == 0)
                return nullptr;
            Entry &entry = m_entries[slot - 1];
            if (entry.hash == hash && entry.key == key)
                return &entry.value;
        }
    }

    /// The value of a key, made by make() when the key is new. The reference lasts until the
    /// next key is added.
    template <typename Make> Value &findOrAdd(const Key &key, Make make) {
        const size_t hash = hashOf(key);
        if (Value *known = find(key, hash))
            return *known;
        Value value = make();
        return add(key, hash, std::move(value));
    }

    /// Files a key known to be absent.
    Value &add(const Key &key, size_t hash, Value value) {
        if (2 * (m_entries.size() + 1) > m_slots.size())
            grow();
        m_entries.push_back({key, hash, std::move(value)});
        place(hash, std::uint32_t(m_entries.size()));
        return m_entries.back().value;
    }

    /// Calls f(key, value) for each key, in the order they were added.
    template <typename F> void forEach(F f) const {
        for (const Entry &entry : m_entries)
            f(entry.key, entry.value);
    }

private:
    struct Entry {
        Key key;
        size_t hash;
        Value value;
    };

    void grow() {
        // One run files a few dozen keys: the first size holds them without growing.
        m_slots.assign(m_slots.empty() ? 64 : 2 * m_slots.size(), 0);
        if (m_entries.empty())
            m_entries.reserve(m_slots.size() / 2);
        for (size_t i = 0; i < m_entries.size(); ++i)
            place(m_entries[i].hash, std::uint32_t(i + 1));
    }

    void place(size_t hash, std::uint32_t position) {
        const size_t mask = m_slots.size() - 1;
        size_t at = hash & mask;
        while (m_slots[at] != 0)
            at = (at + 1) & mask;
        m_slots[at] = position;
    }

    // The position + 1 of each key's entry, 0 for a free slot; a power of two long, at most
    // half full.
    std::vector<std::uint32_t> m_slots;
    std::vector<Entry> m_entries;
};

} // namespace lirn::researchindex
