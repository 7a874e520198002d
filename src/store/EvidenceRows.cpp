/*
 * Keeps a view of a statement list as indices into it, so that many views can share one list. The
 * constructors settle the window of picks and whether it covers the whole list; append then
 * extends the view, and toList and equality read through it.
 */
#include "store/EvidenceRows.h"

#include <algorithm>
#include <vector>

namespace lirn {

EvidenceRows::EvidenceRows(QList<EvidenceDTO> statements)
    : m_statements(std::move(statements)), m_count(m_statements.size()) {}

// picks is copied, not moved, because picks.size() is read in the same call and the arguments have
// no fixed order of evaluation.
EvidenceRows::EvidenceRows(QList<EvidenceDTO> statements, QList<qsizetype> picks)
    : EvidenceRows(std::move(statements), picks, 0, picks.size()) {}

EvidenceRows::EvidenceRows(QList<EvidenceDTO> statements, QList<qsizetype> picks, qsizetype first,
                           qsizetype count)
    : m_statements(std::move(statements)), m_picks(std::move(picks)), m_first(first), m_count(count) {
    Q_ASSERT(first >= 0 && count >= 0 && first + count <= m_picks.size());
    // An empty pick list stands for "all in order", so no picks must mean no statements.
    if (m_picks.isEmpty()) {
        m_statements.clear();
        m_count = 0;
        return;
    }
    // Only equal lengths can cover the list once: for three statements, picks 2, 0, 1 pass, while
    // 2, 0, 2 fail at the repeat.
    m_whole = m_count == m_statements.size();
    std::vector<bool> met(size_t(m_whole ? m_count : 0));
    for (qsizetype i = 0; m_whole && i < m_count; ++i) {
        const qsizetype at = m_picks.at(m_first + i);
        m_whole = at >= 0 && at < m_statements.size() && !met[size_t(at)];
        if (m_whole)
            met[size_t(at)] = true;
    }
}

void EvidenceRows::append(const EvidenceDTO &statement) {
    if (!m_picks.isEmpty()) {
        // Picks outside the window are cut away first, or the new index would land after them
        // instead of right behind the last row.
        if (m_first != 0 || m_count != m_picks.size())
            m_picks = m_picks.mid(m_first, m_count);
        m_first = 0;
        // The size before the append is the new statement's index, so this must come first. It is
        // picked exactly once, so m_whole stays correct.
        m_picks.append(m_statements.size());
    }
    m_statements.append(statement);
    ++m_count;
}

void EvidenceRows::clear() {
    *this = EvidenceRows();
}

QList<EvidenceDTO> EvidenceRows::toList() const {
    if (m_picks.isEmpty())
        return m_statements;
    QList<EvidenceDTO> list;
    list.reserve(m_count);
    for (const EvidenceDTO &statement : *this)
        list.append(statement);
    return list;
}

bool operator==(const EvidenceRows &a, const EvidenceRows &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace lirn
