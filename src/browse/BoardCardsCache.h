#pragma once

#include "store/BoardMusicCard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace lirn {

struct BoardSnapshot;

/// The music cards of each board as last read from its document, so that a rebuild of the
/// browse collection reads again only the boards whose documents changed: a user with a few
/// hundred boards must not pay for all of them whenever one changes. A plain value; a build off
/// the main thread takes a copy and hands the updated one back.
class BoardCardsCache {
public:
    /// The cards of the board's document (none: not a document of music cards), read only when
    /// the cache holds no cards for this exact document of this board.
    const std::optional<QList<BoardMusicCard>> &cards(const BoardSnapshot &board);
    /// Forgets the boards that are not in the list.
    void keepOnly(const QList<BoardSnapshot> &boards);
    /// How many documents this cache has read (the work the builds did for their boards).
    int documentsRead() const { return m_documentsRead; }

private:
    struct Entry {
        QString documentJSON;
        std::optional<QList<BoardMusicCard>> cards;
    };
    QHash<QUuid, Entry> m_entries;
    int m_documentsRead = 0;
};

} // namespace lirn
