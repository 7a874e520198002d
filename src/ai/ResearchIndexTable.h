#pragma once

// The look-up tables one research index build keeps (texts read, entity slots, links judged):
// open addressing over a flat list, sized for the few dozen keys of one run. A general hash
// table's first block holds a hundred and more entries and its clean-up visits every one of
// them, which for thousands of small builds cost more than the look-ups themselves.

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lirn::researchindex {

// A hash of a few dozen bytes in a handful of steps: the keys are short texts of one run, and
// a general text hash spent more than the rest of a look-up on them. Eight bytes a step, each
// mixed by a multiply; the end is mixed again so that the top bits, which the index's filter
// uses, depend on every byte.
inline size_t hashBytes(const void *data, size_t size) {
    const auto *at = static_cast<const unsigned char *>(data);
    std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ size;
    for (; size >= 8; at += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * 0xbf58476d1ce4e5b9ULL;
        hash ^= hash >> 31;
    }
    std::uint64_t rest = 0;
    for (size_t i = 0; i < size; ++i)
        rest |= std::uint64_t(at[i]) << (8 * i);
    hash = (hash ^ rest) * 0x94d049bb133111ebULL;
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ULL;
    return size_t(hash ^ (hash >> 32));
}

inline size_t hashOf(QStringView text) {
    return hashBytes(text.data(), size_t(text.size()) * sizeof(char16_t));
}
inline size_t hashOf(QByteArrayView text) {
    return hashBytes(text.data(), size_t(text.size()));
}
inline size_t hashOf(std::uint32_t number) {
    return hashBytes(&number, sizeof number);
}

template <typename Key, typename Value> class Table {
public:
    /// The hash the table files a key under, which a caller may keep.
    static size_t hashOf(const Key &key) { return researchindex::hashOf(key); }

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
