#pragma once

#include "core/CancelToken.h"
#include "music/LocalLibraryIndex.h"
#include "music/MusicCatalog.h"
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
    using ImportCounts = QHash<QString, int>;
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

    /// What the catalog says, and its caches.
    MusicCatalog *catalog() const { return m_catalog; }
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
    void setLastError(const std::optional<QString> &value);
    void setStatusBanner(const std::optional<QString> &value);

    // ---- Plain state (never announced) -------------------------------------------------------
    /// When the last import finished without failed requests.
    const std::optional<QDateTime> &lastCompleteImport() const { return m_lastCompleteImport; }
    // ---- Lifecycle, snapshot, favourites -----------------------------------------------------
    /// Follows the subscription (replacing an earlier observation).
    QCoro::Task<void> startSubscriptionObservation();
    bool isObservingSubscription() const;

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
    QFuture<void> cacheWrite() const { return m_cacheWrite; }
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
    /// Tests replace it; by default (or given none) the desktop's opener.
    void setLinkOpener(std::function<void(const QUrl &)> opener) { m_openLink = std::move(opener); }
    /// The library albums of one artist, newest first; absent when not authorized or failed.
    QCoro::Task<std::optional<QList<MusicItemSummary>>> libraryAlbumsByArtist(QString artistName,
                                                                              CancelToken cancel = {});
    /// The log-out reset: stops playback and empties the queue, clears the service's state in
    /// place and deletes its disk caches. Returns what could not be removed (empty: all gone).
    QStringList resetLocalData();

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
    // Messages
    void lastErrorChanged();
    void statusBannerChanged();

private:
    void applySubscription(const applemusic::MusicSubscription &subscription);
    /// Shows the keyring problem behind the current status, or takes back one shown before.
    void reportKeychainProblem();
    QPointer<applemusic::AppleMusicClient> m_client;
    QPointer<applemusic::AppleMusicPlayer> m_player;
    QPointer<applemusic::MusicAuthorization> m_authorization;
    QPointer<Defaults> m_defaults;
    MusicFavorites *m_favorites = nullptr;
    MusicCatalog *m_catalog = nullptr;
    MusicPlayback *m_playback = nullptr;

    QMetaObject::Connection m_subscriptionConnection;
    CancelToken m_importCancel;
    /// Set when a request timed out during the running import, which then stops.
    bool m_importTimedOut = false;
    CancelToken m_cacheCancel;
    QFuture<void> m_cacheWrite;
    std::optional<QDateTime> m_lastCompleteImport;
    std::function<void(const QUrl &)> m_openLink;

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
    // Messages
    std::optional<QString> m_lastError;
    std::optional<QString> m_statusBanner;
};

} // namespace lirn
