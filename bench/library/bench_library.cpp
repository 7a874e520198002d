// Local library search and index rebuild over a large synthetic library.
//
// Prints, for libraries of several sizes, the time of a full index rebuild run off the main
// thread on four threads and the median and 95th percentile time of one fixed set of queries of
// one to three terms on one core, each in five rounds with their spread and the machine's load.

#include "music/LibraryKeys.h"
#include "music/LocalLibraryIndex.h"
#include "music/LocalLibrarySearch.h"
#include "support/BenchCheck.h"
#include "support/MachineLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace lirn;
using namespace lirn::bench;

namespace {

// A vocabulary whose word frequencies follow Zipf's law (the n-th word about 1/n as often as
// the first), like the words of real titles, with a sprinkling of accented names.
class Vocabulary {
public:
    explicit Vocabulary(QRandomGenerator &rng) : m_rng(rng) {
        m_words = {"the",  "love",  "of",   "you",  "me",    "night", "a",     "in",
                   "my",   "blue",  "live", "girl", "heart", "song",  "day",   "dream",
                   "fire", "world", "time", "home", "rain",  "baby",  "dance", "light"};
        const char *syllables[] = {"ka",  "lo", "ri", "men", "ta", "sol", "vi",  "ne",
                                   "dor", "mi", "sa", "ber", "tu", "al",  "gre", "on",
                                   "phi", "zu", "el", "ma",  "ro", "qui", "ste", "van"};
        while (m_words.size() < 20000) {
            QString word;
            const int parts = 1 + int(m_rng.bounded(3));
            for (int i = 0; i < parts; ++i)
                word += QLatin1String(syllables[m_rng.bounded(int(std::size(syllables)))]);
            m_words << word;
        }
        double total = 0;
        for (qsizetype i = 0; i < m_words.size(); ++i) {
            total += 1.0 / double(i + 1);
            m_cumulative.push_back(total);
        }
        m_accented = {QStringLiteral("Björk"),    QStringLiteral("Beyoncé"), QStringLiteral("Sigur Rós"),
                      QStringLiteral("Mötley"),   QStringLiteral("Ágætis"),  QStringLiteral("Café"),
                      QStringLiteral("Señorita"), QStringLiteral("Dvořák")};
    }

    QString word() {
        const double u = m_rng.generateDouble() * m_cumulative.back();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u);
        return m_words[qsizetype(it - m_cumulative.begin())];
    }

    QString phrase(int minWords, int maxWords) {
        QStringList parts;
        const int n = minWords + int(m_rng.bounded(maxWords - minWords + 1));
        for (int i = 0; i < n; ++i) {
            QString w = m_rng.bounded(40) == 0 ? m_accented[int(m_rng.bounded(m_accented.size()))] : word();
            w[0] = w[0].toUpper();
            parts << w;
        }
        return parts.join(QLatin1Char(' '));
    }

private:
    QRandomGenerator &m_rng;
    QStringList m_words;
    std::vector<double> m_cumulative;
    QStringList m_accented;
};

MusicItemSummary summary(CanvasNodeKind kind, int n, const QString &title, const QString &subtitle,
                         const std::optional<QString> &album, bool artwork) {
    MusicItemSummary s;
    s.id = QStringLiteral("i.%1").arg(n);
    s.kind = kind;
    s.title = title;
    s.subtitle = subtitle;
    s.albumTitle = album;
    if (artwork)
        s.artworkURLString = QStringLiteral("https://is1.example.com/image/%1/600x600bb.jpg").arg(n);
    s.accentHex = QStringLiteral("#008FD5");
    s.genreNames = {QStringLiteral("Pop")};
    return s;
}

