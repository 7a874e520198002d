#pragma once

#include "store/CanvasNodeKind.h"

#include <QList>
#include <QSet>
#include <QString>

namespace lirn {

struct MusicItemSummary;

/// "song", "album", "playlist", "artist" or "note".
QString libraryKindWord(CanvasNodeKind kind);

/// The item key that removes duplicates across the library lists: kind word + "|" + title
/// lowercased + "|" + subtitle lowercased (plain lowercasing, diacritics kept).
QString libraryItemKey(const MusicItemSummary &item);

/// The key under which a library match and a catalog result are one item: an artist by its name
/// alone (its subtitle is a genre, or the kind word where the library knows none, so the two
/// sources fill it differently), every other kind by libraryItemKey (its subtitle names the
/// artist or the curator, which is part of what the item is).
QString searchIdentityKey(const MusicItemSummary &item);

/// Kind word + "|" + title lowercased: marks an item the user played or added recently.
QString recentItemKey(const MusicItemSummary &item);
/// "artist|" + subtitle lowercased: the artist of a recent song or album counts as recent too.
QString recentArtistKey(const MusicItemSummary &item);

/// The recent keys of every item of both lists (in that order): its recentItemKey and, when
/// its subtitle is not empty, its recentArtistKey.
QSet<QString> buildRecentActivityKeys(const QList<MusicItemSummary> &recentlyPlayed,
                                      const QList<MusicItemSummary> &recentlyAdded);

/// Folds text for library search: case and diacritics removed, as the name keys fold them.
/// Pure-ASCII text takes a fast path with the same result.
QString foldForLibrarySearch(const QString &text);
/// Appends foldForLibrarySearch(text) to out.
void appendFoldedForLibrarySearch(QString &out, const QString &text);

} // namespace lirn
