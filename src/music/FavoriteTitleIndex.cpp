/*
 * Builds the title lookup in one pass; titles that differ only in case share a group.
 */
#include "music/FavoriteTitleIndex.h"

namespace lirn {

QHash<QString, QList<MusicItemSummary>> buildFavoriteTitleIndex(const QList<MusicItemSummary> &items) {
    QHash<QString, QList<MusicItemSummary>> index;
    for (const MusicItemSummary &item : items)
        index[item.title.toLower()] << item;
    return index;
}

} // namespace lirn
