#pragma once

#include "core/CancelToken.h"
#include "music/LocalLibraryIndex.h"
#include "music/MusicFavorites.h"
#include "music/MusicItemSummary.h"
#include "music/MusicPlayback.h"
#include "music/PageCard.h"
#include "music/QueueDisplayItem.h"
#include "music/TrackPreviewItem.h"
#include "platform/applemusic/Album.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicResult.h"
#include "platform/applemusic/Artist.h"
#include "platform/applemusic/Artwork.h"
#include "platform/applemusic/CatalogRequests.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "platform/applemusic/Playlist.h"
#include "platform/applemusic/Song.h"
#include "store/CanvasNodeKind.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace lirn {

class Defaults;
struct CanvasNode;

/// The application's one music service: the Apple Music account (authorization, subscription,
/// the last error and status texts) and the owner of the parts that share it: playback()
/// (what plays, the queue) and favorites(). It still holds the imported library, the caches
/// and every catalog lookup, search and match.
///
/// Observed state: every property has a getter, a setter and a <name>Changed() signal; the
/// setter stores an equal value silently and emits only when the value differs (a NaN never
/// equals). In-place changes of one entry of a map (insertArtwork(), storeQuickSearchResults())
/// always emit. Lives on the main thread; its coroutines resume there.
///
/// Definitions are split by concern: MusicService.cpp (state, start-up, subscription),
/// MusicService_Builders.cpp (item builders and id lookups), MusicService_Resolve.cpp,
/// MusicService_QuickSearch.cpp, MusicService_Artists.cpp (portraits, discography, research
/// material, preview audio), MusicService_Tracks.cpp (album tracks, top songs, editions,
/// free-text finder), MusicService_TrackPreviews.cpp, MusicService_Library.cpp (library
/// summaries, web API pages, local index and search, account operations),
/// MusicService_Artwork.cpp.
class MusicService : public QObject {
    Q_OBJECT
public:
    using Artwork = applemusic::Artwork;
    using AuthorizationStatus = applemusic::MusicAuthorizationStatus;
    using ArtworkCache = QHash<QString, applemusic::Artwork>;
    using ResolveCache = QHash<QString, MusicItemSummary>;
    using QuickSearchCache = QHash<QString, QList<MusicItemSummary>>;
    using ImportCounts = QHash<QString, int>;
    /// A track list held in memory with the time it was stored.
    struct AlbumTracksEntry {
        QDateTime date;
        QList<TrackPreviewItem> tracks;
    };
    /// A catalog item made into a summary, with the catalog artwork it came with.
    struct Candidate {
        MusicItemSummary summary;
        std::optional<applemusic::Artwork> artwork;
    };
    /// A downloaded preview clip.
    struct PreviewAudio {
        QByteArray data;
        QString mimeType;
        bool operator==(const PreviewAudio &) const = default;
    };
    /// One page read from the web API: its items and the absolute address of the next page.
    struct WebAPIPage {
        QList<MusicItemSummary> items;
        /// How many resources the page held, mapped or not (paging advances by it).
        qsizetype rawCount = 0;
        std::optional<QString> next;
    };

    /// The accent of items without artwork colour.
    static QString defaultAccentHex();

    /// Creates the service: reads the initial authorization status (only when the defaults
    /// allow asking), creates its parts (playback restores its snapshot and starts observing
    /// the player) and saves the snapshot when the application quits. The dependencies must
    /// outlive it.
    MusicService(applemusic::AppleMusicClient *client, applemusic::AppleMusicPlayer *player,
                 applemusic::MusicAuthorization *authorization, Defaults *defaults,
                 QObject *parent = nullptr);
    /// Saves the snapshot synchronously (see MusicPlayback::savePlaybackSnapshotNow()).
    ~MusicService() override;

    applemusic::AppleMusicClient *client() const { return m_client; }
    applemusic::AppleMusicPlayer *player() const { return m_player; }
    bool isAuthorized() const { return m_authorizationStatus == AuthorizationStatus::authorized; }

    /// What plays and what is queued.
    MusicPlayback *playback() const { return m_playback; }
    /// The favourites of the account.
    MusicFavorites *favorites() const { return m_favorites; }

