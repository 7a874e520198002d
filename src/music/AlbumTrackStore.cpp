/*
 * Keeps album track lists on disk by turning each load or save into a task for a single worker
 * thread. The public calls copy their arguments into the task and return a future at once, while
 * loadNow and saveNow do the file work on the worker. Missing, stale and undecodable files come
 * back as an empty optional; a failed save is logged and still finishes its future. Each save
 * carries an epoch, and the worker compares it with m_epoch to decide whether the file may still
 * be put in place.
 */
#include "music/AlbumTrackStore.h"

#include "core/CacheFileNames.h"
#include "core/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace lirn {

namespace {

// The two times to live and the prune age are in seconds; the prune interval counts written files.
constexpr qint64 kLibraryTimeToLive = 3600;
constexpr qint64 kCatalogTimeToLive = 86400;
constexpr qint64 kPruneAge = 86400;
constexpr int kPruneInterval = 32;

void logSaveFailure(const QString &error) {
    qWarning().noquote() << QStringLiteral("Could not save album tracks: %1").arg(error);
}

} // namespace

AlbumTrackStore &AlbumTrackStore::shared() {
    static AlbumTrackStore store(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                 QStringLiteral("/Lirn/AlbumTracks-v1"));
    return store;
}

AlbumTrackStore::AlbumTrackStore(const QString &directory) : m_directory(directory) {
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("AlbumTrackStore"));
}

AlbumTrackStore::~AlbumTrackStore() {
    // Queued tasks hold a bare this pointer, and m_writes and m_epoch are destroyed before the
    // pool because they are declared after it, so the tasks must have ended before the members go.
    m_worker.waitForDone();
}

QString AlbumTrackStore::fileURL(const QString &key) const {
    return m_directory + QLatin1Char('/') + cacheFileName(key, true);
}

qint64 AlbumTrackStore::timeToLiveSeconds(const QString &key) {
    return key.startsWith(QLatin1StringView("l.")) ? kLibraryTimeToLive : kCatalogTimeToLive;
}

void AlbumTrackStore::enqueue(std::function<void()> work) {
    // The future is fed through a promise rather than being the task's own: waiting on a task's
    // own future may run the task at once on the waiting thread, which would break the order.
    m_worker.start(std::move(work));
}

int AlbumTrackStore::writes() const {
    return m_writes.load();
}

QFuture<std::optional<QList<TrackPreviewItem>>> AlbumTrackStore::load(const QString &key,
                                                                      const QDateTime &now) {
    // Shared because std::function needs a copyable callable and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<std::optional<QList<TrackPreviewItem>>>>();
    QFuture<std::optional<QList<TrackPreviewItem>>> future = promise->future();
    // Started here, so that whoever waits on the future waits for the result.
    promise->start();
    enqueue([this, promise, key, now] {
        promise->addResult(loadNow(key, now));
        promise->finish();
    });
    return future;
}

QFuture<void> AlbumTrackStore::save(const QList<TrackPreviewItem> &tracks, const QString &key,
                                    std::optional<quint64> epoch) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // Read at the call, not when the worker gets to the task, so that a reset while the save waits
    // in the queue makes the two epochs differ and drops it.
    const quint64 writtenIn = epoch.value_or(m_epoch.load());
    enqueue([this, promise, tracks, key, writtenIn] {
        saveNow(tracks, key, writtenIn);
        promise->finish();
    });
    return future;
}

std::optional<QList<TrackPreviewItem>> AlbumTrackStore::loadNow(const QString &key,
                                                                const QDateTime &now) const {
    // The age comes from the file's metadata alone, so a stale file is never read.
    const QFileInfo info(fileURL(key));
    if (!info.isFile())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    // The division keeps fractions of a second: a library file is still fresh at 3599.9 s and
    // stale at exactly 3600 s.
    const double age = double(modified.msecsTo(now)) / 1000.0;
    if (age >= double(timeToLiveSeconds(key)))
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QList<TrackPreviewItem>> tracks = decodeTrackPreviewItems(file.readAll());
    if (!tracks || tracks->isEmpty())
        return std::nullopt;
    return tracks;
}

void AlbumTrackStore::saveNow(const QList<TrackPreviewItem> &tracks, const QString &key, quint64 epoch) {
    // Testing the epoch before any file work keeps a save from before a reset from recreating the
    // folder.
    if (tracks.isEmpty() || epoch != m_epoch.load())
        return;
    if (!QDir().mkpath(m_directory)) {
        logSaveFailure(QStringLiteral("cannot create the folder %1").arg(m_directory));
        return;
    }
    // The data goes to a temporary file first, so an earlier file of the same key stays intact
    // until commit() replaces it.
    QSaveFile file(fileURL(key));
    if (!file.open(QIODevice::WriteOnly)) {
        logSaveFailure(file.errorString());
        return;
    }
    const QByteArray json = encodeTrackPreviewItems(tracks);
    if (file.write(json) != json.size()) {
        logSaveFailure(file.errorString());
        file.cancelWriting();
        return;
    }
    // Checked once more right before the rename: a reset may have come while writing.
    if (epoch != m_epoch.load()) {
        file.cancelWriting();
        return;
    }
    // Buffered data may reach the disk only now, so a write that seemed to succeed can still fail
    // here.
    if (!file.commit()) {
        logSaveFailure(file.errorString());
        file.cancelWriting();
        return;
    }
    // The count is tested before it is raised: it is 0 after the first commit and 32 after the
    // 33rd, and both prune.
    if (m_writes.load() % kPruneInterval == 0)
        prune();
    m_writes.fetch_add(1);
}

// Runs on the worker as part of a save, so it cannot delete a file while a load is reading it.
void AlbumTrackStore::prune() const {
    const QDateTime now = Clock::now();
    const QFileInfoList entries =
        QDir(m_directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QLatin1StringView("json"))
            continue;
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid())
            continue;
        // The prune age in milliseconds, 86400000, equals the longest time to live, so at the same
        // clock reading only files that loadNow would already refuse are removed.
        if (modified.msecsTo(now) > kPruneAge * 1000)
            QFile::remove(entry.filePath()); // a failed delete is left for the next prune
    }
}

} // namespace lirn
