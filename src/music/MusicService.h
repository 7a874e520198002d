#pragma once

#include "core/CancelToken.h"
#include "music/LocalLibraryIndex.h"
#include "music/MusicFavorites.h"
#include "music/MusicItemSummary.h"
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

/// The application's one music service: everything the application knows about Apple Music at
/// a given moment (authorization, what is playing, the player queue, the imported library,
/// caches, the last error and status texts), and every catalog lookup, search and match.
///
/// Observed state: every property has a getter, a setter and a <name>Changed() signal; the
/// setter stores an equal value silently and emits only when the value differs (a NaN never
/// equals). In-place changes of one entry of a map (insertArtwork(), storeQuickSearchResults())
/// always emit. Lives on the main thread; its coroutines resume there.
///
/// Definitions are split by concern: MusicService.cpp (state, start-up, snapshot),
/// MusicService_Observers.cpp (player and subscription), MusicService_Builders.cpp (item
/// builders and id lookups), MusicService_Resolve.cpp, MusicService_QuickSearch.cpp,
/// MusicService_Artists.cpp (portraits, discography, research material, preview audio),
/// MusicService_Tracks.cpp (album tracks, top songs, editions, free-text finder),
/// MusicService_TrackPreviews.cpp, MusicService_Library.cpp (library summaries, web API pages,
/// local index and search, account operations), MusicService_Playback.cpp (start check, items,
/// cards, songs by id), MusicService_Transport.cpp, MusicService_Sequence.cpp (sequences and
/// queue insertion), MusicService_Artwork.cpp.
class MusicService : public QObject {
    Q_OBJECT
public:
    using Artwork = applemusic::Artwork;
    using AuthorizationStatus = applemusic::MusicAuthorizationStatus;
    using ArtworkCache = QHash<QString, applemusic::Artwork>;
    using ResolveCache = QHash<QString, MusicItemSummary>;
    using QuickSearchCache = QHash<QString, QList<MusicItemSummary>>;
    using ImportCounts = QHash<QString, int>;
    /// One listening path entry: "shapeID", "musicKitID", "title", "subtitle", "kind".
    using ListeningPathEntry = QMap<QString, QString>;
    /// (board id, shape id, entries from the current one to the end of the queue).
    using ListeningProgressCallback =
        std::function<void(const QUuid &, const QString &, const QList<ListeningPathEntry> &)>;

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

    /// Timings of the observers (seconds), and the snapshot's throttle.
    static constexpr int stateSettleMs = 40;
    static constexpr int queueSettleMs = 60;
    static constexpr int tickerMs = 500;
    static constexpr double snapshotThrottleSeconds = 2.0;
    /// The defaults key of the saved playback snapshot.
    static QString savedPlaybackSnapshotKey();
    /// The accent of items without artwork colour.
    static QString defaultAccentHex();

    /// Creates the service: reads the initial authorization status (only when the defaults
    /// allow asking), restores the saved playback snapshot, starts the player observers and
    /// saves the snapshot when the application quits. The dependencies must outlive it.
    MusicService(applemusic::AppleMusicClient *client, applemusic::AppleMusicPlayer *player,
                 applemusic::MusicAuthorization *authorization, Defaults *defaults,
                 QObject *parent = nullptr);
    /// Saves the snapshot synchronously (see savePlaybackSnapshotNow()).
    ~MusicService() override;