    // ---- Observed state --------------------------------------------------------------------
    // Authorization
    /// The Apple Music authorization as last read or requested.
    AuthorizationStatus authorizationStatus() const { return m_authorizationStatus; }
    /// The account can play catalog content (from the subscription updates).
    bool hasAppleMusicSubscription() const { return m_hasAppleMusicSubscription; }
    /// The same value as hasAppleMusicSubscription.
    bool canPlayCatalogContent() const { return m_canPlayCatalogContent; }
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
    // Caches and search state
    /// Catalog artwork by item id.
    const ArtworkCache &artworkCache() const { return m_artworkCache; }
    /// Results of resolve() by their key.
    const ResolveCache &resolveCache() const { return m_resolveCache; }
    /// Quick-search answers by scope word + "|" + folded query.
    const QuickSearchCache &quickSearchCache() const { return m_quickSearchCache; }
    /// Generation counter of the quick search.
    int quickSearchGeneration() const { return m_quickSearchGeneration; }
    // Messages
    /// The user-facing text of the last failed action.
    const std::optional<QString> &lastError() const { return m_lastError; }
    /// A user-facing progress or confirmation text.
    const std::optional<QString> &statusBanner() const { return m_statusBanner; }

    void setAuthorizationStatus(AuthorizationStatus value);
    void setHasAppleMusicSubscription(bool value);
    void setCanPlayCatalogContent(bool value);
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
    void setArtworkCache(const ArtworkCache &value);
    void setResolveCache(const ResolveCache &value);
    void setQuickSearchCache(const QuickSearchCache &value);
    void setQuickSearchGeneration(int value);
    void setLastError(const std::optional<QString> &value);
    void setStatusBanner(const std::optional<QString> &value);

    /// Stores one artwork in artworkCache (always announced).
    void insertArtwork(const QString &id, const applemusic::Artwork &artwork);

    // ---- Plain state (never announced) -------------------------------------------------------
    /// When the last import finished without failed requests.
    std::optional<QDateTime> lastCompleteImport;
    /// Artist portrait links by artist key (catalog id, else the normalised name).
    QHash<QString, QUrl> portraitURLs;
    /// In-flight portrait requests by the same key.
    QHash<QString, QFuture<std::optional<QUrl>>> portraitRequests;
    /// In-memory track lists by album id (at most 128).
    QHash<QString, AlbumTracksEntry> albumTracks;
    /// In-flight track-list loads by album id.
    QHash<QString, QFuture<QList<TrackPreviewItem>>> albumRequests;

    // ---- Lifecycle, snapshot, favourites -----------------------------------------------------
    /// Stores one quick-search answer (lists over 500 items are not stored; a cache of more
    /// than 63 keys is emptied first).
    void storeQuickSearchResults(const QList<MusicItemSummary> &results, const QString &key);

    /// Follows the subscription (replacing an earlier observation).
    QCoro::Task<void> startSubscriptionObservation();
    bool isObservingSubscription() const;

    // ---- Item builders and lookups (MusicService_Builders.cpp) -------------------------------
    MusicItemSummary summaryForArtist(const applemusic::Artist &artist, bool isLibraryItem) const;
    MusicItemSummary summaryForAlbum(const applemusic::Album &album, bool isLibraryItem) const;
    MusicItemSummary summaryForSong(const applemusic::Song &song, bool isLibraryItem) const;
    MusicItemSummary summaryForPlaylist(const applemusic::Playlist &playlist, bool isLibraryItem) const;
    /// The library album page's builder (buildLibraryAlbumSummary with the library flag set).
    std::optional<MusicItemSummary> summaryForLibraryAlbum(const applemusic::Album &album) const;
    /// A library album as a summary under its catalog id when it has one; absent for an "l."
    /// album without catalog id and without a link.
    std::optional<MusicItemSummary> buildLibraryAlbumSummary(const applemusic::Album &album,
                                                             bool isLibraryItem) const;
    /// A library song as a summary under its catalog id; absent for an "i." song without one.
    std::optional<MusicItemSummary> buildLibrarySongSummary(const applemusic::Song &song) const;
    /// The catalog id a library item's play parameters carry, when non-empty.
    static std::optional<QString>
    catalogIDFromPlayParameters(const std::optional<applemusic::PlayParameters> &parameters);

    /// A song by id: the catalog first, then the library. Fails only with the library's error.
    QCoro::Task<applemusic::AppleMusicResult<std::optional<applemusic::Song>>> findSong(QString id);
    /// The same for albums.
    QCoro::Task<applemusic::AppleMusicResult<std::optional<applemusic::Album>>> findAlbum(QString id);
    /// The catalog album of a song whose artist and title match the wanted ones.
    QCoro::Task<std::optional<MusicItemSummary>> albumForSong(QString songID, QString artistName,
                                                              QString albumTitle);
    /// A catalog album by artist and title; without requireTitleMatch the artist's first album
    /// stands in when no title matches.
    QCoro::Task<std::optional<MusicItemSummary>>
    findCatalogAlbum(QString artistName, std::optional<QString> albumTitle, bool requireTitleMatch);
    /// A catalog artist by name, paired with the caller's index; recentArtists answer first.
    QCoro::Task<std::pair<int, std::optional<MusicItemSummary>>> catalogArtistNamed(QString name, int index);

