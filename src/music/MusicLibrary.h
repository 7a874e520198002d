#pragma once

#include "core/CancelToken.h"
#include "music/LocalLibraryIndex.h"
#include "music/MusicItemSummary.h"
#include "platform/applemusic/AppleMusicResult.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lirn {

class MusicService;

/// The account's imported library: the import with its live counts and stage, the lists it
/// fills (artists, albums, songs, playlists, recent activity), their cache on disk and the
/// local search index built from them.
///
/// Observed state as in MusicService. Definitions are split by concern, all on this one
/// state: MusicLibrary.cpp (state), MusicLibrary_WebAPI.cpp (web API pages, the local index),
/// MusicLibrary_Import.cpp, MusicLibrary_Cache.cpp, MusicLibrary_Sections.cpp (section items,
/// the launch refresh), MusicLibrary_RecentActivity.cpp.
class MusicLibrary : public QObject {
    Q_OBJECT
public:
    using ImportCounts = QHash<QString, int>;
    /// One page read from the web API: its items and the absolute address of the next page.
    struct WebAPIPage {
        QList<MusicItemSummary> items;
        /// How many resources the page held, mapped or not (paging advances by it).
        qsizetype rawCount = 0;
        std::optional<QString> next;
    };

    /// Part of music: its account (authorization, client, messages), catalog and favourites.
    /// A request that times out during an import ends the import.
    explicit MusicLibrary(MusicService *music);

    // Library
    /// A library import is running.
    bool isLoadingLibrary() const { return m_isLoadingLibrary; }
    /// The library was imported during onboarding.
    bool didLoadDuringSetup() const { return m_didLoadDuringSetup; }
    /// The library requests that failed in the last import.
    const QStringList &failedLibraryRequests() const { return m_failedLibraryRequests; }
    /// Albums shown while the first import is still running.
    const QList<MusicItemSummary> &previewAlbums() const { return m_previewAlbums; }
    /// Raised whenever the library lists are replaced.
    int libraryRevision() const { return m_libraryRevision; }
    /// Library artists.
    const QList<MusicItemSummary> &libraryArtists() const { return m_libraryArtists; }
    /// Item count per imported kind word.
    const ImportCounts &importCounts() const { return m_importCounts; }
    /// The current import stage text.
    const QString &importStage() const { return m_importStage; }
    /// The library status line: the import stage, followed by " · " and the total of the
    /// import counts with " items" once anything has been counted.
    QString libraryStatusText() const;
    /// At least one album list has been applied.
    bool hasImportedAlbums() const { return m_hasImportedAlbums; }
    /// Library albums.
    const QList<MusicItemSummary> &libraryAlbums() const { return m_libraryAlbums; }
    /// Library songs.
    const QList<MusicItemSummary> &librarySongs() const { return m_librarySongs; }
    /// Library playlists.
    const QList<MusicItemSummary> &libraryPlaylists() const { return m_libraryPlaylists; }
    /// Recently played items.
    const QList<MusicItemSummary> &recentlyPlayed() const { return m_recentlyPlayed; }
    /// Recently added items.
    const QList<MusicItemSummary> &recentlyAdded() const { return m_recentlyAdded; }
    /// Artists of recent activity.
    const QList<MusicItemSummary> &recentArtists() const { return m_recentArtists; }
    /// Recent activity has been loaded at least once.
    bool hasLoadedRecentActivity() const { return m_hasLoadedRecentActivity; }
    /// Keys of the items of recent activity.
    const QSet<QString> &recentActivityKeys() const { return m_recentActivityKeys; }
    /// The local search index of the library.
    const LocalLibraryIndex &localLibraryIndex() const { return m_localLibraryIndex; }
    /// Whether an indexed item has this item key (libraryItemKey()); the index holds the keys.
    bool isLocalLibraryKey(const QString &key) const { return m_localLibraryIndex.containsKey(key); }

