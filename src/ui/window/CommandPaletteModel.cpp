/*
 * Keeps the palette's query, results and selection, and computes its rows on demand from the
 * manifest and the quick results. A search starts with beginSearch, may receive preliminary
 * results or a failure, and ends with finishSearch. The selection is a single number over both
 * sections, board rows first, so the number of board rows is the offset of the library rows.
 */
#include "ui/window/CommandPaletteModel.h"

#include <QStringList>

namespace lirn {

namespace {

// The second test recognises an item whose id differs between the preliminary and the final list.
bool sameItem(const MusicItemSummary &a, const MusicItemSummary &b) {
    return a.id == b.id || (a.kind == b.kind && a.title == b.title && a.subtitle == b.subtitle);
}

} // namespace

std::optional<QString> CommandPaletteModel::beginSearch(const QString &query, bool canSearchMusic) {
    m_query = query;
    m_index = 0;
    m_quickResults.clear();
    m_failed = false;
    m_searching = false;
    // The query is stored as typed and trimmed only for use. " a " trims to one character, so no
    // search starts and the searching flag stays off.
    const QString trimmed = query.trimmed();
    if (!canSearchMusic || trimmed.size() < 2)
        return std::nullopt;
    m_searching = true;
    return trimmed;
}

void CommandPaletteModel::finishSearch(const QList<MusicItemSummary> &items) {
    const int nb = boardRowCount();
    // Position within the library rows; negative while a board row is selected, which then stays
    // selected. With 2 board rows and index 5, k is 3. If that item is now first, the index
    // becomes 2.
    const int k = m_index - nb;
    if (k >= 0 && k < m_quickResults.size()) {
        const MusicItemSummary selected = m_quickResults.at(k);
        int found = -1;
        // Entries past the row limit have no row, so a match there couldn't be selected.
        for (int i = 0; i < qMin(int(items.size()), libraryRowLimit); ++i)
            if (sameItem(items.at(i), selected)) {
                found = i;
                break;
            }
        m_index = nb + qMax(found, 0);
    }
    // Replaced only after the lookup above, which needs the old list. The failure flag is left
    // alone, so a failure reported during the search still shows afterwards.
    m_quickResults = items;
    m_searching = false;
}

QList<WebCanvasManifestItem> CommandPaletteModel::boardMatches() const {
    const QString needle = m_query.trimmed().toLower();
    if (needle.isEmpty())
        return m_manifest.mid(0, boardRowLimit);
    QList<WebCanvasManifestItem> matches;
    for (const WebCanvasManifestItem &card : m_manifest)
        if (card.title.toLower().contains(needle) || card.subtitle.toLower().contains(needle))
            matches.append(card);
    // Not cut to the row limit, unlike the blank query's list; callers that number rows apply the
    // limit.
    return matches;
}

int CommandPaletteModel::boardRowCount() const {
    return qMin(int(boardMatches().size()), boardRowLimit);
}

int CommandPaletteModel::libraryRowCount() const {
    return qMin(int(m_quickResults.size()), libraryRowLimit);
}

QList<CommandPaletteModel::Row> CommandPaletteModel::rows() const {
    QList<Row> rows;
    const QList<WebCanvasManifestItem> matches = boardMatches();
    for (int i = 0; i < qMin(int(matches.size()), boardRowLimit); ++i)
        rows.append(Row{Row::Kind::card, matches.at(i), {}});
    for (int i = 0; i < libraryRowCount(); ++i)
        rows.append(Row{Row::Kind::item, {}, m_quickResults.at(i)});
    return rows;
}

std::optional<CommandPaletteModel::Row> CommandPaletteModel::row(int number) const {
    const QList<Row> all = rows();
    if (number < 0 || number >= all.size())
        return std::nullopt;
    return all.at(number);
}

void CommandPaletteModel::moveDown() {
    // The inner maximum covers an empty list: 0 rows would give a last index of -1, and the
    // selection stays at 0 instead.
    m_index = qMin(m_index + 1, qMax(rowCount() - 1, 0));
}

void CommandPaletteModel::moveUp() {
    m_index = qMax(m_index - 1, 0);
}

bool CommandPaletteModel::showsLibrarySection(bool canSearchMusic) const {
    return canSearchMusic && !m_quickResults.isEmpty() && !m_query.trimmed().isEmpty();
}

CommandPaletteModel::Status CommandPaletteModel::status() const {
    // A failure comes before "no matches", since empty results prove nothing when the search
    // failed.
    if (m_failed)
        return Status::searchFailed;
    if (!m_searching && m_query.trimmed().size() >= 2 && boardMatches().isEmpty() && m_quickResults.isEmpty())
        return Status::noMatches;
    return Status::none;
}

QString CommandPaletteModel::detailLine(const MusicItemSummary &item) {
    // An artist without genres and a playlist without a curator carry their kind's word as
    // subtitle: said once, not "Artist · Artist".
    QStringList parts;
    for (const QString &part : {displayLabel(item.kind), item.subtitle})
        if (!part.isEmpty() && part != item.title && !parts.contains(part))
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

bool CommandPaletteModel::isOnBoard(const MusicItemSummary &item) const {
    // Without this, an item with no id would match any card whose id is empty too.
    if (item.id.isEmpty())
        return false;
    for (const WebCanvasManifestItem &card : m_manifest)
        if (card.musicKitID == item.id)
            return true;
    return false;
}

} // namespace lirn