    applemusic::AppleMusicClient *client() const { return m_client; }
    applemusic::AppleMusicPlayer *player() const { return m_player; }
    bool isAuthorized() const { return m_authorizationStatus == AuthorizationStatus::authorized; }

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
    // Now playing and queue
    /// The player is playing.
    bool isPlaying() const { return m_isPlaying; }
    /// A play request is under way.
    bool isBuffering() const { return m_isBuffering; }
    /// Position within the current queue entry, in seconds.
    double playbackTime() const { return m_playbackTime; }
    /// Duration of the current song or video; 0 when unknown.
    double playbackDuration() const { return m_playbackDuration; }
    /// Title of the current entry, or of the saved item after a restart.
    const std::optional<QString> &currentTitle() const { return m_currentTitle; }
    /// Subtitle (artist) of the current entry.
    const std::optional<QString> &currentSubtitle() const { return m_currentSubtitle; }
    /// Artwork of the current entry; never saved.
    const std::optional<applemusic::Artwork> &currentArtwork() const { return m_currentArtwork; }
    /// Image URL of the current item (http or https only).
    const std::optional<QUrl> &currentArtworkURL() const { return m_currentArtworkURL; }
    /// Catalog id of the current song or video.
    const std::optional<QString> &currentMusicKitID() const { return m_currentMusicKitID; }
    /// Album title of the current song.
    const std::optional<QString> &currentAlbumTitle() const { return m_currentAlbumTitle; }
    /// Label of the collection being played.
    const std::optional<QString> &activeContextLabel() const { return m_activeContextLabel; }
    /// Board whose card started playback.
    const std::optional<QUuid> &sourceBoardID() const { return m_sourceBoardID; }
    /// Name of that board.
    const std::optional<QString> &sourceBoardName() const { return m_sourceBoardName; }
    /// Canvas shape id of the card now playing on that board.
    const std::optional<QString> &sourceShapeID() const { return m_sourceShapeID; }
    /// The rows of the player queue, in queue order.
    const QList<QueueDisplayItem> &queueItems() const { return m_queueItems; }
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
    // Saving
    /// When the playback snapshot was last written (invalid: never).
    const QDateTime &lastPlaybackSaveDate() const { return m_lastPlaybackSaveDate; }

    void setAuthorizationStatus(AuthorizationStatus value);
    void setHasAppleMusicSubscription(bool value);
    void setCanPlayCatalogContent(bool value);
    void setIsPlaying(bool value);
    void setIsBuffering(bool value);
    void setPlaybackTime(double value);
    void setPlaybackDuration(double value);
    void setCurrentTitle(const std::optional<QString> &value);
    void setCurrentSubtitle(const std::optional<QString> &value);
    void setCurrentArtwork(const std::optional<applemusic::Artwork> &value);
    void setCurrentArtworkURL(const std::optional<QUrl> &value);
    void setCurrentMusicKitID(const std::optional<QString> &value);
    void setCurrentAlbumTitle(const std::optional<QString> &value);
    void setActiveContextLabel(const std::optional<QString> &value);
    void setSourceBoardID(const std::optional<QUuid> &value);
    void setSourceBoardName(const std::optional<QString> &value);
    void setSourceShapeID(const std::optional<QString> &value);
    void setQueueItems(const QList<QueueDisplayItem> &value);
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
    void setLastPlaybackSaveDate(const QDateTime &value);

    /// Stores one artwork in artworkCache (always announced).
    void insertArtwork(const QString &id, const applemusic::Artwork &artwork);

    // ---- Plain state (never announced) -------------------------------------------------------
    /// Player queue entry id -> shape id of the board card that queued it.
    QHash<QString, QString> pathShapes;
    /// Queue entry last reported by the listening path recorder.
    std::optional<QString> lastRecordedEntry;
    /// Receives each listening path report; filled by the main window.
    ListeningProgressCallback onListeningProgress;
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
    /// Writes the playback snapshot; unless forced, at most once every 2 s. Nothing is written
    /// while currentTitle is absent.
    void savePlaybackSnapshot(bool force);
    /// A forced save that is also flushed to disk before returning: for the quit path, where
    /// no later event loop turn is left to write it.
    void savePlaybackSnapshotNow();
    /// Reads the saved snapshot back into the now-playing properties.
    void restorePlaybackSnapshot();
    /// (Re)starts the player-state observer, the queue observer and the half-second ticker.
    void startPlayerObservation();
    /// Stores one quick-search answer (lists over 500 items are not stored; a cache of more
    /// than 63 keys is emptied first).
    void storeQuickSearchResults(const QList<MusicItemSummary> &results, const QString &key);

    // ---- Player observation (MusicService_Observers.cpp) -------------------------------------
    /// Reads the player's status and position, then the now-playing fields and queue rows.
    void syncPlaybackState();
    /// Copies the current queue entry into the now-playing fields.
    void updateNowPlaying();
    /// Rebuilds queueItems from the player's queue.
    void refreshQueueItems();
    /// Reports the listening path of a board to onListeningProgress.
    void recordListeningPath();
    /// Follows the subscription (replacing an earlier observation).
    QCoro::Task<void> startSubscriptionObservation();
    /// Puts the saved song back into an empty queue at its saved position, without playing.
    QCoro::Task<void> restoreSavedPlaybackQueue();
    /// The observers currently running (tests).
    bool isObservingPlayer() const;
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

