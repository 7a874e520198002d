// Library import and cache load over a generated library of 20,000 songs, 2,000 albums, 500
// artists and 200 playlists served by the loopback Apple Music fake in pages of at most 100
// items, as the service pages them.
//
// Prints the import's end-to-end time and items per second (goal: under 10 s), the process's
// peak memory (goal: under 200 MB), and the time to load the persisted cache of that library
// and rebuild the local index from it (goal: under 300 ms).
//
// Usage: bench_library_import [songs]

#include "core/Defaults.h"
#include "music/MusicService.h"
#include "music/PersistedLibraryCache.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace lirn;

namespace {

// The process's peak resident set ("VmHWM"), in MB.
double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int songs = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int albums = 2000;
    const int artists = 500;
    const int playlists = 200;

    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    test::SignedInMusicService music;
    music.start(defaults, QStringLiteral("lirn.bench.libraryimport"));
    if (!music.service || !music.service->isAuthorized()) {
        std::fprintf(stderr, "bench_library_import: could not sign in against the fake\n");
        return 1;
    }
    music.fake->useGeneratedLibrary(songs, albums, artists, playlists);
    MusicService &service = *music.service;
    const double baseline = peakMegabytes();

    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(service.importLibrary());
    const double importSeconds = double(timer.nsecsElapsed()) / 1e9;
    const qsizetype items = service.librarySongs().size() + service.libraryAlbums().size() +
                            service.libraryArtists().size() + service.libraryPlaylists().size();
    std::printf("import: %lld items (%lld songs, %lld albums, %lld artists, %lld playlists) in %.2f s, "
                "%.0f items/s (goal: under 10 s)\n",
                qlonglong(items), qlonglong(service.librarySongs().size()),
                qlonglong(service.libraryAlbums().size()), qlonglong(service.libraryArtists().size()),
                qlonglong(service.libraryPlaylists().size()), importSeconds, double(items) / importSeconds);
    if (!service.failedLibraryRequests().isEmpty())
        std::printf("import: failed kinds: %s\n", qPrintable(service.failedLibraryRequests().join(u", ")));
    const double peak = peakMegabytes();
    std::printf("import: peak memory of the process %.1f MB, of which %.1f MB before the import (the fake "
                "holding the generated library, the keyring session); the import's own share %.1f MB "
                "(goal: under 200 MB)\n",
                peak, baseline, peak - baseline);

    // The launch: a fresh service state reading the file the import wrote.
    service.cacheWrite.waitForFinished();
    const qint64 bytes = QFileInfo(*MusicService::libraryCacheURL()).size();
    service.setLibrarySongs({});
    service.setLibraryAlbums({});
    service.setLibraryArtists({});
    service.setLibraryPlaylists({});
    timer.restart();
    const std::optional<PersistedLibraryCache> decoded =
        PersistedLibraryCache::read(*MusicService::libraryCacheURL());
    const double decodeMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("cache: read and decode alone %.0f ms (%s)\n", decodeMs, decoded ? "ok" : "FAILED");
    timer.restart();
    QCoro::waitFor(service.loadLibraryCache());
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("cache: load of %.1f MB and index rebuild over %lld items in %.0f ms (goal: under 300 ms)\n",
                double(bytes) / (1024.0 * 1024.0), qlonglong(service.localLibraryIndex().size()), loadMs);
    return service.librarySongs().size() == songs ? 0 : 1;
}
