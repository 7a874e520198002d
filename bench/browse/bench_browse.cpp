// Building the browse collection from many boards, much evidence and a large library.
//
// Prints the time and the memory growth of one build of 100 boards of 200 cards, 50,000
// evidence rows and a 20,000-song library, run off the main thread (targets: under 500 ms on
// one core, under 150 MB extra), and the growth from 25 to 100 to 400 boards.
//
// Usage: bench_browse [largest board count, 400 by default]
//
// Fails only when a build gave nothing for its boards, never on a time.

#include "browse/BrowseCollection.h"
#include "support/BenchCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

using namespace lirn;
using namespace lirn::bench;

namespace {

// Indices are drawn below this bound for cards, evidence and library songs alike, so the three
// inputs overlap on the same 3,000 artists.
constexpr int kArtists = 3000;
constexpr int kAlbumsPerArtist = 4;

// Cards, evidence rows and library items all spell an artist through this one function, so equal
// indices give equal strings across the three inputs. A second spelling anywhere would break that
// overlap.
QString artistName(int index) {
    return QStringLiteral("Artist %1 Ensemble").arg(index);
}

// The artist's index is part of the title, so album 2 of artist 17 is "Album 2 of 17" and two
// artists never share an album title.
QString albumTitle(int artist, int album) {
    return QStringLiteral("Album %1 of %2").arg(album).arg(artist);
}

// CPU time of the calling thread, so that a busy machine inflates the figures less.
double threadCpuMs() {
    timespec ts{};
    // Two readings can be subtracted only when both come from the same thread, which is why the
    // build takes them inside its worker.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

/// Resident memory in kB (Linux); 0 when unknown.
long residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    // With no such file both readings are 0, and the printed growth is then 0 rather than an
    // error.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Read whole before splitting, since files under /proc report a size of 0. From "VmRSS:  51200
    // kB" the six characters of the label are cut, the rest is trimmed, and the part before the
    // space gives 51200.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Advances the caller's generator, so each call yields new boards: the 100 boards of one round do
// not begin with the 25 of the round before.
QList<BoardSnapshot> makeBoards(int count, QRandomGenerator &rng) {
    QList<BoardSnapshot> boards;
    for (int b = 0; b < count; ++b) {
        QJsonArray nodes;
        for (int c = 0; c < 200; ++c) {
            const int artist = int(rng.bounded(kArtists));
            const int album = int(rng.bounded(kAlbumsPerArtist));
            // 0 to 5 makes a song, 6 to 8 an album and 9 an artist, so about 60, 30 and 10 percent
            // of the cards.
            const int kind = int(rng.bounded(10));
            // Artist 12, album 3 and card 47 give the id 1000000 + 1200 + 30 + 7 = 1001237. Cards
            // 7 and 17 of one album share an id though their song titles differ, so an id here
            // does not fix a title.
            QJsonObject data{{QStringLiteral("subtitle"), artistName(artist)},
                             {QStringLiteral("artworkUrl"),
                              QStringLiteral("https://img.example/%1/%2.jpg").arg(artist).arg(album)},
                             {QStringLiteral("musicKitId"),
                              QString::number(1000000 + artist * 100 + album * 10 + c % 10)}};
            if (kind < 6) {
                data.insert(QStringLiteral("kind"), QStringLiteral("song"));
                // Only twelve song titles exist, so cards 0 and 12 are both "Song 0" and titles
                // repeat within a board and across boards.
                data.insert(QStringLiteral("title"), QStringLiteral("Song %1").arg(c % 12));
                data.insert(QStringLiteral("albumTitle"), albumTitle(artist, album));
                data.insert(QStringLiteral("durationSeconds"), 180.5);
            } else if (kind < 9) {
                data.insert(QStringLiteral("kind"), QStringLiteral("album"));
                data.insert(QStringLiteral("title"), albumTitle(artist, album));
                data.insert(QStringLiteral("releaseYear"), 1970 + album);
            } else {
                data.insert(QStringLiteral("kind"), QStringLiteral("artist"));
                data.insert(QStringLiteral("title"), artistName(artist));
            }
            // Node ids run from n0 to n199 in every board, so they are unique only within one
            // board.
            nodes.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("n%1").arg(c)},
                                     {QStringLiteral("type"), QStringLiteral("music")},
                                     {QStringLiteral("position"),
                                      QJsonObject{{QStringLiteral("x"), c * 10}, {QStringLiteral("y"), 0}}},
                                     {QStringLiteral("data"), data}});
        }
        const QJsonObject document{{QStringLiteral("version"), QStringLiteral("reactflow-1")},
                                   {QStringLiteral("nodes"), nodes}};
        // The snapshot carries the document as JSON text, not as a tree. Its UUID does not come
        // from the seeded generator, so it differs from run to run while the cards stay the same.
        boards.append(
            BoardSnapshot{QUuid::createUuid(), QStringLiteral("Board %1").arg(b),
                          QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact))});
    }
    return boards;
}

