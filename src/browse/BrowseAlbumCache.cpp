/*
 * Keeps albums per key in a hash in memory and in files named by a digest, doing the lookups and
 * disk work on a one-thread pool. load(), store() and clear() each queue a closure and return a
 * future that the closure finishes; loadNow() and storeNow() run inside those closures, which is
 * why the hash has no lock. The generation counter is atomic because callers read and move it
 * while the worker compares it. A load notes the generation itself when called, whereas a store is
 * given the one its caller noted earlier.
 */
#include "browse/BrowseAlbumCache.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

namespace lirn {

namespace {

void logStoreFailure(const QString &error) {
    qWarning().noquote() << QStringLiteral("Could not cache artist albums: %1").arg(error);
}

// None means the file could not be opened, which loadNow() takes as a miss; an empty file still
// gives an empty array and is left to the JSON decoding to refuse.
std::optional<QByteArray> readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

/// Writes atomically; the error text on failure.
std::optional<QString> writeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    // The tests run left to right, and only commit() puts the new file in place of the old one, so
    // a failed open or a short write leaves the earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

QStringList digestHexPairs(const QByteArray &digest) {
    QStringList pairs;
    pairs.reserve(digest.size());
    // The cast keeps bytes from 0x80 up from turning negative where char is signed; 0x0A gives
    // "0a" and 0xFF gives "ff".
    for (const char byte : digest)
        pairs.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
    return pairs;
}

BrowseAlbumCache &BrowseAlbumCache::shared() {
    static BrowseAlbumCache cache(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                  QStringLiteral("/Lirn/ArtistAlbums-v1"));
    return cache;
}

BrowseAlbumCache::BrowseAlbumCache(const QString &directory) : m_directory(directory) {
    // With a single thread the pool is a queue: closures run one after another in the order they
    // were started, which m_memory relies on.
    m_worker.setMaxThreadCount(1);
    m_worker.setObjectName(QStringLiteral("BrowseAlbumCache"));
}

BrowseAlbumCache::~BrowseAlbumCache() {
    // Queued closures hold `this`, so they must all have run before the members are destroyed.
    m_worker.waitForDone();
}

QString BrowseAlbumCache::fileURL(const QString &key) const {
    // Hashing gives a name of fixed length without separators, whatever characters the key
    // contains.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return m_directory + QLatin1Char('/') + digestHexPairs(digest).join(QString()) + QStringLiteral(".json");
}

void BrowseAlbumCache::enqueue(std::function<void()> work) {
    m_worker.start(std::move(work));
}

QFuture<std::optional<BrowseAlbums>> BrowseAlbumCache::load(const QString &key) {
    // Started when handed out, so that a caller waiting at once waits for the result.
    auto promise = std::make_shared<QPromise<std::optional<BrowseAlbums>>>();
    promise->start();
    QFuture<std::optional<BrowseAlbums>> future = promise->future();
    const quint64 generation = m_generation.load();
    // The promise is held by a shared pointer because QPromise can only be moved, while
    // std::function needs a closure it can copy.
    enqueue([this, promise, key, generation] {
        promise->addResult(loadNow(key, generation));
        promise->finish();
    });
    return future;
}

QFuture<void> BrowseAlbumCache::store(const BrowseAlbums &albums, const QString &key, quint64 generation) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    enqueue([this, promise, albums, key, generation] {
        // Compared when the work runs, not when it is queued: a store given generation 3 is
        // dropped once a clear has moved the counter to 4, yet its future still finishes.
        if (generation == m_generation.load())
            storeNow(albums, key);
        promise->finish();
    });
    return future;
}

QFuture<void> BrowseAlbumCache::clear() {
    // The generation moves at once, so stores queued behind the clear are refused too.
    ++m_generation;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    enqueue([this, promise] {
        // Emptied here and not at the call, since the hash belongs to the worker thread.
        m_memory.clear();
        QDir folder(m_directory);
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
            folder.remove(name);
        promise->finish();
    });
    return future;
}

std::optional<BrowseAlbums> BrowseAlbumCache::loadNow(const QString &key, quint64 generation) {
    // A load asked for before a clear answers nothing, whatever is found now.
    if (generation != m_generation.load())
        return std::nullopt;
    const auto remembered = m_memory.constFind(key);
    if (remembered != m_memory.cend())
        return *remembered;

    // The catalog file decides whether there is a hit; without a readable one the library file is
    // not even opened. A library file that does not decode costs only the saved list, which
    // becomes empty.
    if (const std::optional<QByteArray> catalogBytes = readFile(fileURL(QStringLiteral("catalog:") + key))) {
        if (std::optional<BrowseAlbums> value = BrowseAlbums::fromJson(*catalogBytes)) {
            if (const std::optional<QByteArray> libraryBytes =
                    readFile(fileURL(QStringLiteral("library:") + key)))
                value->saved = decodeMusicItemSummaries(*libraryBytes).value_or(QList<MusicItemSummary>{});
            m_memory.insert(key, *value);
            return value;
        }
    }
    // The legacy file is named from the bare key, without a prefix. storeNow() also fills
    // m_memory, so the next load is answered from there.
    if (const std::optional<QByteArray> legacyBytes = readFile(fileURL(key))) {
        if (std::optional<BrowseAlbums> value = BrowseAlbums::fromJson(*legacyBytes)) {
            storeNow(*value, key);
            return value;
        }
    }
    return std::nullopt;
}

void BrowseAlbumCache::storeNow(const BrowseAlbums &albums, const QString &key) {
    // Remembered before any disk work, so the value serves this run even if the writes fail.
    m_memory.insert(key, albums);
    if (!QDir().mkpath(m_directory)) {
        logStoreFailure(QStringLiteral("The folder “%1” could not be created.").arg(m_directory));
        return;
    }
    BrowseAlbums catalogOnly = albums;
    catalogOnly.saved.clear();
    // A failure here returns before the library file is written, so a new saved list is not put
    // beside an older catalog list.
    if (const std::optional<QString> error =
            writeFile(fileURL(QStringLiteral("catalog:") + key), catalogOnly.toJson())) {
        logStoreFailure(*error);
        return;
    }
    if (const std::optional<QString> error =
            writeFile(fileURL(QStringLiteral("library:") + key), encodeMusicItemSummaries(albums.saved)))
        logStoreFailure(*error);
}

} // namespace lirn
