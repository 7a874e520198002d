/*
 * Prepares a library summary for searching by storing its key and folded texts beside it, so that
 * a search need not fold them again.
 */
#include "music/IndexedLibraryItem.h"

#include "music/LibraryKeys.h"

namespace lirn {

IndexedLibraryItem IndexedLibraryItem::make(const MusicItemSummary &summary) {
    IndexedLibraryItem item;
    item.summary = summary;
    item.key = libraryItemKey(summary);
    item.normTitle = foldForLibrarySearch(summary.title);
    item.normSubtitle = foldForLibrarySearch(summary.subtitle);
    const QString album = summary.albumTitle ? foldForLibrarySearch(*summary.albumTitle) : QString();
    // The 2 covers both separating spaces, which are added even when the album is absent: lengths
    // 5, 7 and 0 make 14.
    item.normCombined.reserve(item.normTitle.size() + item.normSubtitle.size() + album.size() + 2);
    item.normCombined += item.normTitle;
    item.normCombined += QLatin1Char(' ');
    item.normCombined += item.normSubtitle;
    item.normCombined += QLatin1Char(' ');
    item.normCombined += album;
    return item;
}

} // namespace lirn