QList<EvidenceDTO> makeEvidence(QRandomGenerator &rng) {
    static const char *relations[] = {"explicit_influence", "formative_listening", "technique_model",
                                      "admiration", "favorite_only"};
    QList<EvidenceDTO> rows;
    rows.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        EvidenceDTO row;
        const int subject = int(rng.bounded(kArtists));
        // Drawn independently of the subject, so a row can name the same artist on both sides.
        const int influence = int(rng.bounded(kArtists));
        row.subjectArtist = artistName(subject);
        row.influencedArtist = artistName(influence);
        // The modulus must match the length of the array above; each relation gets 10,000 rows.
        row.relationType = QString::fromLatin1(relations[i % 5]);
        // Rows 0, 3, 6 and so on name a work. Only these rows make a third draw, so changing the
        // condition shifts all the random data that follows.
        if (i % 3 == 0)
            row.artistWork = albumTitle(influence, int(rng.bounded(kAlbumsPerArtist)));
        // Rows 0 to 6 share review 0 but sit on hosts press0 to press6. Rows with the same host
        // are at least 40 apart and so differ in review number, which makes every URL distinct.
        row.sourceURL = QStringLiteral("https://press%1.example/review/%2").arg(i % 40).arg(i / 7);
        row.sourceTitle = QStringLiteral("Review %1").arg(i);
        row.context = QStringLiteral("Named in an interview about the record.");
        rows.append(row);
    }
    return rows;
}