LocalLibraryInputs makeLibrary(int count, QRandomGenerator &rng, Vocabulary &vocabulary) {
    LocalLibraryInputs in;
    QStringList artists;
    for (int i = 0; i < std::max(50, count / 40); ++i)
        artists << vocabulary.phrase(1, 3);
    QStringList albums;
    for (int i = 0; i < std::max(100, count / 12); ++i)
        albums << vocabulary.phrase(1, 4);
    // Distinct items only, so that the index holds exactly `count` entries.
    QSet<QString> keys;
    for (int n = 0; n < count;) {
        const QString &artist = artists[int(rng.bounded(artists.size()))];
        const int pick = int(rng.bounded(100));
        const bool artwork = rng.bounded(10) != 0;
        MusicItemSummary s;
        if (pick < 80) {
            s = summary(CanvasNodeKind::song, n, vocabulary.phrase(1, 5), artist,
                        albums[int(rng.bounded(albums.size()))], artwork);
        } else if (pick < 92) {
            s = summary(CanvasNodeKind::album, n, albums[int(rng.bounded(albums.size()))], artist,
                        std::nullopt, artwork);
        } else if (pick < 97) {
            s = summary(CanvasNodeKind::artist, n, artist, QString(), std::nullopt, artwork);
        } else {
            s = summary(CanvasNodeKind::playlist, n, vocabulary.phrase(1, 3), QStringLiteral("Curator"),
                        std::nullopt, artwork);
        }
        if (keys.contains(libraryItemKey(s)))
            continue;
        keys.insert(libraryItemKey(s));
        switch (s.kind) {
        case CanvasNodeKind::song:
            (n % 50 == 0 ? in.favoriteSongs : in.librarySongs) << s;
            break;
        case CanvasNodeKind::album:
            in.libraryAlbums << s;
            break;
        case CanvasNodeKind::artist:
            in.libraryArtists << s;
            break;
        default:
            in.libraryPlaylists << s;
            break;
        }
        ++n;
    }
    for (int i = 0; i < 100 && i < in.librarySongs.size(); ++i)
        in.recentlyPlayed << in.librarySongs[i * 7 % in.librarySongs.size()];
    return in;
}

// What a user types into the palette: the start of a title or an artist name from the
// library, one to three words, the last often still being typed; and now and then a word
// from anywhere in the vocabulary, which may match a great many items or none.
QStringList makeQueries(int count, const LocalLibraryInputs &library, QRandomGenerator &rng,
                        Vocabulary &vocabulary) {
    QList<const MusicItemSummary *> items;
    for (const QList<MusicItemSummary> *list : {&library.librarySongs, &library.libraryAlbums,
                                                &library.libraryArtists, &library.libraryPlaylists}) {
        for (const MusicItemSummary &item : *list)
            items << &item;
    }
    QStringList queries;
    while (queries.size() < count) {
        QStringList words;
        if (rng.bounded(10) == 0) {
            words << vocabulary.word();
        } else {
            const MusicItemSummary *item = items[int(rng.bounded(items.size()))];
            const QString &source = item->subtitle.isEmpty() || rng.bounded(3) ? item->title : item->subtitle;
            words = foldForLibrarySearch(source).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            words = words.mid(0, 1 + int(rng.bounded(3)));
            QString &last = words.last();
            if (rng.bounded(2) && last.size() > 2)
                last.truncate(2 + int(rng.bounded(int(last.size()) - 1))); // still typing
        }
        queries << foldForLibrarySearch(words.join(QLatin1Char(' ')));
    }
    return queries;
}

// CPU time of the calling thread, so that a busy machine does not inflate the figures.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

// CPU time of the whole process, every thread of the rebuild counted.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

constexpr int kRounds = 5;
constexpr int kRebuildThreads = 4;

QString spread(const std::vector<double> &values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 to %2 ms, spread %3x")
        .arg(*low, 0, 'f', 3)
        .arg(*high, 0, 'f', 3)
        .arg(*low > 0 ? *high / *low : 0.0, 0, 'f', 2);
}

