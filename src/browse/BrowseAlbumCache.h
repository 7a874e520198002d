#pragma once

#include "browse/BrowseAlbums.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

namespace lirn {

/// One two-digit lowercase hexadecimal text per byte of a digest, in order.
QStringList digestHexPairs(const QByteArray &digest);

/// The artists' albums fetched for artist pages, in memory for the run and on disk in
/// "Lirn/ArtistAlbums-v1" below the cache folder: per key a catalog file (the catalog list and
/// its date) and a library file (the saved list). Operations run one at a time on the cache's
/// own thread; callers await the futures. Nothing fails to the caller.
///
/// clear() is the log-out reset: it empties memory and the folder and starts a new generation.
/// A store carries the generation its caller read before loading, so a refresh that was under
/// way during the reset cannot write the previous account's albums back.
class BrowseAlbumCache {
public:
    /// The one cache, created on first use (touches no file).
    static BrowseAlbumCache &shared();

    explicit BrowseAlbumCache(const QString &directory);
    BrowseAlbumCache(const BrowseAlbumCache &) = delete;
    BrowseAlbumCache &operator=(const BrowseAlbumCache &) = delete;
    ~BrowseAlbumCache();

    QString directory() const { return m_directory; }
    /// The file named from the key: its SHA-256 as 64 hexadecimal digits and ".json".
    QString fileURL(const QString &key) const;

    /// The current generation; read it before a load whose result may be stored again.
    quint64 generation() const { return m_generation.load(); }

    /// The value from memory, else from the catalog and library files, else from the legacy
    /// one-file layout (then rewritten in the two-file layout); none on a miss.
    QFuture<std::optional<BrowseAlbums>> load(const QString &key);
    /// Keeps the value in memory and writes both files atomically; failures are logged. Does
    /// nothing when the cache was cleared since `generation` was read.
    QFuture<void> store(const BrowseAlbums &albums, const QString &key, quint64 generation);
    /// Forgets every value, removes the files and starts a new generation.
    QFuture<void> clear();

private:
    std::optional<BrowseAlbums> loadNow(const QString &key, quint64 generation);
    void storeNow(const BrowseAlbums &albums, const QString &key);
    void enqueue(std::function<void()> work);

    const QString m_directory;
    std::atomic<quint64> m_generation{0};
    // Touched only on the worker thread.
    QHash<QString, BrowseAlbums> m_memory;
    QThreadPool m_worker;
};

} // namespace lirn
