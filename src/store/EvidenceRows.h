#pragma once

#include "store/EvidenceDTO.h"

#include <QList>

#include <cstddef>
#include <iterator>

namespace lirn {

/// A list of statements picked out of a shared statement list, in pick order.
///
/// Copies share both the statement list and the picks (two reference counts), so a ranking can
/// hand every group its statements, or a collection every record its artist's, without copying
/// records; the statements it holds stay alive and unchanged for as long as any copy does,
/// whatever the list it came from does later.
class EvidenceRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = EvidenceDTO;
        using difference_type = qsizetype;
        using pointer = const EvidenceDTO *;
        using reference = const EvidenceDTO &;

        const_iterator() = default;
        const_iterator(const EvidenceRows *rows, qsizetype index) : m_rows(rows), m_index(index) {}

        reference operator*() const { return m_rows->at(m_index); }
        pointer operator->() const { return &m_rows->at(m_index); }
        reference operator[](difference_type n) const { return m_rows->at(m_index + n); }
        const_iterator &operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) { return {m_rows, m_index++}; }
        const_iterator &operator--() {
            --m_index;
            return *this;
        }
        const_iterator operator--(int) { return {m_rows, m_index--}; }
        const_iterator &operator+=(difference_type n) {
            m_index += n;
            return *this;
        }
        const_iterator &operator-=(difference_type n) {
            m_index -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) {
            return a.m_index - b.m_index;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) {
            return a.m_index <=> b.m_index;
        }

    private:
        const EvidenceRows *m_rows = nullptr;
        qsizetype m_index = 0;
    };

    EvidenceRows() = default;
    /// Every statement of the list, in its order.
    EvidenceRows(QList<EvidenceDTO> statements);
    /// The statements at the indices in `picks`, in that order.
    EvidenceRows(QList<EvidenceDTO> statements, QList<qsizetype> picks);
    /// The statements at the indices picks[first] … picks[first + count - 1].
    EvidenceRows(QList<EvidenceDTO> statements, QList<qsizetype> picks, qsizetype first, qsizetype count);

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    const EvidenceDTO &at(qsizetype i) const { return m_statements.at(indexAt(i)); }
    /// Where the i-th statement is in the list these rows were picked from.
    qsizetype indexAt(qsizetype i) const {
        Q_ASSERT(i >= 0 && i < m_count);
        return m_picks.isEmpty() ? i : m_picks.at(m_first + i);
    }
    const EvidenceDTO &operator[](qsizetype i) const { return at(i); }
    const EvidenceDTO &first() const { return at(0); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    /// Adds a statement at the end; the lists shared with copies stay as they are.
    void append(const EvidenceDTO &statement);
    void clear();

    /// The shared list when these rows hold each of its statements exactly once (in any order),
    /// so that what depends only on the set of statements can be worked out once per list.
    const QList<EvidenceDTO> *wholeRows() const { return m_whole ? &m_statements : nullptr; }

    /// The statements as a list of their own.
    QList<EvidenceDTO> toList() const;

    /// The same statements in the same order, wherever they are kept.
    friend bool operator==(const EvidenceRows &a, const EvidenceRows &b);

private:
    QList<EvidenceDTO> m_statements;
    QList<qsizetype> m_picks; // empty: the statements in list order
    qsizetype m_first = 0;
    qsizetype m_count = 0;
    bool m_whole = true; // the picks hold every index of m_statements once
};

} // namespace lirn
