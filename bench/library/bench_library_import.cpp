// Library import and cache load over a generated library of 20,000 songs, 2,000 albums, 500
// artists and 200 playlists served by the loopback Apple Music fake in pages of at most 100
// items, as the service pages them.
//
// Prints the import's end-to-end time and items per second (goal: under 10 s), the process's
// peak memory (goal: under 200 MB), and the time to load the persisted cache of that library
// and rebuild the local index from it (goal: under 300 ms).
//
// Usage: bench_library_import [songs]
//
// Runs as it is from any folder: it starts a private keyring for the fake's tokens, and the
// fake's fixtures are built into it. Never fails on a time; a sign-in, an import or a cache
// load that did not bring the whole library fails the run.

#include "PrivateKeyring.h"
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "music/PersistedLibraryCache.h"
#include "support/BenchCheck.h"
#include "support/SignedInMusicService.h"
#include "support/TempXdg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace lirn;
using namespace lirn::bench;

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
    if (const std::optional<int> status = PrivateKeyring::runInsideIfOutside())
        return *status;
    PrivateKeyring keyring;
    if (!keyring.start())
        return benchExitStatus();
    // The fake reads its fixtures under this folder: the copy built into the program.
    qputenv("LIRN_SOURCE_DIR", ":");

    const int songs = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int albums = 2000;
    const int artists = 500;
    const int playlists = 200;

    test::TempXdg xdg;
    Defaults defaults(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    test::SignedInMusicService music;
    music.start(defaults, QStringLiteral("lirn.bench.libraryimport"));
    if (!expectDone(music.service && music.service->isAuthorized(),
                    QStringLiteral("could not sign in against the fake")))
        return benchExitStatus();
    music.fake->useGeneratedLibrary(songs, albums, artists, playlists);
    MusicService &service = *music.service;
    const double baseline = peakMegabytes();

    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(service.library()->importLibrary());
    const double importSeconds = double(timer.nsecsElapsed()) / 1e9;
    const qsizetype items =
        service.library()->librarySongs().size() + service.library()->libraryAlbums().size() +
        service.library()->libraryArtists().size() + service.library()->libraryPlaylists().size();
    std::printf("import: %lld items (%lld songs, %lld albums, %lld artists, %lld playlists) in %.2f s, "
                "%.0f items/s (goal: under 10 s)\n",
                qlonglong(items), qlonglong(service.library()->librarySongs().size()),
                qlonglong(service.library()->libraryAlbums().size()),
                qlonglong(service.library()->libraryArtists().size()),
                qlonglong(service.library()->libraryPlaylists().size()), importSeconds,
                double(items) / importSeconds);
    expectDone(service.library()->failedLibraryRequests().isEmpty(),
               QStringLiteral("import: failed kinds: ") +
                   service.library()->failedLibraryRequests().join(u", "));
    expectCount(service.library()->librarySongs().size(), songs, QStringLiteral("songs imported"));
    expectCount(service.library()->libraryAlbums().size(), albums, QStringLiteral("albums imported"));
    expectCount(service.library()->libraryArtists().size(), artists, QStringLiteral("artists imported"));
    expectCount(service.library()->libraryPlaylists().size(), playlists,
                QStringLiteral("playlists imported"));
    const double peak = peakMegabytes();
    std::printf("import: peak memory of the process %.1f MB, of which %.1f MB before the import (the fake "
                "holding the generated library, the keyring session); the import's own share %.1f MB "
                "(goal: under 200 MB)\n",
                peak, baseline, peak - baseline);

    // The launch: a fresh service state reading the file the import wrote.
    service.library()->cacheWrite().waitForFinished();
    const qint64 bytes = QFileInfo(*MusicLibrary::libraryCacheURL()).size();
    service.library()->setLibrarySongs({});
    service.library()->setLibraryAlbums({});
    service.library()->setLibraryArtists({});
    service.library()->setLibraryPlaylists({});
    timer.restart();
    const std::optional<PersistedLibraryCache> decoded =
        PersistedLibraryCache::read(*MusicLibrary::libraryCacheURL());
    const double decodeMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("cache: read and decode alone %.0f ms\n", decodeMs);
    expectDone(decoded.has_value(), QStringLiteral("the persisted cache did not decode"));
    timer.restart();
    QCoro::waitFor(service.library()->loadLibraryCache());
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("cache: load of %.1f MB and index rebuild over %lld items in %.0f ms (goal: under 300 ms)\n",
                double(bytes) / (1024.0 * 1024.0), qlonglong(service.library()->localLibraryIndex().size()),
                loadMs);
    expectCount(service.library()->librarySongs().size(), songs,
                QStringLiteral("songs loaded from the cache"));
    // Every imported item, and the recent and favourite ones the cache keeps beside them.
    expectDone(service.library()->localLibraryIndex().size() >= items,
               QStringLiteral("the index rebuilt from the cache holds %1 entries of %2 items")
                   .arg(service.library()->localLibraryIndex().size())
                   .arg(items));
    return benchExitStatus();
}