    // ---- Playback (MusicService_Playback.cpp, _Transport.cpp, _Sequence.cpp) -----------------
    // One play request at a time: every play entry cancels the request before it and owns
    // isBuffering, lastError and the now-playing fields until a newer one starts.
    using Song = applemusic::Song;
    /// The reason text of a failed start and the title it is reported under.
    static QString playFailureText(const QString &title, const QString &reason);
    /// Whether a position may be restored: above minimum and at least endMargin seconds before
    /// the end of a known duration.
    static bool isResumablePosition(double position, double minimum, std::optional<double> duration,
                                    double endMargin);
    /// The tail of a failed start: after 0.45 s, withdraws the failure when the player plays
    /// one of requestEntries (any entry when absent), else reports it on lastError. A
    /// cancelled token changes nothing.
    QCoro::Task<void> verifyPlaybackStarted(QString reason, QString title,
                                            std::optional<QStringList> requestEntries = std::nullopt,
                                            CancelToken token = {});
    /// Prepares and starts the queue just set (whose entries are `entries`); a start that fails
    /// goes through verifyPlaybackStarted under `title`, the queue kept as built so the user can
    /// skip past an entry that cannot play. A cancelled token stops it quietly.
    QCoro::Task<void> startQueue(QStringList entries, QString title, CancelToken token);
    /// The songs of an item (one song; the songs among the first limit tracks of an album or
    /// playlist; an artist's first limit top songs). Never fails: any failure gives none.
    QCoro::Task<QList<Song>> playableSongs(QString id, CanvasNodeKind kind, int limit);
    /// One playlist by id: the catalog first, then the library. Fails only with the library's error.
    QCoro::Task<applemusic::AppleMusicResult<std::optional<applemusic::Playlist>>> playlistByID(QString id);
    /// Finds an item, makes it the player's queue and starts it; every failure is reported
    /// through verifyPlaybackStarted. card, when given, receives a search-based match.
    QCoro::Task<void> playByID(QString id, CanvasNodeKind kind, QString title, QString subtitle,
                               std::optional<QString> albumTitle, bool allowFallback, CanvasNode *card,
                               CancelToken token);
    /// Plays an item's search match in its place. True when the request ends there (the match
    /// played, or the request was cancelled or outlived the service); false when no other match.
    QCoro::Task<bool> playCatalogMatch(QString id, CanvasNodeKind kind, QString title, QString subtitle,
                                       std::optional<QString> albumTitle, CanvasNode *card,
                                       CancelToken token);
    /// Plays one board card (not a note). Returns the card with what playing wrote onto it
    /// (a matched id, artwork and accent), for the caller to keep.
    QCoro::Task<CanvasNode> playCard(CanvasNode card);
    /// True when Apple Music may be used for playback; asks for access when it is not yet given.
    QCoro::Task<bool> ensureAuthorized();
    /// Writes a search-based match onto the card and the now-playing fields.
    void showCardAsNowPlaying(const MusicItemSummary &summary, CanvasNode &card);
    /// Plays a page card; the card playing right now is paused instead.
    QCoro::Task<void> playItem(PageCard card);
    /// Plays one song known only by its id, as a queue of its own.
    QCoro::Task<void> playSongByID(QString id);
    /// Cancels the running play request (a newer request, the log-out reset).
    void cancelPlayRequest();
    /// The running play request's token (tests).
    CancelToken activePlayRequest() const { return m_playRequest; }

    /// Pauses, rebuilds the restored song's queue, or plays.
    QCoro::Task<void> togglePlayPause();
    QCoro::Task<void> nextTrack();
    /// Restarts the track when more than 3 s in, else goes to the previous entry.
    QCoro::Task<void> previousTrack();
    /// Moves the player to the time clamped into 0...playbackDuration.
    void seek(double seconds);
    /// The track row is the item now playing (paused counts).
    bool isNowPlaying(const TrackPreviewItem &track, const std::optional<QString> &albumTitle) const;
    /// The page card is the item playing right now.
    bool isCardPlaying(const PageCard &card) const;

