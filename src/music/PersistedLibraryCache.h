#pragma once

#include "core/CancelToken.h"
#include "music/MusicItemSummary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace lirn {

/// The imported library as it is kept on disk between launches, so that the next start shows
/// and searches the library before any request. A cache: losing it only costs an import.
struct PersistedLibraryCache {
    std::optional<QList<MusicItemSummary>> libraryArtists;
    QDateTime updatedAt;
    std::optional<QDateTime> lastCompleteImport;
    QList<MusicItemSummary> recentlyPlayed;
    QList<MusicItemSummary> recentlyAdded;
    QList<MusicItemSummary> recentArtists;
    QList<MusicItemSummary> favoriteSongs;
    QStringList favoriteIDs;
    QList<MusicItemSummary> libraryAlbums;
    QList<MusicItemSummary> librarySongs;
    QList<MusicItemSummary> libraryPlaylists;

    /// The file's name inside the "Lirn" data folder.
    static QString fileName() { return QStringLiteral("library_search_cache_v1.json"); }
    /// Where the file lives (the folder is created on every call; a failure is ignored);
    /// absent when there is no data folder.
    static std::optional<QString> location();
    /// The date written for "never": the distant past.
    static QDateTime distantPast();

    /// Compact JSON; dates as seconds from 2001-01-01.
    QByteArray encode() const;
    /// Absent on any failure: not JSON, a required key missing or of the wrong type.
    static std::optional<PersistedLibraryCache> decode(const QByteArray &json);
    /// Reads and decodes the file; absent on any failure.
    static std::optional<PersistedLibraryCache> read(const QString &path);
    /// Writes the file atomically. Nothing reaches the file when the token is cancelled or the
    /// reset epoch has moved on from `epoch` by the moment it would be renamed into place.
    static bool write(const PersistedLibraryCache &cache, const QString &path, const CancelToken &cancel,
                      quint64 epoch);

    /// The reset epoch: the log-out reset moves it on so that no write begun before it lands.
    static quint64 epoch();
    static void advanceEpoch();
};

} // namespace lirn
