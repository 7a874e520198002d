/*
 * Keeps the music cards read from each board's document, so that a document is parsed again only
 * when its text has changed.
 */
#include "browse/BoardCardsCache.h"

#include "browse/BrowseCollection.h"

#include <QSet>

namespace lirn {

namespace {

bool sameText(const QString &a, const QString &b) {
    // The boards hand back the same shared text until a document changes; documents can be long.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

// The reference points into the hash: use or copy it before the next call to cards() or
// keepOnly(), which may move or remove the entry.
const std::optional<QList<BoardMusicCard>> &BoardCardsCache::cards(const BoardSnapshot &board) {
    auto found = m_entries.find(board.id);
    if (found != m_entries.end() && sameText(found->documentJSON, board.documentJSON))
        return found->cards;
    ++m_documentsRead;
    Entry entry{board.documentJSON, boardMusicCards(board.documentJSON)};
    if (found == m_entries.end())
        found = m_entries.insert(board.id, std::move(entry));
    else
        *found = std::move(entry);
    return found->cards;
}

// Drops the entries of boards not in the list; an empty list clears the cache.
void BoardCardsCache::keepOnly(const QList<BoardSnapshot> &boards) {
    QSet<QUuid> kept;
    for (const BoardSnapshot &board : boards)
        kept.insert(board.id);
    m_entries.removeIf([&](const QHash<QUuid, Entry>::iterator &it) { return !kept.contains(it.key()); });
}

} // namespace lirn
