/*
 * Serves cover and portrait thumbnails from two size-limited memory caches and fills them from the
 * network or, for Discover covers, from files. A load looks in memory, then joins a running load
 * of the same key, and only then starts its own through fetchThumbnail(), which decodes on a pool
 * thread. Before an awaited picture is kept, the generation noted at the start is compared with
 * the current one, so clear() makes older loads keep nothing in memory. prepareDiscoverCovers()
 * sets which covers loadCover() also writes to disk.
 */
#include "browse/BrowseArtwork.h"

#include "music/MusicService.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include "browse/BrowseAlbumCache.h"
#include "platform/network/NetworkAccess.h"
#include "platform/network/ServiceLimits.h"

namespace lirn {

namespace {

// Both limits are in bytes; the constructor divides them by 1024 to match the unit of costOf().
constexpr qint64 kCoverCostLimit = 83886080;
constexpr qint64 kPortraitCostLimit = 25165824;

/// The image's bytes in memory, as the cache counts them (kB, so the cost fits an int).
int costOf(const QImage &image) {
    // Rounded up to whole kB, and multiplied as 64-bit so that a large image cannot overflow. A
    // 512 x 512 image with 4 bytes per pixel has 2048 x 512 = 1,048,576 bytes and costs 1024, so
    // 80 of them fill the cover cache.
    return int((qint64(image.bytesPerLine()) * image.height() + 1023) / 1024);
}

QString digestName(const QString &text) {
    return digestHexPairs(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256))
        .join(QString());
}

/// The thumbnails of the wanted covers that are not in memory, read back from their files;
/// every file of the folder no cover wants is removed first.
QHash<QUrl, QImage> pruneAndReadCovers(const QString &directory, const QHash<QUrl, QString> &wanted,
                                       const QHash<QUrl, QString> &uncached) {
    QDir folder(directory);
    // Making the path "." creates the folder itself with its parents, so a first run lists an
    // empty folder.
    folder.mkpath(QStringLiteral("."));
    QSet<QString> wantedNames;
    for (const QString &file : wanted)
        wantedNames.insert(QFileInfo(file).fileName());
    for (const QFileInfo &entry :
         folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (wantedNames.contains(entry.fileName()))
            continue;
        // isDir() follows links, so a link to a folder goes to the other branch, where the link
        // alone is removed and not the contents of its target.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            folder.remove(entry.fileName());
    }
    QHash<QUrl, QImage> images;
    for (auto it = uncached.cbegin(); it != uncached.cend(); ++it) {
        QFile file(*it);
        // A wanted cover that was not downloaded yet has no file and is left to loadCover().
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The files hold the pictures as downloaded, so they are scaled down again on each read.
        if (const std::optional<QImage> image =
                BrowseArtwork::makeThumbnail(file.readAll(), BrowseArtwork::kCoverPixels))
            images.insert(it.key(), *image);
    }
    return images;
}

} // namespace

