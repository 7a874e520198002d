#pragma once

#include "core/CancelToken.h"
#include "music/MusicItemSummary.h"
#include "music/TrackPreviewItem.h"
#include "platform/applemusic/Album.h"
#include "platform/applemusic/AppleMusicResult.h"
#include "platform/applemusic/Artist.h"
#include "platform/applemusic/Artwork.h"
#include "platform/applemusic/CatalogRequests.h"
#include "platform/applemusic/Playlist.h"
#include "platform/applemusic/Song.h"
#include "store/CanvasNodeKind.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace lirn {

class MusicService;
struct CanvasNode;

/// What the catalog says: item builders and lookups by id, resolve, the quick search, artists
/// (portraits, discographies, material, preview audio), tracks and track rows, and the caches
/// of all of them (artwork, resolve answers, quick-search answers, portraits, track lists).
///
/// Observed state as in MusicService; in-place changes of one entry of a map (insertArtwork(),
/// storeQuickSearchResults()) always emit. Definitions are split by concern, all on these
/// caches: MusicCatalog.cpp (state), MusicCatalog_Builders.cpp (item builders and id lookups),
/// MusicCatalog_Resolve.cpp, MusicCatalog_QuickSearch.cpp, MusicCatalog_Artists.cpp,
/// MusicCatalog_Tracks.cpp (album tracks, top songs, editions, free-text finder),
/// MusicCatalog_TrackPreviews.cpp, MusicCatalog_Artwork.cpp.
class MusicCatalog : public QObject {
    Q_OBJECT
public:
    using ArtworkCache = QHash<QString, applemusic::Artwork>;
    using ResolveCache = QHash<QString, MusicItemSummary>;
    using QuickSearchCache = QHash<QString, QList<MusicItemSummary>>;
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

    /// Part of music: its account (authorization, client, messages), its library and favourites.
    explicit MusicCatalog(MusicService *music);

    // Caches and search state
    /// Catalog artwork by item id.
    const ArtworkCache &artworkCache() const { return m_artworkCache; }
    /// Results of resolve() by their key.
    const ResolveCache &resolveCache() const { return m_resolveCache; }
    /// Quick-search answers by scope word + "|" + folded query.
    const QuickSearchCache &quickSearchCache() const { return m_quickSearchCache; }
    /// Generation counter of the quick search.
    int quickSearchGeneration() const { return m_quickSearchGeneration; }
    /// Artist portrait links by artist key (catalog id, else the normalised name).
    const QHash<QString, QUrl> &portraitURLs() const { return m_portraitURLs; }
    /// In-memory track lists by album id (at most 128).
    const QHash<QString, AlbumTracksEntry> &albumTracks() const { return m_albumTracks; }
    /// In-flight track-list loads by album id.
    const QHash<QString, QFuture<QList<TrackPreviewItem>>> &albumRequests() const { return m_albumRequests; }

    void setArtworkCache(const ArtworkCache &value);
    void setResolveCache(const ResolveCache &value);
    void setQuickSearchCache(const QuickSearchCache &value);
    void setQuickSearchGeneration(int value);
    /// Stores one artwork in artworkCache (always announced).
    void insertArtwork(const QString &id, const applemusic::Artwork &artwork);

    /// Stores one quick-search answer (lists over 500 items are not stored; a cache of more
    /// than 63 keys is emptied first).
    void storeQuickSearchResults(const QList<MusicItemSummary> &results, const QString &key);

    /// Forgets the in-memory track lists (their loads in flight go on).
    void clearAlbumTracks() { m_albumTracks.clear(); }
    /// Empties quickSearchCache (a new library index makes its answers stale).
    void clearQuickSearchCache();
    /// The log-out reset: every cache emptied, the loads in flight forgotten.
    void reset();

    // ---- Item builders and lookups (MusicCatalog_Builders.cpp) -------------------------------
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

    // ---- Resolve (MusicCatalog_Resolve.cpp) --------------------------------------------------
    /// The catalog item that a kind, title, subtitle and optional hint most likely mean.
    QCoro::Task<std::optional<MusicItemSummary>> resolve(CanvasNodeKind kind, QString title, QString subtitle,
                                                         std::optional<QString> extra = std::nullopt);
    /// The cache key of a resolve.
    static QString resolveKey(CanvasNodeKind kind, const QString &title, const QString &subtitle,
                              const std::optional<QString> &extra);

    // ---- Quick search (MusicCatalog_QuickSearch.cpp) -----------------------------------------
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

    // ---- Artists (MusicCatalog_Artists.cpp) --------------------------------------------------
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

    // ---- Tracks (MusicCatalog_Tracks.cpp) ----------------------------------------------------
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

    // ---- Track previews (MusicCatalog_TrackPreviews.cpp) -------------------------------------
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

    /// The bytes of an artwork image for the now-playing views (a few kept in memory).
    QCoro::Task<std::optional<QByteArray>> artworkBytes(QUrl url);

signals:
    // Caches and search state
    void artworkCacheChanged();
    void resolveCacheChanged();
    void quickSearchCacheChanged();
    void quickSearchGenerationChanged();

private:
    using CandidatesOf = QList<Candidate> (MusicCatalog::*)(const QList<applemusic::MusicResource> &items,
                                                            qsizetype count) const;
    QList<Candidate> albumCandidates(const QList<applemusic::MusicResource> &items, qsizetype count) const;
    QList<Candidate> songCandidates(const QList<applemusic::MusicResource> &items, qsizetype count) const;
    /// preferredEditions() of the first count items of a listing: its later pages are read only
    /// as far as those go, and a failed page leaves the first page's items. Empty without a client.
    QCoro::Task<QList<MusicItemSummary>> leadingEditions(applemusic::ResourceCollection first,
                                                         qsizetype count, CandidatesOf candidates,
                                                         QSet<QString> excludedTitleKeys, int limit);
    /// The songs or albums whose artist name contains artistName (case and accents aside), in order.
    static QList<applemusic::MusicResource> creditedTo(const QList<applemusic::MusicResource> &items,
                                                       const QString &artistName);
    QCoro::Task<std::optional<QUrl>> fetchArtistPortraitURL(std::optional<QString> catalogID,
                                                            std::optional<QString> songID, QString nameKey,
                                                            std::optional<QString> albumID,
                                                            QString artistName);
    QCoro::Task<std::optional<QUrl>> portraitURLForArtist(applemusic::Artist artist);
    QCoro::Task<std::optional<applemusic::Album>> catalogAlbumByID(QString id);

    MusicService *m_music;
    int m_quickSearchSettleMs = 150;
    QHash<QString, QByteArray> m_artworkBytes;
    // Caches and search state
    ArtworkCache m_artworkCache;
    ResolveCache m_resolveCache;
    QuickSearchCache m_quickSearchCache;
    int m_quickSearchGeneration = 0;
    QHash<QString, QUrl> m_portraitURLs;
    QHash<QString, QFuture<std::optional<QUrl>>> m_portraitRequests;
    QHash<QString, AlbumTracksEntry> m_albumTracks;
    QHash<QString, QFuture<QList<TrackPreviewItem>>> m_albumRequests;
};

} // namespace lirn