DiscoveryLibrary makeLibrary(QRandomGenerator &rng) {
    DiscoveryLibrary library;
    library.hasAlbumIndex = true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Only the first 1,500 artists get an entry, while songs are drawn from all 3,000, so about
    // half the songs name an artist that the library does not list.
    for (int a = 0; a < kArtists / 2; ++a) {
        MusicItemSummary artist;
        artist.id = QString::number(500000 + a);
        artist.kind = CanvasNodeKind::artist;
        artist.title = artistName(a);
        library.artists.append(artist);
    }
    for (int i = 0; i < 20000; ++i) {
        const int artist = int(rng.bounded(kArtists));
        const int album = int(rng.bounded(kAlbumsPerArtist));
        MusicItemSummary song;
        song.id = QStringLiteral("i.%1").arg(i);
        song.kind = CanvasNodeKind::song;
        song.title = QStringLiteral("Track %1").arg(i);
        song.subtitle = artistName(artist);
        song.albumTitle = albumTitle(artist, album);
        song.libraryPlays = qint64(rng.bounded(20));
        // Odd songs get a date within the last 200 days; even ones have none, even when their play
        // count is above 0.
        if (i % 2)
            song.lastPlayed = now.addDays(-qint64(rng.bounded(200)));
        library.songs.append(song);
        // Every eighth song adds its album, 2,500 in all. Each entry has its own id, so one album
        // title can appear under several ids.
        if (i % 8 == 0) {
            MusicItemSummary albumItem;
            albumItem.id = QStringLiteral("l.%1").arg(i);
            albumItem.kind = CanvasNodeKind::album;
            // The title was set a few lines up for every song, so the dereference always has a
            // value.
            albumItem.title = *song.albumTitle;
            albumItem.subtitle = song.subtitle;
            albumItem.releaseYear = 1970 + album;
            albumItem.artworkURLString = QStringLiteral("https://img.example/l/%1.jpg").arg(i);
            library.albums.append(albumItem);
        }
    }
    // These slices copy from the finished lists, so they must follow the loop. The second argument
    // of mid is a length: favorites are songs 100 to 299.
    library.added = library.albums.mid(0, 50);
    library.played = library.songs.mid(0, 50);
    library.favorites = library.songs.mid(100, 200);
    return library;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0, which leaves no count to build and is reported at the
    // end.
    const int largest = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 400;
    // A fixed seed repeats the same draws in every run. Evidence, library and boards share the
    // generator, so their order of creation is part of the data.
    QRandomGenerator rng(18);
    const QList<EvidenceDTO> evidence = makeEvidence(rng);
    const DiscoveryLibrary library = makeLibrary(rng);

    std::printf("BrowseCollection.build: 200 cards a board, %lld evidence rows, %lld library songs\n",
                static_cast<long long>(evidence.size()), static_cast<long long>(library.songs.size()));
    // Board count and CPU milliseconds, in ascending order, as each entry is compared with the one
    // before. 50 ms at 25 boards and 200 ms at 100 give log 4 / log 4, an exponent of 1.
    std::vector<std::pair<int, double>> figures;
    // Must stay ascending, since the first count above the limit ends the loop: a limit of 150
    // builds 25 and 100.
    for (const int count : {25, 100, 400}) {
        if (count > largest)
            break;
        // Made before the first memory reading, so the boards' own memory is not counted as the
        // build's growth.
        const QList<BoardSnapshot> boards = makeBoards(count, rng);
        const long before = residentKilobytes();
        QElapsedTimer timer;
        timer.start();
        double cpuMs = 0;
        // Off the main thread, as the browse screen runs it.
        const BrowseCollection collection = QtConcurrent::run([&] {
                                                // The lambda borrows the inputs and cpuMs by
                                                // reference. The result() call blocks until it has
                                                // finished, so they outlive it and cpuMs is written
                                                // before it is read.
                                                const double start = threadCpuMs();
                                                BrowseCollection built =
                                                    BrowseCollection::build(boards, evidence, library);
                                                cpuMs = threadCpuMs() - start;
                                                return built;
                                            }).result();
        const qint64 elapsed = timer.elapsed();
        // Read while the collection is still alive, so the figure includes the result. It is net
        // growth between two moments, not the peak during the build.
        const long after = residentKilobytes();
        figures.emplace_back(count, cpuMs);
        // Every board holds cards of 3,000 artists with evidence between them: a build of
        // them without records, artists or sections did not build.
        expectDone(!collection.records.isEmpty() && !collection.artists.isEmpty() &&
                       !collection.discoverSections.isEmpty(),
                   QStringLiteral("the collection of %1 boards: %2 records, %3 artists, %4 sections")
                       .arg(count)
                       .arg(collection.records.size())
                       .arg(collection.artists.size())
                       .arg(collection.discoverSections.size()));
        std::printf("  %3d boards: %5lld ms (CPU %5.0f ms), +%6.1f MB resident, %lld records, %lld artists, "
                    "%lld sections%s\n",
                    count, static_cast<long long>(elapsed), cpuMs, (after - before) / 1024.0,
                    static_cast<long long>(collection.records.size()),
                    static_cast<long long>(collection.artists.size()),
                    static_cast<long long>(collection.discoverSections.size()),
                    count == 100 ? "  (goal: < 500 ms, < 150 MB)" : "");
    }
    // Reached with no figures when the limit is below 25.
    expectDone(!figures.empty(), QStringLiteral("no board count up to %1 to build").arg(largest));
    // The build's CPU time grows as n^k in the board count; k <= 1 is no worse than linear.
    for (std::size_t i = 1; i < figures.size(); ++i)
        std::printf("growth of the CPU time from %d to %d boards: n^%.2f\n", figures[i - 1].first,
                    figures[i].first,
                    std::log(figures[i].second / figures[i - 1].second) /
                        std::log(double(figures[i].first) / figures[i - 1].first));
    return benchExitStatus();
}