    // ---- Resolve (MusicService_Resolve.cpp) --------------------------------------------------
    /// The catalog item that a kind, title, subtitle and optional hint most likely mean.
    QCoro::Task<std::optional<MusicItemSummary>> resolve(CanvasNodeKind kind, QString title, QString subtitle,
                                                         std::optional<QString> extra = std::nullopt);
    /// The cache key of a resolve.
    static QString resolveKey(CanvasNodeKind kind, const QString &title, const QString &subtitle,
                              const std::optional<QString> &extra);

    // ---- Quick search (MusicService_QuickSearch.cpp) -----------------------------------------
    /// How a quick search stands to the others. In turn (the default) the newest call of any
    /// caller wins and the earlier ones give up; a call made aside neither gives up for a
    /// newer one nor makes the others give up: only its cancel token ends it.
    enum class QuickSearchTurn { inTurn, aside };
    /// Search-as-you-type over the local library and the catalog; the newest call wins.
    QCoro::Task<QList<MusicItemSummary>>
    quickSearch(QString query, QString scope, std::function<void()> onCatalogFailure = {},
                std::function<void(const QList<MusicItemSummary> &)> onLocalResults = {},
                CancelToken cancel = {}, QuickSearchTurn turn = QuickSearchTurn::inTurn);
    /// The catalog types a scope word searches.
    static QList<applemusic::ResourceKind> catalogSearchTypes(const QString &scope);
    /// The settle pause before the catalog is asked (150 ms; tests may change it).
    void setQuickSearchSettleMs(int ms) { m_quickSearchSettleMs = ms; }

    // ---- Artists (MusicService_Artists.cpp) --------------------------------------------------
    /// A 160 x 160 portrait link for an artist; concurrent callers for one artist share a fetch.
    QCoro::Task<std::optional<QUrl>> artistPortraitURL(QString artistName,
                                                       std::optional<QString> catalogID = {},
                                                       std::optional<QString> songID = {},
                                                       std::optional<QString> albumID = {});
    /// Every catalog album of one artist, newest first; absent when the artist is not certain.
    QCoro::Task<std::optional<QList<MusicItemSummary>>>
    artistAlbums(QString artistName, std::optional<QString> catalogID = {}, CancelToken cancel = {});
    /// A short list of an artist's representative works: albums, else songs.
    QCoro::Task<QList<MusicItemSummary>> artistCatalogMaterial(QString artistName,
                                                               std::optional<QString> catalogID,
                                                               QSet<QString> excludedTitleKeys, int limit);
    /// The preview clip of a song, an album or an artist.
    QCoro::Task<std::optional<PreviewAudio>> previewAudio(std::optional<QString> musicKitID,
                                                          CanvasNodeKind kind);

    // ---- Tracks (MusicService_Tracks.cpp) ----------------------------------------------------
    /// The memory cache's track list of an album when it is younger than one hour.
    std::optional<QList<TrackPreviewItem>> cachedAlbumTracks(const QString &key) const;
    /// The songs of one catalog album, by id or else by title and artist.
    QCoro::Task<QList<MusicItemSummary>> catalogAlbumTracks(QString albumTitle, QString artistName,
                                                            std::optional<QString> catalogID,
                                                            QSet<QString> excludedTitleKeys, int limit);
    /// An artist's top songs, from the artist record or from a song search.
    QCoro::Task<QList<MusicItemSummary>> artistTopSongs(QString artistName, std::optional<QString> catalogID,
                                                        QSet<QString> excludedTitleKeys, int limit);
    /// One item per title key (the plainest edition, at its first place), excluded keys
    /// dropped, cut to limit; stores the artworks of the returned items.
    QList<MusicItemSummary> preferredEditions(const QList<Candidate> &candidates,
                                              const QSet<QString> &excludedTitleKeys, int limit);
    /// The candidate of one album track (songs only, not "i." ids).
    std::optional<Candidate> albumTrackCandidate(const applemusic::MusicResource &track,
                                                 const applemusic::Album &album) const;
    /// Items related to one card: its artist, album, more songs, tracks or material.
    QCoro::Task<QList<MusicItemSummary>> findItemsForText(CanvasNodeKind kind, QString title,
                                                          QString subtitle, QString musicKitID,
                                                          std::optional<QString> albumTitle);
    /// Warms albumTracks from the album track store, without a network request.
    QCoro::Task<void> loadAlbumTracks(QString key, CancelToken cancel = {});

