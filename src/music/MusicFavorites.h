#pragma once

#include "music/MusicItemSummary.h"
#include "platform/applemusic/AppleMusicResult.h"
#include "store/CanvasNodeKind.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QJsonArray;

namespace lirn {

class MusicService;

/// The account's favourite songs and the marks on other items: what is loaded, the title
/// index the star tests against, and the toggle that writes a favourite back to the account.
///
/// Observed state as in MusicService: a setter stores an equal value silently and emits only
/// when the value differs. Definitions: MusicFavorites.cpp (state, test, toggle),
/// MusicFavorites_Load.cpp (reading the favourites from the account).
class MusicFavorites : public QObject {
    Q_OBJECT
public:
    using FavoriteSubtitles = QHash<QString, QSet<QString>>;

    /// Part of music: its account (authorization, client, messages) and its library.
    explicit MusicFavorites(MusicService *music);

    /// The account's favourite songs; every assignment rebuilds favoriteSubtitlesByTitle.
    const QList<MusicItemSummary> &favoriteSongs() const { return m_favoriteSongs; }
    /// Lowercased favourite title -> lowercased subtitles of the favourites with it.
    const FavoriteSubtitles &favoriteSubtitlesByTitle() const { return m_favoriteSubtitlesByTitle; }
    /// Item ids of the favourites.
    const QSet<QString> &favoriteIDs() const { return m_favoriteIDs; }
    /// The favourites are being loaded.
    bool isLoadingFavorites() const { return m_isLoadingFavorites; }

    void setFavoriteSongs(const QList<MusicItemSummary> &value);
    void setFavoriteSubtitlesByTitle(const FavoriteSubtitles &value);
    void setFavoriteIDs(const QSet<QString> &value);
    void setIsLoadingFavorites(bool value);
    /// Forgets every favourite and ends a running load, which keeps nothing (the log-out reset).
    void clear();

    /// The favourite test by id, else by lowercased title and subtitle.
    /// The title fallback applies to songs (and notes) only.
    bool isFavorite(const std::optional<QString> &id, const std::optional<QString> &title,
                    const std::optional<QString> &subtitle, CanvasNodeKind kind = CanvasNodeKind::song) const;

    /// The id of the library playlist of favourite songs; absent when there is none.
    QCoro::Task<applemusic::AppleMusicResult<std::optional<QString>>> favoritesPlaylistID();
    /// The entries of a library playlist: (song summary under its catalog id, entry id).
    QCoro::Task<applemusic::AppleMusicResult<QList<std::pair<MusicItemSummary, QString>>>>
    favoritesPlaylistTracks(QString playlistID);
    /// The song ids among the given ones that carry the loved rating.
    QCoro::Task<applemusic::AppleMusicResult<QSet<QString>>> ratedFavoriteIDs(QStringList ids);
    /// Loads the favourite songs: the favourites playlist, else the loved library songs.
    QCoro::Task<void> loadFavorites();
    /// Marks or unmarks an item as a favourite in the account.
    QCoro::Task<void> toggleFavorite(QString id, CanvasNodeKind kind, std::optional<QString> title,
                                     std::optional<QString> subtitle, std::optional<QString> artworkURL,
                                     std::optional<double> duration);
    /// Favourites in Apple Music for a summary (the now-playing star): its id, kind, title,
    /// subtitle, artwork and duration.
    QCoro::Task<void> toggleFavorite(MusicItemSummary item);
    /// True when an id may stand in a ratings or playlist path: one segment of letters, digits,
    /// ".", "-" and "_", not made of dots only.
    static bool isSafeResourceID(const QString &id);

signals:
    void favoriteSongsChanged();
    void favoriteSubtitlesByTitleChanged();
    void favoriteIDsChanged();
    void isLoadingFavoritesChanged();

private:
    /// Handed each page's "data" array; false ends the walk.
    using PageVisitor = std::function<bool(const QJsonArray &page)>;

    /// Recomputes favoriteSubtitlesByTitle from favoriteSongs.
    void rebuildFavoriteIndex();
    /// Walks a paged listing of the account from path, bounded like every listing, until the
    /// pages end or the visitor stops it; a page that fails or does not decode ends it with
    /// its error.
    QCoro::Task<applemusic::AppleMusicResult<void>> walkPages(QString path, PageVisitor onPage);

    MusicService *m_music;
    QList<MusicItemSummary> m_favoriteSongs;
    FavoriteSubtitles m_favoriteSubtitlesByTitle;
    QSet<QString> m_favoriteIDs;
    bool m_isLoadingFavorites = false;
    /// Counts the loads begun and the resets: a load whose number is no longer current keeps
    /// nothing and leaves the loading state alone.
    quint64 m_loadRun = 0;
};

} // namespace lirn
