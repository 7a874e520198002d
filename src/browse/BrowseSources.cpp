/*
 * Keeps evidence rows together with a separate list of indexes that gives their order, so a record
 * can have its own order over shared rows. It also tracks whether that order covers the rows
 * completely.
 */
#include "browse/BrowseSources.h"

#include <numeric>
#include <vector>

namespace lirn {

BrowseSources::BrowseSources(const QList<EvidenceDTO> &rows) : m_rows(rows) {
    m_order.resize(rows.size());
    std::iota(m_order.begin(), m_order.end(), qsizetype(0));
}

BrowseSources::BrowseSources(const QList<EvidenceDTO> &rows, QList<qsizetype> order)
    : m_rows(rows), m_order(std::move(order)) {
    // Equal lengths, indexes in range and no repeats together mean each row occurs once: for three
    // rows {2, 0, 1} is whole, {0, 0, 1} is not.
    m_whole = m_order.size() == m_rows.size();
    std::vector<bool> met(size_t(m_rows.size()));
    for (qsizetype i = 0; m_whole && i < m_order.size(); ++i) {
        const qsizetype at = m_order.at(i);
        m_whole = at >= 0 && at < m_rows.size() && !met[size_t(at)];
        if (m_whole)
            met[size_t(at)] = true;
    }
}

void BrowseSources::append(const EvidenceDTO &row) {
    // Must come before the row is added, while the size is still the new row's index.
    m_order.append(m_rows.size());
    m_rows.append(row);
}

void BrowseSources::clear() {
    m_rows.clear();
    m_order.clear();
    m_whole = true;
}

QList<EvidenceDTO> BrowseSources::toList() const {
    QList<EvidenceDTO> list;
    list.reserve(size());
    for (const EvidenceDTO &row : *this)
        list.append(row);
    return list;
}

bool BrowseSources::operator==(const BrowseSources &other) const {
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (!(at(i) == other.at(i)))
            return false;
    return true;
}

} // namespace lirn