    // ---- Track previews (MusicService_TrackPreviews.cpp) -------------------------------------
    /// The track rows of an item given by id and kind.
    QCoro::Task<QList<TrackPreviewItem>> itemTrackPreviews(QString id, CanvasNodeKind kind);
    /// The track rows of a card; albums go through the memory cache, the disk store and one
    /// shared load per album.
    QCoro::Task<QList<TrackPreviewItem>> trackPreviews(CanvasNode card);
    /// Stores a list in the memory cache (evicting the oldest entry when it holds 128).
    void cacheTrackPreviews(const QList<TrackPreviewItem> &tracks, const QString &key);
    QCoro::Task<QList<TrackPreviewItem>> albumTrackPreviews(QString id);
    QCoro::Task<QList<TrackPreviewItem>> catalogTrackPreviews(CanvasNode card);
    QCoro::Task<QList<TrackPreviewItem>> libraryTrackPreviews(CanvasNode card);
    QCoro::Task<applemusic::AppleMusicResult<QList<TrackPreviewItem>>>
    libraryAlbumTracksViaWebAPI(QString id);

    // ---- Library (MusicService_Library.cpp) --------------------------------------------------
    /// One web API page under "/v1/me/", mapped to summaries.
    QCoro::Task<applemusic::AppleMusicResult<WebAPIPage>> webAPIGet(QString url);
    /// Maps one web API reply; fails with decoding when it is not an object with "data".
    static applemusic::AppleMusicResult<WebAPIPage> mapWebAPIReply(const QByteArray &body,
                                                                   const QUrl &requestUrl);
    /// Rebuilds the local index, its key sets and empties quickSearchCache.
    QCoro::Task<void> rebuildLocalIndex();
    /// The items a library section word names.
    QCoro::Task<QList<MusicItemSummary>> librarySectionItems(QString section);
    /// Asks for Apple Music access (the sign-in when tokens are missing); records
    /// "music.connected"; when authorized, imports the library before returning.
    QCoro::Task<void> requestAuthorization();
    /// Imports the four library kinds with live counts per kind; at most one at a time.
    QCoro::Task<void>
    importLibrary(std::optional<QList<MusicItemSummary>> prefetchedRecentlyAdded = std::nullopt);
    /// At the main window's start: the quiet status, then, when authorized, the subscription
    /// and the launch refresh. A keyring that keeps the sign-in out of reach is shown.
    QCoro::Task<void> refreshAuthorizationStatus();
    /// The text shown (as lastError, and on stderr) when the keyring keeps the Apple Music
    /// sign-in out of reach: restricted (no keyring) or denied (access refused); else absent.
    static std::optional<QString> keychainProblemText(AuthorizationStatus status);
    /// One kind of the import: none when it failed (recorded) or the run was cancelled.
    QCoro::Task<std::optional<QList<MusicItemSummary>>> importLibraryKind(QString kind);
    /// The launch refresh of the library: a full import when the last complete one is not
    /// fresh, else a check of the recently added items.
    QCoro::Task<void> refreshRecentlyAdded();

    // ---- Import (MusicService_Import.cpp) -----------------------------------------------------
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
    /// Cancels a running import and the favourites and recent-activity loads it started (they
    /// stop at their next page); later work gets a fresh token.
    /// The token the running import's loads stop on.
    CancelToken importCancelToken() const { return m_importCancel; }
    void cancelImport() {
        m_importCancel.cancel();
        m_importCancel = CancelToken();
    }

    // ---- Library cache (MusicService_LibraryCache.cpp) ----------------------------------------
    /// The cache file's location (absent without a data folder).
    static std::optional<QString> libraryCacheURL();
    /// Snapshots the lists and queues an atomic write behind the previous one.
    void writeLibraryCache();
    /// Reads the cache off the main thread and applies it, then rebuilds the local index.
    QCoro::Task<void> loadLibraryCache();
    /// The most recent cache write (finished or not); for the reset and for tests.
    QFuture<void> cacheWrite;
    /// Cancels queued cache writes (the log-out reset).
    void cancelCacheWrites();

    // ---- Recent activity (MusicService_RecentActivity.cpp) -----------------------------------
    /// Refreshes recentlyPlayed, recentlyAdded and recentArtists.
    QCoro::Task<void> refreshRecentActivity(std::optional<QList<MusicItemSummary>> prefetchedRecentlyAdded,
                                            bool fromImport);
    /// Catalog artists for the names, in name order, without the names that found none.
    QCoro::Task<QList<MusicItemSummary>> buildRecentArtists(QStringList names);
    /// The artist name a recent item stands for (empty when it names none).
    static QString recentArtistName(const MusicItemSummary &item);