    /// Plays page cards as one queue; with resume, a card already loaded continues.
    QCoro::Task<void> playItems(QList<PageCard> items, QString contextLabel, bool resume);
    /// The unsaved cards of a sequence, in order.
    static QList<CanvasNode> transientCards(const QList<PageCard> &items);
    /// Plays board cards as one queue, each entry mapped to its card's shape id.
    QCoro::Task<void> playCards(QList<CanvasNode> cards, QString label, QStringList shapeIDs);
    /// Catalog songs by id, in batches of at most 20; none for fewer than 2 ids.
    QCoro::Task<QHash<QString, Song>> catalogSongsByID(QStringList ids, CancelToken token = {});
    /// Queues a page card's songs to play next or last; an empty queue plays the card.
    QCoro::Task<void> addToQueue(PageCard card, bool playNext);
    /// Inserts songs one at a time after the current entry (keeping their order) or at the tail.
    QCoro::Task<applemusic::AppleMusicResult<void>> insertIntoQueue(QList<Song> songs, bool playNext);

    /// The bytes of an artwork image for the now-playing views (a few kept in memory).
    QCoro::Task<std::optional<QByteArray>> artworkBytes(QUrl url);

signals:
    // Authorization
    void authorizationStatusChanged();
    void hasAppleMusicSubscriptionChanged();
    void canPlayCatalogContentChanged();
    // Now playing and queue
    void isPlayingChanged();
    void isBufferingChanged();
    void playbackTimeChanged();
    void playbackDurationChanged();
    void currentTitleChanged();
    void currentSubtitleChanged();
    void currentArtworkChanged();
    void currentArtworkURLChanged();
    void currentMusicKitIDChanged();
    void currentAlbumTitleChanged();
    void activeContextLabelChanged();
    void sourceBoardIDChanged();
    void sourceBoardNameChanged();
    void sourceShapeIDChanged();
    void queueItemsChanged();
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
    // Saving
    void lastPlaybackSaveDateChanged();

private:
    void onStateNotice();
    void onQueueNotice();
    void onTick();
    std::optional<ListeningPathEntry> listeningPathEntry(const QString &entryID) const;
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
    CancelToken beginPlayRequest();
    QCoro::Task<CanvasNode> runPlayCard(CanvasNode card, CancelToken token);
    QCoro::Task<void> runPlaySongByID(QString id, CancelToken token);
    QCoro::Task<void> runPlayCards(QList<CanvasNode> cards, QStringList shapeIDs, QString label,
                                   CancelToken token);
    /// The songs among the first limit tracks of an album or playlist resource.
    QCoro::Task<QList<Song>> songsOfCollection(applemusic::MusicResource resource, int limit);
    /// The duration restoring a position is measured against: the loaded clip's, else the song's.
    std::optional<double> resumeDuration(std::optional<double> songDuration) const;

    QPointer<applemusic::AppleMusicClient> m_client;
    QPointer<applemusic::AppleMusicPlayer> m_player;
    QPointer<applemusic::MusicAuthorization> m_authorization;
    QPointer<Defaults> m_defaults;
    MusicFavorites *m_favorites = nullptr;

    QTimer *m_stateSettle = nullptr;
    QTimer *m_queueSettle = nullptr;
    QTimer *m_ticker = nullptr;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_queueConnection;
    QMetaObject::Connection m_subscriptionConnection;
    int m_quickSearchSettleMs = 150;
    CancelToken m_importCancel;
    /// Set when a request timed out during the running import, which then stops.
    bool m_importTimedOut = false;
    CancelToken m_cacheCancel;
    CancelToken m_playRequest;
    QHash<QString, QByteArray> m_artworkBytes;

    // Authorization
    applemusic::MusicAuthorizationStatus m_authorizationStatus =
        applemusic::MusicAuthorizationStatus::notDetermined;
    bool m_hasAppleMusicSubscription = false;
    bool m_canPlayCatalogContent = false;
    // Now playing and queue
    bool m_isPlaying = false;
    bool m_isBuffering = false;
    double m_playbackTime = 0.0;
    double m_playbackDuration = 0.0;
    std::optional<QString> m_currentTitle;
    std::optional<QString> m_currentSubtitle;
    std::optional<applemusic::Artwork> m_currentArtwork;
    std::optional<QUrl> m_currentArtworkURL;
    std::optional<QString> m_currentMusicKitID;
    std::optional<QString> m_currentAlbumTitle;
    std::optional<QString> m_activeContextLabel;
    std::optional<QUuid> m_sourceBoardID;
    std::optional<QString> m_sourceBoardName;
    std::optional<QString> m_sourceShapeID;
    QList<QueueDisplayItem> m_queueItems;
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
    // Saving
    QDateTime m_lastPlaybackSaveDate;
};

} // namespace lirn
