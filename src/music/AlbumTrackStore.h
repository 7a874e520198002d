#pragma once

#include "music/TrackPreviewItem.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

namespace lirn {

/// The disk cache of album track lists: one JSON file per album key in "Lirn/AlbumTracks-v1"
/// below the cache folder, fresh for an hour for library albums ("l." keys) and a day for
/// catalog albums. Every operation runs on the store's own worker thread, one at a time, so
/// callers on the main thread only await the returned future. Nothing ever fails to the caller.
class AlbumTrackStore {
public:
    /// The one store, created on first use (safe from any thread).
    static AlbumTrackStore &shared();

    AlbumTrackStore(const AlbumTrackStore &) = delete;
    AlbumTrackStore &operator=(const AlbumTrackStore &) = delete;
    ~AlbumTrackStore();

    /// The store's folder, fixed when the store was created (made on the first save).
    QString directory() const { return m_directory; }
    /// The path of the key's file: the folder joined with the key's cache file name.
    QString fileURL(const QString &key) const;
    /// How long a key's file stays fresh: 3600 s for library albums ("l."), else 86400 s.
    static qint64 timeToLiveSeconds(const QString &key);

    /// The stored list when its file is younger than the key's time to live at `now` and
    /// decodes to a non-empty list; otherwise none. A file dated in the future counts as fresh.
    QFuture<std::optional<QList<TrackPreviewItem>>> load(const QString &key, const QDateTime &now);
    /// Writes the list atomically (an empty list writes nothing). Every 32nd file written,
    /// the first included, prunes ".json" files older than a day. Failures are logged.
    /// The save is dropped when the store's epoch has moved on from `epoch` (by default the
    /// epoch at the call) by the time the file would be renamed into place.
    QFuture<void> save(const QList<TrackPreviewItem> &tracks, const QString &key,
                       std::optional<quint64> epoch = std::nullopt);

    /// The reset epoch: every log-out reset moves it on, so that writes begun before it (loads
    /// in flight, saves queued behind each other) never recreate files after the wipe.
    quint64 epoch() const { return m_epoch.load(); }
    void advanceEpoch() { m_epoch.fetch_add(1); }

    /// Saves that wrote their file since the store was created.
    int writes() const;

private:
    explicit AlbumTrackStore(const QString &directory);

    std::optional<QList<TrackPreviewItem>> loadNow(const QString &key, const QDateTime &now) const;
    void saveNow(const QList<TrackPreviewItem> &tracks, const QString &key, quint64 epoch);
    void prune() const;
    void enqueue(std::function<void()> work);

    const QString m_directory;
    // One thread, so that operations never overlap and saves of a key land in call order.
    QThreadPool m_worker;
    std::atomic<int> m_writes{0};
    std::atomic<quint64> m_epoch{0};
};

} // namespace lirn