// One library size, five rounds: each rebuilds the index (so each round searches an index laid
// out anew in memory, as a new run of the app would), then puts every query in every scope.
double benchSize(int itemCount, const QStringList &queries) {
    QRandomGenerator rng(20240611);
    Vocabulary vocabulary(rng);
    const LocalLibraryInputs inputs = makeLibrary(itemCount, rng, vocabulary);
    const QSet<QString> recent = buildRecentActivityKeys(inputs.recentlyPlayed, inputs.recentlyAdded);
    const QString scopes[] = {QStringLiteral("All"), QStringLiteral("Songs"), QStringLiteral("Favorites")};

    std::vector<double> buildTimes, buildCpu;
    // Per scope, each round's median and 95th percentile, and the per-query CPU medians.
    std::vector<double> medians[std::size(scopes)], p95s[std::size(scopes)], cpuMedians[std::size(scopes)];
    LocalLibraryIndex index;
    for (int round = 0; round < kRounds; ++round) {
        // The rebuild as the service runs it: off the main thread, awaited.
        index = {}; // the previous index goes first, so that freeing it is not counted
        QElapsedTimer timer;
        const double cpuStart = processCpuMs();
        timer.start();
        // Awaited on the event loop, as the service awaits it: a blocking wait would take the task
        // over when no pool thread had started it yet, and the build would then have the four
        // pool threads besides the main thread.
        QFutureWatcher<LocalLibraryIndex> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run([&inputs] { return buildLocalLibraryIndex(inputs); }));
        if (!watcher.isFinished())
            loop.exec();
        index = watcher.result();
        buildTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        buildCpu.push_back(processCpuMs() - cpuStart);
        if (!expectCount(index.size(), itemCount, QStringLiteral("entries in the rebuilt index")))
            return 0;

        for (std::size_t s = 0; s < std::size(scopes); ++s) {
            std::vector<double> times;
            std::vector<double> cpuTimes;
            qsizetype hits = 0;
            for (const QString &query : queries) {
                // Best of three runs of each query, so that a stray scheduler hiccup does not count.
                double best = 1e9, bestCpu = 1e9;
                for (int run = 0; run < 3; ++run) {
                    QElapsedTimer queryTimer;
                    const double queryCpuStart = threadCpuMs();
                    queryTimer.start();
                    const QList<MusicItemSummary> found = searchLocalLibrary(index, query, scopes[s], recent);
                    best = std::min(best, double(queryTimer.nsecsElapsed()) / 1e6);
                    bestCpu = std::min(bestCpu, threadCpuMs() - queryCpuStart);
                    if (run == 0)
                        hits += found.size();
                }
                times.push_back(best);
                cpuTimes.push_back(bestCpu);
            }
            // Most queries are drawn from titles and names: a search of every item that finds
            // nothing for any of them did not search.
            if (s == 0 &&
                !expectDone(queries.isEmpty() || hits > 0,
                            QStringLiteral("no query found anything in %1 entries").arg(index.size())))
                return 0;
            medians[s].push_back(percentile(times, 0.5));
            p95s[s].push_back(percentile(times, 0.95));
            cpuMedians[s].push_back(percentile(cpuTimes, 0.5));
        }
    }

    std::printf("%lld entries (%s): index rebuild with %d threads median %.1f ms, worst %.1f ms, CPU "
                "median %.1f ms (target < 300 ms at 400,000)\n",
                static_cast<long long>(index.size()), qPrintable(machineLoad()), kRebuildThreads,
                percentile(buildTimes, 0.5), *std::max_element(buildTimes.begin(), buildTimes.end()),
                percentile(buildCpu, 0.5));
    for (std::size_t s = 0; s < std::size(scopes); ++s) {
        std::printf("  search %-9s median %.3f ms (rounds %s), p95 %.3f ms; CPU median %.3f ms\n",
                    qPrintable(scopes[s]), percentile(medians[s], 0.5), qPrintable(spread(medians[s])),
                    percentile(p95s[s], 0.5), percentile(cpuMedians[s], 0.5));
    }
    return percentile(medians[0], 0.5);
}

} // namespace

// Usage: bench_library [queries] [sizes...]; by default 200 queries against 25,000, 100,000,
// 400,000 and 1,000,000 items. The queries are drawn once, from the smallest library, and put
// to every size, so that the figures differ only by the library's size.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The rebuild's goal is for four cores: the pool that runs it gets four threads.
    QThreadPool::globalInstance()->setMaxThreadCount(kRebuildThreads);
    const int queryCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    if (!expectDone(queryCount > 0, QStringLiteral("no queries to time")))
        return benchExitStatus();
    std::vector<int> sizes;
    for (int a = 2; a < argc; ++a) {
        const int size = QString::fromLocal8Bit(argv[a]).toInt();
        if (!expectDone(size > 0,
                        QStringLiteral("a library size of \"%1\"").arg(QString::fromLocal8Bit(argv[a]))))
            return benchExitStatus();
        sizes.push_back(size);
    }
    if (sizes.empty())
        sizes = {25'000, 100'000, 400'000, 1'000'000};

    QStringList queries;
    {
        QRandomGenerator rng(20240611);
        Vocabulary vocabulary(rng);
        const LocalLibraryInputs library =
            makeLibrary(std::min(25'000, *std::min_element(sizes.begin(), sizes.end())), rng, vocabulary);
        queries = makeQueries(queryCount, library, rng, vocabulary);
    }
    std::printf("%lld queries of one to three words, %d rounds (targets at 400,000: median < 0.4 ms, "
                "p95 < 2 ms; at 1,000,000: median < 0.8 ms; in every round, spread <= 1.5x)\n",
                static_cast<long long>(queries.size()), kRounds);
    std::vector<double> medians;
    for (int size : sizes)
        medians.push_back(benchSize(size, queries));
    // The median grows as n^k between two sizes; k <= 1 is no worse than linear.
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        std::printf("growth of the median (All) from %d to %d items: n^%.2f\n", sizes[i - 1], sizes[i],
                    std::log(medians[i] / medians[i - 1]) /
                        std::log(double(sizes[i]) / double(sizes[i - 1])));
    }
    return benchExitStatus();
}
