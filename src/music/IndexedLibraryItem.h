#pragma once

#include "music/MusicItemSummary.h"

#include <QString>

namespace lirn {

/// One entry of the local library index, with its text folded once for searching.
struct IndexedLibraryItem {
    /// Marked as a library item, and as a favourite when it is one.
    MusicItemSummary summary;
    /// libraryItemKey() of the summary.
    QString key;
    /// Title folded for case and diacritics.
    QString normTitle;
    /// Subtitle folded the same way.
    QString normSubtitle;
    /// normTitle + " " + normSubtitle + " " + the folded album title (empty when absent).
    QString normCombined;

    bool operator==(const IndexedLibraryItem &other) const = default;

    /// Folds the summary's texts and builds the key; the summary is taken as it is.
    static IndexedLibraryItem make(const MusicItemSummary &summary);
};

} // namespace lirn
