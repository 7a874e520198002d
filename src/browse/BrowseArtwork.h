#pragma once

#include "browse/BrowseArtist.h"
#include "core/LoadsInFlight.h"

#include <QCache>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

namespace lirn {

class MusicService;
class NetworkAccess;

/// The pictures of the browse screens: album covers (thumbnails of at most 512 pixels, 80 MiB
/// in memory) and artist portraits (112 pixels, 24 MiB), downloaded and decoded off the main
/// thread straight at the size shown, one download per picture however many views ask, and
/// the Discover covers kept on disk in "Lirn/DiscoverCovers". Main thread.
///
/// clear() is the log-out reset: it empties both caches and starts a new generation, so that
/// loads already under way hand their picture to their callers but keep nothing.
class BrowseArtwork : public QObject {
    Q_OBJECT

public:
    static constexpr int kCoverPixels = 512;
    static constexpr int kPortraitPixels = 112;

    static BrowseArtwork &shared();
    explicit BrowseArtwork(const QString &coverDirectory, QObject *parent = nullptr);
    ~BrowseArtwork() override;

    /// id | catalogID | portrait, absent values as empty texts.
    static QString portraitKey(const BrowseArtist &artist);
    /// A thumbnail whose longer side is at most maxPixels; none when the bytes are no image.
    static std::optional<QImage> makeThumbnail(const QByteArray &bytes, int maxPixels);

    std::optional<QImage> cachedCover(const QUrl &url) const;
    std::optional<QImage> cachedPortrait(const QString &key) const;

    /// The cover thumbnail from memory or the network; none on any failure. A cover named in
    /// the Discover files is written to its file as downloaded.
    QCoro::Task<std::optional<QImage>> loadCover(QUrl url);
    /// The artist's own https picture, else the one the music service finds; never stored on disk.
    QCoro::Task<std::optional<QImage>> loadPortrait(BrowseArtist artist, MusicService *music);

    /// Each https cover URL to its file in the Discover covers folder.
    QHash<QUrl, QString> coverFileMap(const QSet<QUrl> &urls) const;
    /// Replaces the covers that the Discover shelves want on disk, removes every other file of
    /// the folder and brings the wanted covers not yet in memory back from their files.
    QCoro::Task<void> prepareDiscoverCovers(QSet<QUrl> urls);

    /// Forgets every picture and starts a new generation.
    void clear();
    quint64 generation() const { return m_generation.load(); }

signals:
    /// A picture arrived in memory; views showing it redraw.
    void imageReady();

private:
    QCoro::Task<std::optional<QImage>> fetchThumbnail(QUrl url, int maxPixels, QString saveTo);
    void keep(QCache<QString, QImage> &cache, const QString &key, const QImage &image);

    const QString m_coverDirectory;
    std::unique_ptr<NetworkAccess> m_network;
    QCache<QString, QImage> m_covers;
    QCache<QString, QImage> m_portraits;
    using CoverLoads = LoadsInFlight<QString, std::optional<QImage>>;
    CoverLoads m_coverLoads;
    CoverLoads m_portraitLoads;
    QHash<QUrl, QString> m_coverFiles;
    std::atomic<quint64> m_generation{0};
};

} // namespace lirn
