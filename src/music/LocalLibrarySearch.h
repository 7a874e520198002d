#pragma once

#include "music/LocalLibraryIndex.h"
#include "music/MusicItemSummary.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace lirn {

class CancelToken;

/// Most results the local search returns, and most kept of any one score.
inline constexpr qsizetype kLocalSearchLimit = 40;

/// Finds and ranks entries of the local index. query is already folded and trimmed; its terms
/// are its pieces between spaces, and an entry matches when every term occurs in its title,
/// subtitle or album title. scope "Favorites", "Artists", "Albums", "Songs" or "Playlists"
/// narrows the entries; any other word keeps all. Results are grouped by descending score
/// (each group in index order, at most 40 kept per score) and cut to 40. isCancelled is asked
/// before every 256th entry; once it says yes the search returns an empty list.
QList<MusicItemSummary> searchLocalLibrary(const LocalLibraryIndex &index, const QString &query,
                                           const QString &scope, const QSet<QString> &recentKeys,
                                           const std::function<bool()> &isCancelled = {});
/// The same, cancelled through a token.
QList<MusicItemSummary> searchLocalLibrary(const LocalLibraryIndex &index, const QString &query,
                                           const QString &scope, const QSet<QString> &recentKeys,
                                           const CancelToken &cancel);

/// Orders any list of items by the local relevance score, highest first; equal scores keep
/// their order and no item is dropped. The query is folded and trimmed here.
QList<MusicItemSummary> localMatchScore(const QList<MusicItemSummary> &items, const QString &query,
                                        const QSet<QString> &recentKeys);

/// The relevance score of one item: foldedTitle and foldedSubtitle are its folded texts,
/// query the folded query and terms its pieces between spaces. A base for how the title or
/// subtitle meet the query, plus bonuses for the kind (more for favourites), recent activity,
/// library membership and artwork.
int localItemScore(const MusicItemSummary &item, const QString &foldedTitle, const QString &foldedSubtitle,
                   const QString &query, const QStringList &terms, const QSet<QString> &recentKeys);

/// True when every term occurs in the text, comparing bytes (an empty term list gives true).
bool containsAllTerms(QByteArrayView utf8Text, const QList<QByteArray> &terms);

} // namespace lirn
