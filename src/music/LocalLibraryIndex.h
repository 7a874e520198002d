#pragma once

#include "music/IndexedLibraryItem.h"
#include "music/MusicItemSummary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

namespace lirn {

struct LocalLibrarySearchData;

/// The lists the local index is built from, copied on the main thread so that later changes
/// do not reach a build in progress.
struct LocalLibraryInputs {
    QList<MusicItemSummary> favoriteSongs;
    QList<MusicItemSummary> recentlyPlayed;
    QList<MusicItemSummary> recentArtists;
    QList<MusicItemSummary> recentlyAdded;
    QList<MusicItemSummary> libraryArtists;
    QList<MusicItemSummary> libraryAlbums;
    QList<MusicItemSummary> librarySongs;
    QList<MusicItemSummary> libraryPlaylists;
    QSet<QString> favoriteIDs;
    /// Lowercased title -> the lowercased subtitles of the favourite songs with that title.
    QHash<QString, QSet<QString>> favoriteSubtitlesByTitle;
};

/// The local library index: its entries in build order, plus search data prepared from them
/// once (the folded texts as UTF-8 in one block, and a bit-sliced signature of the bytes, byte
/// pairs and triples of each text, which lets a search skip most entries without reading
/// them), and the item keys of its entries. Immutable; copies share it. A built index refers
/// to the summaries of the lists it was built from and makes its entries only when asked.
class LocalLibraryIndex {
public:
    /// An empty index.
    LocalLibraryIndex();
    /// Prepares the search data for these entries.
    explicit LocalLibraryIndex(QList<IndexedLibraryItem> items);

    /// The entries (made on the first call for a built index).
    const QList<IndexedLibraryItem> &items() const;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    /// Whether an entry has this item key (IndexedLibraryItem::key).
    bool containsKey(const QString &key) const;

    /// The prepared search data (used by the local library search).
    const LocalLibrarySearchData &searchData() const { return *m_data; }

private:
    friend LocalLibraryIndex buildLocalLibraryIndex(const LocalLibraryInputs &inputs);
    explicit LocalLibraryIndex(std::shared_ptr<const LocalLibrarySearchData> data);

    std::shared_ptr<const LocalLibrarySearchData> m_data;
};

/// Builds the local index: favourite songs (as favourites), then the recently played, recent
/// artists, recently added, library artists, albums, songs and playlists, each item in order;
/// the first item of each item key wins. Every entry is marked as a library item, and as a
/// favourite when its list is the favourites, its id is a favourite id or its lowercased title
/// and subtitle match a favourite song's. Pure and thread-safe: meant to run off the main thread.
LocalLibraryIndex buildLocalLibraryIndex(const LocalLibraryInputs &inputs);

} // namespace lirn