BrowseArtwork &BrowseArtwork::shared() {
    // Held by a plain pointer that is not deleted, so the destructor does not run for this
    // instance at exit.
    static BrowseArtwork *instance =
        new BrowseArtwork(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/Lirn/DiscoverCovers"));
    return *instance;
}

BrowseArtwork::BrowseArtwork(const QString &coverDirectory, QObject *parent)
    : QObject(parent), m_coverDirectory(coverDirectory), m_network(NetworkAccess::onApplicationNetwork()) {
    m_covers.setMaxCost(int(kCoverCostLimit / 1024));
    m_portraits.setMaxCost(int(kPortraitCostLimit / 1024));
}

BrowseArtwork::~BrowseArtwork() {
    // Downloads still running end now, while the rest of this object is still there.
    m_network.reset();
}

QString BrowseArtwork::portraitKey(const BrowseArtist &artist) {
    // An artist with id "x" and neither catalog ID nor portrait gives "x||". When either becomes
    // known the key changes, and the portrait is looked up anew.
    return artist.id + QLatin1Char('|') + artist.catalogID.value_or(QString()) + QLatin1Char('|') +
           artist.portrait.value_or(QString());
}

std::optional<QImage> BrowseArtwork::makeThumbnail(const QByteArray &bytes, int maxPixels) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Reads the size from the header without decoding; 2000 x 1000 with a limit of 512 is then
    // decoded at 512 x 256. The size is the one before the orientation is applied, but as the
    // limit is a square, a quarter turn still fits it. An invalid size skips this step.
    const QSize size = reader.size();
    // Decoded straight at the size shown where the format allows it, never kept at full size.
    if (size.isValid() && (size.width() > maxPixels || size.height() > maxPixels))
        reader.setScaledSize(size.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Catches pictures whose size was unknown before decoding.
    if (image.width() > maxPixels || image.height() > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<QImage> BrowseArtwork::cachedCover(const QUrl &url) const {
    // The key is the fully encoded URL text, which loadCover() and prepareDiscoverCovers() must
    // use as well for their pictures to be found.
    if (const QImage *image = m_covers.object(url.toString(QUrl::FullyEncoded)))
        return *image;
    return std::nullopt;
}

std::optional<QImage> BrowseArtwork::cachedPortrait(const QString &key) const {
    if (const QImage *image = m_portraits.object(key))
        return *image;
    return std::nullopt;
}

void BrowseArtwork::keep(QCache<QString, QImage> &cache, const QString &key, const QImage &image) {
    // The cache owns the new image and may delete it on a later insert, which is why the lookups
    // return a QImage by value and not the pointer.
    cache.insert(key, new QImage(image), std::max(1, costOf(image)));
    emit imageReady();
}

QCoro::Task<std::optional<QImage>> BrowseArtwork::fetchThumbnail(QUrl url, int maxPixels, QString saveTo) {
    const QUrl target = url;
    const QString file = saveTo;
    QPointer<BrowseArtwork> guard(this);
    auto fetching = m_network->get(QNetworkRequest(target), ServiceLimits::mediaDownload);
    const NetworkResult reply = co_await std::move(fetching);
    // The guard is tested first, as this object may have been destroyed during the download.
    if (!guard || !reply || reply->isTransportFailure() || reply->error != QNetworkReply::NoError)
        co_return std::nullopt;
    const int status = *reply->status;
    if (status < 200 || status > 299)
        co_return std::nullopt;
    const QByteArray body = reply->body;
    // The closure captures values only and calls a static function, so it does not touch this
    // object from the pool thread.
    QFuture<std::optional<QImage>> decoding =
        QtConcurrent::run([body, maxPixels, file]() -> std::optional<QImage> {
            std::optional<QImage> image = makeThumbnail(body, maxPixels);
            // Only bytes that decode as an image reach the disk, and an empty file name means no
            // disk copy. A failed write does not affect the picture returned.
            if (image && !file.isEmpty()) {
                QDir().mkpath(QFileInfo(file).path());
                QSaveFile out(file);
                if (out.open(QIODevice::WriteOnly) && out.write(body) == body.size())
                    out.commit();
            }
            return image;
        });
    co_return co_await decoding;
}

QCoro::Task<std::optional<QImage>> BrowseArtwork::loadCover(QUrl url) {
    const QUrl target = url;
    const QString key = target.toString(QUrl::FullyEncoded);
    if (const std::optional<QImage> cached = cachedCover(target))
        co_return cached;
    // A later caller for the same key waits for the first one's result and starts no second
    // download.
    if (const auto running = m_coverLoads.joining(key)) {
        QFuture<std::optional<QImage>> joined = *running;
        co_return co_await joined;
    }
    // Registered before the first wait, so that calls arriving during the download find it.
    QPromise<std::optional<QImage>> promise = m_coverLoads.begin(key);
    const quint64 generation = m_generation.load();
    // A cover outside the Discover map gives an empty text here, which fetchThumbnail() takes as
    // "do not save".
    QCoro::Task<std::optional<QImage>> fetching =
        fetchThumbnail(target, kCoverPixels, m_coverFiles.value(target));
    const std::optional<QImage> image = co_await fetching;
    m_coverLoads.end(key);
    // After a clear() during the download the callers still get their picture, but the emptied
    // cache is not filled with it.
    if (image && generation == m_generation.load())
        keep(m_covers, key, *image);
    CoverLoads::answer(promise, image);
    co_return image;
}

QCoro::Task<std::optional<QImage>> BrowseArtwork::loadPortrait(BrowseArtist artist, MusicService *music) {
    const BrowseArtist person = artist;
    // The service may be destroyed while the artist's own picture loads; the search below is then
    // skipped.
    QPointer<MusicService> service(music);
    const QString key = portraitKey(person);
    if (const std::optional<QImage> cached = cachedPortrait(key))
        co_return cached;
    if (const auto running = m_portraitLoads.joining(key)) {
        QFuture<std::optional<QImage>> joined = *running;
        co_return co_await joined;
    }
    QPromise<std::optional<QImage>> promise = m_portraitLoads.begin(key);
    const quint64 generation = m_generation.load();
    QPointer<BrowseArtwork> guard(this);

    std::optional<QImage> image;
    // A portrait that is absent, has another scheme or is not strictly valid counts as a failed
    // one and leads to the music service.
    if (person.portrait && person.portrait->startsWith(QLatin1StringView("https:"))) {
        const QUrl own(*person.portrait, QUrl::StrictMode);
        if (own.isValid()) {
            QCoro::Task<std::optional<QImage>> fetching = fetchThumbnail(own, kPortraitPixels, QString());
            image = co_await fetching;
        }
    }
    if (!image && service && guard) {
        QCoro::Task<std::optional<QUrl>> finding = service->catalog()->artistPortraitURL(
            person.name, person.catalogID, person.songID, person.albumID);
        const std::optional<QUrl> found = co_await finding;
        if (found) {
            QCoro::Task<std::optional<QImage>> fetching = fetchThumbnail(*found, kPortraitPixels, QString());
            image = co_await fetching;
        }
    }
    // Past this point members are used, so a destroyed object ends the load here.
    if (!guard)
        co_return std::nullopt;
    m_portraitLoads.end(key);
    if (image && generation == m_generation.load())
        keep(m_portraits, key, *image);
    CoverLoads::answer(promise, image);
    co_return image;
}

QHash<QUrl, QString> BrowseArtwork::coverFileMap(const QSet<QUrl> &urls) const {
    QHash<QUrl, QString> files;
    // URLs of other schemes get no file. The test and the digest use the same encoded text as the
    // memory cache.
    for (const QUrl &url : urls)
        if (url.toString(QUrl::FullyEncoded).startsWith(QLatin1StringView("https:")))
            files.insert(url,
                         m_coverDirectory + QLatin1Char('/') + digestName(url.toString(QUrl::FullyEncoded)));
    return files;
}

QCoro::Task<void> BrowseArtwork::prepareDiscoverCovers(QSet<QUrl> urls) {
    const QHash<QUrl, QString> wanted = coverFileMap(urls);
    // Set before the wait below, so covers loaded meanwhile are already written to their files.
    m_coverFiles = wanted;
    QHash<QUrl, QString> uncached;
    // Covers in memory are not read again but stay in `wanted`, which keeps their files from being
    // pruned.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (!cachedCover(it.key()))
            uncached.insert(it.key(), *it);
    const quint64 generation = m_generation.load();
    const QString directory = m_coverDirectory;
    QPointer<BrowseArtwork> guard(this);
    QFuture<QHash<QUrl, QImage>> reading = QtConcurrent::run(
        [directory, wanted, uncached] { return pruneAndReadCovers(directory, wanted, uncached); });
    const QHash<QUrl, QImage> images = co_await reading;
    // After a clear() the pictures read belong to the old generation and are dropped.
    if (!guard || generation != m_generation.load())
        co_return;
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        keep(m_covers, it.key().toString(QUrl::FullyEncoded), *it);
}

void BrowseArtwork::clear() {
    // Moved first, so a load that resumes later sees a different number and keeps nothing in
    // memory.
    ++m_generation;
    m_covers.clear();
    m_portraits.clear();
    // With the map empty, later cover loads write no files until prepareDiscoverCovers() fills it
    // again.
    m_coverFiles.clear();
    QDir folder(m_coverDirectory);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
    emit imageReady();
}

} // namespace lirn