    // ---- Account (MusicService_Account.cpp) --------------------------------------------------
    /// One card of a playlist export.
    struct ExportCard {
        QString musicKitID;
        QString kind;
        QString title;
        QString subtitle;
    };
    /// The description every playlist exported from a board carries.
    static QString exportedPlaylistDescription() { return QStringLiteral("Curated in Lirn"); }
    /// Creates a library playlist of the cards' songs, in card order.
    QCoro::Task<void> exportBoardToPlaylist(QString name, QString description, QList<ExportCard> cards);
    /// Opens the item's page on the Apple Music web site, else a search for it there.
    QCoro::Task<void> openInAppleMusic(QString musicKitID, CanvasNodeKind kind, QString title,
                                       QString subtitle);
    /// The search page address for a title and subtitle.
    static std::optional<QUrl> appleMusicSearchURL(const QString &title, const QString &subtitle);
    /// Hands a link to the desktop; only links that pass the public-link filter are opened.
    /// Tests replace it; by default the desktop's opener.
    std::function<void(const QUrl &)> openLink;
    /// The library albums of one artist, newest first; absent when not authorized or failed.
    QCoro::Task<std::optional<QList<MusicItemSummary>>> libraryAlbumsByArtist(QString artistName,
                                                                              CancelToken cancel = {});
    /// The log-out reset: stops playback and empties the queue, clears the service's state in
    /// place and deletes its disk caches. Returns what could not be removed (empty: all gone).
    QStringList resetLocalData();

    /// The bytes of an artwork image for the now-playing views (a few kept in memory).
    QCoro::Task<std::optional<QByteArray>> artworkBytes(QUrl url);

signals:
    // Authorization
    void authorizationStatusChanged();
    void hasAppleMusicSubscriptionChanged();
    void canPlayCatalogContentChanged();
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
    // Caches and search state
    void artworkCacheChanged();
    void resolveCacheChanged();
    void quickSearchCacheChanged();
    void quickSearchGenerationChanged();
    // Messages
    void lastErrorChanged();
    void statusBannerChanged();

private:
    void applySubscription(const applemusic::MusicSubscription &subscription);
    QList<Candidate> albumCandidates(const QList<applemusic::MusicResource> &items, qsizetype count) const;
    QList<Candidate> songCandidates(const QList<applemusic::MusicResource> &items, qsizetype count) const;
    /// The songs or albums whose artist name contains artistName (case and accents aside), in order.
    static QList<applemusic::MusicResource> creditedTo(const QList<applemusic::MusicResource> &items,
                                                       const QString &artistName);
    /// Shows the keyring problem behind the current status, or takes back one shown before.
    void reportKeychainProblem();
    QCoro::Task<std::optional<QUrl>> fetchArtistPortraitURL(std::optional<QString> catalogID,
                                                            std::optional<QString> songID, QString nameKey,
                                                            std::optional<QString> albumID,
                                                            QString artistName);
    QCoro::Task<std::optional<QUrl>> portraitURLForArtist(applemusic::Artist artist);
    QCoro::Task<std::optional<applemusic::Album>> catalogAlbumByID(QString id);
    QPointer<applemusic::AppleMusicClient> m_client;
    QPointer<applemusic::AppleMusicPlayer> m_player;
    QPointer<applemusic::MusicAuthorization> m_authorization;
    QPointer<Defaults> m_defaults;
    MusicFavorites *m_favorites = nullptr;
    MusicPlayback *m_playback = nullptr;

    QMetaObject::Connection m_subscriptionConnection;
    int m_quickSearchSettleMs = 150;
    CancelToken m_importCancel;
    /// Set when a request timed out during the running import, which then stops.
    bool m_importTimedOut = false;
    CancelToken m_cacheCancel;
    QHash<QString, QByteArray> m_artworkBytes;

    // Authorization
    applemusic::MusicAuthorizationStatus m_authorizationStatus =
        applemusic::MusicAuthorizationStatus::notDetermined;
    bool m_hasAppleMusicSubscription = false;
    bool m_canPlayCatalogContent = false;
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
    // Caches and search state
    ArtworkCache m_artworkCache;
    ResolveCache m_resolveCache;
    QuickSearchCache m_quickSearchCache;
    int m_quickSearchGeneration = 0;
    // Messages
    std::optional<QString> m_lastError;
    std::optional<QString> m_statusBanner;
};

} // namespace lirn