    void setIsLoadingLibrary(bool value);
    void setDidLoadDuringSetup(bool value);
    void setFailedLibraryRequests(const QStringList &value);
    void setPreviewAlbums(const QList<MusicItemSummary> &value);
    void setLibraryRevision(int value);
    void setLibraryArtists(const QList<MusicItemSummary> &value);
    void setImportCounts(const ImportCounts &value);
    void setImportStage(const QString &value);
    void setHasImportedAlbums(bool value);
    void setLibraryAlbums(const QList<MusicItemSummary> &value);
    void setLibrarySongs(const QList<MusicItemSummary> &value);
    void setLibraryPlaylists(const QList<MusicItemSummary> &value);
    void setRecentlyPlayed(const QList<MusicItemSummary> &value);
    void setRecentlyAdded(const QList<MusicItemSummary> &value);
    void setRecentArtists(const QList<MusicItemSummary> &value);
    void setHasLoadedRecentActivity(bool value);
    void setRecentActivityKeys(const QSet<QString> &value);
    void setLocalLibraryIndex(const LocalLibraryIndex &value);
    /// The log-out reset: every list, count and the index emptied (the caller cancels the
    /// import and the queued cache writes first).
    void reset();

    /// When the last import finished without failed requests.
    const std::optional<QDateTime> &lastCompleteImport() const { return m_lastCompleteImport; }

    // ---- Library (MusicLibrary_WebAPI.cpp) --------------------------------------------------
    /// One web API page under "/v1/me/", mapped to summaries.
    QCoro::Task<applemusic::AppleMusicResult<WebAPIPage>> webAPIGet(QString url);
    /// The whole address of a web API path ("/v1/me/…"); empty without a client.
    QString webAPIAddress(const QString &path) const;
    /// The first page of the recently added items, as the import, the sections and the recent
    /// activity all read it.
    QCoro::Task<applemusic::AppleMusicResult<WebAPIPage>> recentlyAddedPage();
    /// Maps one web API reply; fails with decoding when it is not an object with "data".
    static applemusic::AppleMusicResult<WebAPIPage> mapWebAPIReply(const QByteArray &body,
                                                                   const QUrl &requestUrl);
    /// Rebuilds the local index, its key sets and empties quickSearchCache.
    QCoro::Task<void> rebuildLocalIndex();
    /// The items a library section word names (MusicLibrary_Sections.cpp).
    QCoro::Task<QList<MusicItemSummary>> librarySectionItems(QString section);
    /// Imports the four library kinds with live counts per kind; at most one at a time.
    QCoro::Task<void>
    importLibrary(std::optional<QList<MusicItemSummary>> prefetchedRecentlyAdded = std::nullopt);
    /// One kind of the import: none when it failed (recorded) or the run was cancelled.
    QCoro::Task<std::optional<QList<MusicItemSummary>>> importLibraryKind(QString kind);
    /// The launch refresh of the library: a full import when the last complete one is not
    /// fresh, else a check of the recently added items.
    QCoro::Task<void> refreshRecentlyAdded();

    // ---- Import (MusicLibrary_Import.cpp) -----------------------------------------------------
    /// Every item of one library kind ("artists", "albums", "songs", "playlists"), read page by
    /// page along the service's "next" links until there is none (or a page is empty), keeping
    /// the first item of each id and reporting the running count into importCounts. A link met
    /// twice, a page of items already read or a listing past the page cap fails the read.
    QCoro::Task<applemusic::AppleMusicResult<QList<MusicItemSummary>>> pagedLibraryItems(QString kind,
                                                                                         bool withCatalog);
    /// The same kind with catalog counterparts included; none when the read failed.
    QCoro::Task<std::optional<QList<MusicItemSummary>>> importKindViaWebAPI(QString kind);
    /// Adds covers to previewAlbums while the first import runs (at most 512).
    void appendPreviewAlbums(const QList<MusicItemSummary> &albums);
    /// Items per library page asked for (100; the service's maximum).
    static constexpr int libraryPageSize = 100;
    /// The token the running import's loads stop on.
    CancelToken importCancelToken() const { return m_importCancel; }
    /// Cancels a running import and the favourites, recent-activity, cache and index work begun
    /// before (they stop at their next pause and apply nothing) and ends the loading state at
    /// once; later work gets a fresh token.
    void cancelImport();
    /// Raised by every cancelImport(): work that read it before keeps nothing of what it brings.
    quint64 importGeneration() const { return m_generation; }
    /// Whether cancelImport() ran since importGeneration() gave this value.
    bool cancelledSince(quint64 generation) const { return generation != m_generation; }

