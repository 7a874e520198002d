/*
 * Compares each new list of boards with the entries held and turns the difference into row
 * removals, insertions and change signals, or into a reset when the order differs. Row 0 is the
 * fixed tile, so entry i is shown at row i + 1. Collage addresses take a second path: artURLs
 * marks an entry as requested and calls extract, and the worker's result comes back through a
 * watcher to the entry found again by board id. Once an entry is requested, setBoards restarts its
 * extraction when the document text differs.
 */
#include "ui/home/BoardsHomeModel.h"

#include "ui/home/BoardCollage.h"

#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace lirn {

BoardsHomeModel::BoardsHomeModel(QObject *parent) : QAbstractListModel(parent) {}

BoardsHomeModel::~BoardsHomeModel() = default;

int BoardsHomeModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size()) + 1;
}

QVariant BoardsHomeModel::data(const QModelIndex &index, int role) const {
    // A row equal to the entry count is valid because of the extra first tile: with 3 boards, rows
    // 0 to 3 exist and row 3 reads entry 2.
    if (!index.isValid() || index.row() < 0 || index.row() > m_entries.size())
        return {};
    if (index.row() == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("New Board");
        case isNewBoardRole:
            return true;
        default:
            return {};
        }
    }
    const Entry &entry = m_entries.at(index.row() - 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.board.name;
    case boardIDRole:
        return entry.board.id;
    case isNewBoardRole:
        return false;
    case cardCountTextRole:
        return cardCountText(entry.board.cachedItemCount);
    // Reading the role gives what has arrived so far; unlike artURLs(row), it starts no
    // extraction.
    case artURLsRole:
        return entry.artURLs;
    default:
        return {};
    }
}

// A missing document and an empty one count as different. Comparing the data pointers first avoids
// walking through a long text that both sides share.
bool BoardsHomeModel::sameText(const std::optional<QString> &a, const std::optional<QString> &b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    // The window hands the same shared text back on every update; documents can be long.
    return (a->constData() == b->constData() && a->size() == b->size()) || *a == *b;
}

void BoardsHomeModel::setBoards(const QList<CanvasBoard> &boards) {
    QList<CanvasBoard> shown(boards.crbegin(), boards.crend());
    QSet<QUuid> wanted;
    for (const CanvasBoard &board : shown)
        wanted.insert(board.id);

    // Boards that went, from the bottom up.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        if (wanted.contains(m_entries.at(i).board.id))
            continue;
        // Going backwards, a removal shifts just the entries already visited. The + 1 turns the
        // entry index into its row.
        beginRemoveRows(QModelIndex(), i + 1, i + 1);
        m_entries.removeAt(i);
        endRemoveRows();
    }
    // The survivors keep their order (the window sorts by creation); a change of order is
    // taken as a whole new list, the collages kept by id.
    QSet<QUuid> present;
    for (const Entry &entry : std::as_const(m_entries))
        present.insert(entry.board.id);
    // The new list, cut down to the boards already held, must match the entries one for one.
    // Entries C, A against a new list D, C, B, A give C, A, so the order holds and insertions are
    // enough.
    QList<QUuid> kept;
    for (const CanvasBoard &board : shown)
        if (present.contains(board.id))
            kept.append(board.id);
    bool sameOrder = kept.size() == m_entries.size();
    for (int i = 0; sameOrder && i < kept.size(); ++i)
        sameOrder = m_entries.at(i).board.id == kept.at(i);
    if (!sameOrder) {
        QHash<QUuid, Entry> previous;
        for (const Entry &entry : std::as_const(m_entries))
            previous.insert(entry.board.id, entry);
        beginResetModel();
        m_entries.clear();
        // A known board comes back with its old contents, so the loop below can still see what
        // changed. Its requested flag and extraction token come along, so a result still on its
        // way is accepted.
        for (const CanvasBoard &board : shown)
            m_entries.append(previous.value(board.id, Entry{board, {}, false, 0}));
        endResetModel();
    }

    for (int i = 0; i < shown.size(); ++i) {
        const CanvasBoard &board = shown.at(i);
        // A mismatch is taken as a new board and inserted here: entries C, A against D, C, B, A
        // become D, C, A at i = 0 and D, C, B, A at i = 2.
        if (i >= m_entries.size() || m_entries.at(i).board.id != board.id) {
            beginInsertRows(QModelIndex(), i + 1, i + 1);
            m_entries.insert(i, Entry{board, {}, false, 0});
            endInsertRows();
            continue;
        }
        Entry &entry = m_entries[i];
        // The comparison has to come before entry.board is overwritten below.
        const bool documentChanged = !sameText(entry.board.tldrawSnapshotJSON, board.tldrawSnapshotJSON);
        const bool changed = documentChanged || entry.board.name != board.name ||
                             entry.board.cachedItemCount != board.cachedItemCount;
        entry.board = board;
        // An entry not yet asked for is left alone; its first artURLs call reads the document
        // current at that time.
        if (documentChanged && entry.requested)
            extract(entry);
        if (changed)
            emit dataChanged(index(i + 1), index(i + 1));
    }
}

std::optional<CanvasBoard> BoardsHomeModel::boardAt(int row) const {
    if (row < 1 || row > m_entries.size())
        return std::nullopt;
    return m_entries.at(row - 1).board;
}

int BoardsHomeModel::rowOf(const QUuid &boardID) const {
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).board.id == boardID)
            return i + 1;
    return -1;
}

QStringList BoardsHomeModel::artURLs(int row) {
    if (row < 1 || row > m_entries.size())
        return {};
    Entry &entry = m_entries[row - 1];
    if (!entry.requested) {
        entry.requested = true;
        extract(entry);
    }
    return entry.artURLs;
}

void BoardsHomeModel::extract(Entry &entry) {
    // The document as it is now is read on a worker; a newer document's extraction supersedes
    // it, and the older result is dropped when it arrives. The shown addresses stay until then.
    const quint64 token = ++m_nextExtraction;
    entry.extraction = token;
    const QUuid boardID = entry.board.id;
    const std::optional<QString> document = entry.board.tldrawSnapshotJSON;
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, boardID, token] {
        watcher->deleteLater();
        // Rows can move while the worker runs, so the entry is looked up by id instead of by a
        // kept row or reference.
        const int row = rowOf(boardID);
        if (row < 0)
            return;
        Entry &current = m_entries[row - 1];
        // A board removed and added again has a fresh entry with token 0, which matches no
        // extraction, since the tokens start at 1.
        if (current.extraction != token)
            return;
        const QStringList urls = watcher->result();
        if (urls == current.artURLs)
            return;
        current.artURLs = urls;
        emit dataChanged(index(row), index(row), {artURLsRole});
        emit artURLsChanged(row);
    });
    // The future is set after the connection, so that a quick finish is not missed. The worker
    // holds its own copy of the text and touches no model state.
    watcher->setFuture(QtConcurrent::run([document] { return BoardCollage::extractArtURLs(document); }));
}

QString BoardsHomeModel::cardCountText(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" card") : QStringLiteral(" cards"));
}

} // namespace lirn
