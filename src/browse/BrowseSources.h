#pragma once

#include "store/EvidenceDTO.h"

#include <QList>

#include <iterator>

namespace lirn {

/// The evidence of one record in the record's own order. The rows are shared with the
/// collection's list for the artist (implicitly shared, not copied); only the order is the
/// record's, so ten thousand records over fifty thousand rows stay small.
class BrowseSources {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = EvidenceDTO;
        using difference_type = qsizetype;
        using pointer = const EvidenceDTO *;
        using reference = const EvidenceDTO &;

        const_iterator() = default;
        const_iterator(const BrowseSources *sources, qsizetype index) : m_sources(sources), m_index(index) {}
        reference operator*() const { return m_sources->at(m_index); }
        pointer operator->() const { return &m_sources->at(m_index); }
        const_iterator &operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++m_index;
            return old;
        }
        const_iterator &operator--() {
            --m_index;
            return *this;
        }
        const_iterator &operator+=(qsizetype n) {
            m_index += n;
            return *this;
        }
        const_iterator operator+(qsizetype n) const { return const_iterator(m_sources, m_index + n); }
        difference_type operator-(const const_iterator &other) const { return m_index - other.m_index; }
        reference operator[](qsizetype n) const { return m_sources->at(m_index + n); }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }
        auto operator<=>(const const_iterator &other) const { return m_index <=> other.m_index; }

    private:
        const BrowseSources *m_sources = nullptr;
        qsizetype m_index = 0;
    };

    BrowseSources() = default;
    /// The rows in their own order.
    BrowseSources(const QList<EvidenceDTO> &rows);
    /// The rows in the given order (indexes into `rows`).
    BrowseSources(const QList<EvidenceDTO> &rows, QList<qsizetype> order);

    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    const EvidenceDTO &at(qsizetype index) const { return m_rows.at(m_order.at(index)); }
    const EvidenceDTO &operator[](qsizetype index) const { return at(index); }
    const EvidenceDTO &first() const { return at(0); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    /// The shared rows when this value holds each of them exactly once (in any order), so that
    /// what depends only on the set of rows can be worked out once per shared list.
    const QList<EvidenceDTO> *wholeRows() const { return m_whole ? &m_rows : nullptr; }

    void append(const EvidenceDTO &row);
    void clear();
    /// A plain copy of the rows in order.
    QList<EvidenceDTO> toList() const;

    bool operator==(const BrowseSources &other) const;

private:
    QList<EvidenceDTO> m_rows;
    QList<qsizetype> m_order;
    /// `m_order` holds every index of `m_rows` once.
    bool m_whole = true;
};

} // namespace lirn