    // ---- Library cache (MusicLibrary_Cache.cpp) ----------------------------------------
    /// The cache file's location (absent without a data folder).
    static std::optional<QString> libraryCacheURL();
    /// Snapshots the lists and queues an atomic write behind the previous one.
    void writeLibraryCache();
    /// Reads the cache off the main thread and applies it, then rebuilds the local index.
    QCoro::Task<void> loadLibraryCache();
    /// The most recent cache write (finished or not); for the reset and for tests.
    QFuture<void> cacheWrite() const { return m_cacheWrite; }
    /// Cancels queued cache writes (the log-out reset).
    void cancelCacheWrites();

    // ---- Recent activity (MusicLibrary_RecentActivity.cpp) -----------------------------------
    /// Refreshes recentlyPlayed, recentlyAdded and recentArtists.
    QCoro::Task<void> refreshRecentActivity(std::optional<QList<MusicItemSummary>> prefetchedRecentlyAdded,
                                            bool fromImport);
    /// Catalog artists for the names, in name order, without the names that found none.
    QCoro::Task<QList<MusicItemSummary>> buildRecentArtists(QStringList names);
    /// The artist name a recent item stands for (empty when it names none).
    static QString recentArtistName(const MusicItemSummary &item);

signals:
    // Library
    void isLoadingLibraryChanged();
    void didLoadDuringSetupChanged();
    void failedLibraryRequestsChanged();
    void previewAlbumsChanged();
    void libraryRevisionChanged();
    void libraryArtistsChanged();
    void importCountsChanged();
    void importStageChanged();
    void hasImportedAlbumsChanged();
    void libraryAlbumsChanged();
    void librarySongsChanged();
    void libraryPlaylistsChanged();
    void recentlyPlayedChanged();
    void recentlyAddedChanged();
    void recentArtistsChanged();
    void hasLoadedRecentActivityChanged();
    void recentActivityKeysChanged();
    void localLibraryIndexChanged();

private:
    /// After a pause of the import run holding `run`: true when it must end. A run replaced by
    /// cancelImport() ends touching nothing; one stopped by a time-out ends its loading here.
    bool importStopped(const CancelToken &run);
    MusicService *m_music;
    CancelToken m_importCancel;
    quint64 m_generation = 0;
    /// Set when a request timed out during the running import, which then stops.
    bool m_importTimedOut = false;
    /// The client's request count when the running import began: the requests up to it are not
    /// the import's.
    quint64 m_requestsBeforeImport = 0;
    CancelToken m_cacheCancel;
    QFuture<void> m_cacheWrite;
    std::optional<QDateTime> m_lastCompleteImport;
    // Library
    bool m_isLoadingLibrary = false;
    bool m_didLoadDuringSetup = false;
    QStringList m_failedLibraryRequests;
    QList<MusicItemSummary> m_previewAlbums;
    int m_libraryRevision = 0;
    QList<MusicItemSummary> m_libraryArtists;
    ImportCounts m_importCounts;
    QString m_importStage;
    bool m_hasImportedAlbums = false;
    QList<MusicItemSummary> m_libraryAlbums;
    QList<MusicItemSummary> m_librarySongs;
    QList<MusicItemSummary> m_libraryPlaylists;
    QList<MusicItemSummary> m_recentlyPlayed;
    QList<MusicItemSummary> m_recentlyAdded;
    QList<MusicItemSummary> m_recentArtists;
    bool m_hasLoadedRecentActivity = false;
    QSet<QString> m_recentActivityKeys;
    LocalLibraryIndex m_localLibraryIndex;
};

} // namespace lirn
