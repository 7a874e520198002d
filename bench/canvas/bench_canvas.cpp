// Canvas benchmark: boards of 250, 1,000 and 4,000 cards (1.2 connections per card) in the real
// host view, beside a peer measured in the same run: the leanest board plain React Flow (the
// page's own version) draws of the same cards and connections, with simple nodes (a title, a
// subtitle and an image), once whole and once with only what is visible.
//
// For each size it prints the time from loadBoard to the page showing a stored document, the
// same load timed inside the page, and the time to the page's first "snapshotChanged" for a
// board laid out from its native records; every load starts from an empty board. Then, on the
// page and on both peers, with the real mouse and wheel sent to the view as a user's would be,
// one event per 60 Hz frame: a pan on the spot, a long pan across the board that leaves what
// was near the view behind, a zoom out to the whole board and back, and the drag of a card;
// last, on the page, the turn of the sonic map of (up to) 1,000 of its cards. For each run it
// prints the frame intervals (median, 95th percentile, longest) and, beside them, the CPU time
// per drawn frame of the page's main thread and of the whole process tree (intervals come in
// steps of a 60 Hz frame and hide how much work a frame took), with the machine's load, and for
// the drag the longest frame when the card is picked up and when it is let go; then
// the page's CPU per frame as a ratio to the visible-only peer's. Last, the growth of each
// figure from one size to the next. Goals: at 1,000 cards a median frame of at most 16.7 ms
// and a 95th percentile of at most 33 ms; at 4,000 cards a median frame of at most 16.7 ms;
// at 1,000 and 4,000 cards main-thread and whole-tree CPU per pan and drag frame at most the
// visible-only peer's.
//
// It never fails on a time, but it fails (exit status 1) when a board is not drawn, a run gives
// no figures, or the mouse or wheel did not move the view or the card.
//
// Usage: bench_canvas [--quick | --cards N] [--picture PREFIX] [--page-only] [--rounds N]
// (--quick: small boards and short runs, to prove it works; --cards: one board of N cards;
// --picture: saves PREFIX-<cards>.png, each board at full size as it looks before the runs;
// --page-only: the page's own loads and gestures alone, without the map's turn and the peers, for
// quick comparisons of two builds of the page; --rounds: times the gestures N times, on the page
// and on the visible-only peer by turns, and prints each round's ratios and their median, as the
// figures of one run can swing; the growth from one size to the next is then worked out from the
// medians of the rounds)

#include "FrameRuns.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/CanvasWebView.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "store/CanvasBoard.h"
#include "support/BenchPage.h"
#include "support/BenchWait.h"
#include "support/MachineLoad.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace lirn;
using bench::FrameRuns;
using bench::Run;

namespace {

// The page is asked often, so that waiting adds little to what is measured.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    return bench::waitUntil(condition, timeoutMs, bench::kPollMs);
}

struct Settings {
    std::vector<int> sizes{250, 1000, 4000};
    /// Mouse moves (or wheel turns) per run, one per 60 Hz frame.
    int moves = 240;
    /// Where to save a picture of each board at full size, to compare how it looks.
    QString picture;
    /// Only the page's loads and gestures: no turn of the sonic map, no peers, no ratios.
    bool pageOnly = false;
    /// How many times the gestures are timed on the page and on the visible-only peer, taking
    /// turns; the ratios are printed for each round and their median last.
    int rounds = 1;
};

/// The pages measured, the page first, the peer it is held against last.
enum class Page { lirn, peer, peerVisible };
const char *const pageNames[] = {"Lirn", "React Flow", "React Flow, visible only"};

/// The gestures timed on every page, and the map turn on the page alone.
enum class Gesture { pan, longPan, zoomOut, zoomIn, drag, map };
const char *const gestureNames[] = {"pan on the spot",       "long pan across the board",
                                    "zoom out to the board", "zoom back in",
                                    "drag a card",           "turn the sonic map"};

double middle(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
    int cards = 0;
    double hostLoadMs = 0;
    double pageLoadMs = 0;
    double seedMs = 0;
    /// Every round's run of a gesture on a page, in the order they were timed.
    std::map<std::pair<Page, Gesture>, std::vector<Run>> runs;
    /// A figure of a gesture's runs on a page: with more than one round, the middle of the rounds'.
    double overRounds(Page page, Gesture gesture, const std::function<double(const Run &)> &figure) const {
        const auto it = runs.find({page, gesture});
        if (it == runs.end() || it->second.empty())
            return 0;
        std::vector<double> values;
        for (const Run &run : it->second)
            values.push_back(figure(run));
        return middle(std::move(values));
    }
    double median(Page page, Gesture gesture) const {
        return overRounds(page, gesture, [](const Run &run) { return run.frames.median; });
    }
};

/// The peer page, built beside the benchmark, in a view of its own.
class PeerView {
public:
    bool open(QSize size) {
        QFile file(QDir(QCoreApplication::applicationDirPath())
                       .filePath(QStringLiteral("CanvasBench/peer/index.html")));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_profile = std::make_unique<QWebEngineProfile>();
        m_view = std::make_unique<QWebEngineView>();
        m_view->setPage(new QWebEnginePage(m_profile.get(), m_view.get()));
        m_view->resize(size);
        m_view->show();
        m_view->setHtml(QString::fromUtf8(file.readAll()));
        return waitUntil(
            [&] {
                return bench::evaluate(m_view->page(),
                                       QStringLiteral("typeof window.__lirnPeer === 'object'"))
                    .toBool();
            },
            60000);
    }
    QWebEnginePage *page() const { return m_view->page(); }
    QWidget *input() const { return m_view->focusProxy(); }
    ~PeerView() {
        // The page must go before the profile it was made with.
        m_view.reset();
    }

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
};

class CanvasBench {
public:
    explicit CanvasBench(const Settings &settings) : m_settings(settings) {
        m_defaults = std::make_unique<Defaults>(m_config.filePath(QStringLiteral("Lirn.conf")));
        m_bridge = std::make_unique<TldrawCanvasBridge>(*m_defaults);
        m_bridge->onSnapshotChanged = [this](const QUuid &, const QString &, qint64, bool) {
            if (!m_firstReportMs)
                m_firstReportMs = m_sinceLoad.elapsed();
            return true;
        };
        // Only the seeded board has native records; every other board starts empty.
        m_bridge->nativeRecords = [this](const QUuid &id) {
            return id == m_seededID ? m_native : BoardNativeRecords();
        };
        m_view =
            std::make_unique<TldrawCanvasView>(m_bridge.get(), LirnArtworkSchemeHandler::ArtworkLookup());
        m_view->resize(1440, 900);
        // A board window that is not shown keeps its page inert; this one is the shown board.
        m_bridge->setBoardVisible(true);
    }

    int run() {
        m_view->show();
        QElapsedTimer pageClock;
        pageClock.start();
        if (m_view->isShowingMissingPage() || !waitUntil([&] { return m_bridge->isReady(); }, 60000)) {
            bench::reportMissingPage();
            return 1;
        }
        m_page = m_view->webPage();
        QWidget *input = m_view->webView()->focusProxy();
        if (!input) {
            std::fprintf(stderr, "The host view has no widget that takes the mouse.\n");
            return 1;
        }
        if (evaluate(QStringLiteral("typeof window.__lirnPerf")).toString() != QLatin1String("object")) {
            std::fprintf(stderr, "The canvas page did not install its benchmark hook.\n");
            return 1;
        }
        m_lirn = std::make_unique<FrameRuns>(m_page, input, QStringLiteral("__lirnPerf"), m_settings.moves);
        if (!m_peer.open(m_view->size()) || !m_peer.input()) {
            std::fprintf(stderr,
                         "The peer page did not load; it is built with the benchmark (bench_canvas_peer).\n");
            return 1;
        }
        m_peerRuns = std::make_unique<FrameRuns>(m_peer.page(), m_peer.input(), QStringLiteral("__lirnPeer"),
                                                 m_settings.moves);
        std::printf("canvas benchmark: %d mouse moves per run, one per 60 Hz frame; %s\n", m_settings.moves,
                    qPrintable(bench::machineLoad()));
        std::printf("%-36s %8lld ms\n", "page ready after", static_cast<long long>(pageClock.elapsed()));

        std::vector<Figures> all;
        for (const int cards : m_settings.sizes)
            all.push_back(measure(cards, cards * 6 / 5));
        printGrowth(all);
        std::fflush(stdout);
        if (m_failures > 0) {
            std::fprintf(stderr, "canvas benchmark: %d run(s) did not finish\n", m_failures);
            return 1;
        }
        return 0;
    }

private:
    QVariant evaluate(const QString &script) {
        return m_lirn ? m_lirn->evaluate(script) : bench::evaluate(m_page, script);
    }
    QVariant perf(const QString &call) { return m_lirn->call(call); }

    void fail(const QString &what) {
        ++m_failures;
        std::printf("  FAILED: %s\n", qPrintable(what));
    }

    int manifestSize() { return evaluate(QStringLiteral("window.lirnBridge.getManifest().length")).toInt(); }

    bool showEmptyBoard() {
        m_view->setBoard(
            CanvasBoard(QStringLiteral("Bench empty"), QString(), QStringLiteral("square.grid.2x2")));
        return waitUntil([&] { return manifestSize() == 0; }, 60000);
    }

    /// Shows the board and waits until its cards and connections are drawn.
    bool showBoard(const CanvasBoard &board, int cards) {
        m_view->setBoard(board);
        return waitUntil([&] { return evaluate(bench::boardDrawnScript(cards)).toBool(); }, 60000);
    }

    Figures measure(int cards, int edges) {
        Figures figures;
        figures.cards = cards;
        std::printf("\n%d cards, %d connections\n", cards, edges);

        // 1. A stored board document, loaded the way the application loads it.
        CanvasBoard stored(QStringLiteral("Bench stored"), QString(), QStringLiteral("square.grid.2x2"));
        stored.tldrawSnapshotJSON =
            perf(QStringLiteral("syntheticDocument(%1, %2)").arg(cards).arg(edges)).toString();
        if (!showEmptyBoard())
            fail(QStringLiteral("the empty board was not shown"));
        m_sinceLoad.start();
        if (showBoard(stored, cards)) {
            figures.hostLoadMs = static_cast<double>(m_sinceLoad.elapsed());
            std::printf("  %-34s %8.0f ms until its cards and connections are drawn  goal: < 1500 ms\n",
                        "load stored board", figures.hostLoadMs);
        } else
            fail(QStringLiteral("the stored board was not drawn"));

        // The same load timed inside the page, from its load call to the frame after the first
        // paint; the page shows an empty board first.
        if (perf(QStringLiteral("load(%1, %2)").arg(cards).arg(edges)).toBool()) {
            QVariantMap result;
            const bool finished = waitUntil(
                [&] {
                    const QVariant value = perf(QStringLiteral("result()"));
                    result = value.toMap();
                    return value.typeId() == QMetaType::QVariantMap;
                },
                60000);
            if (finished && result.value(QStringLiteral("drawn")).toBool()) {
                figures.pageLoadMs = result.value(QStringLiteral("totalMs")).toDouble();
                std::printf("  %-34s %8.0f ms (timed inside the page)\n", "load stored board, page's own",
                            figures.pageLoadMs);
            } else
                fail(QStringLiteral("the page's own load did not draw the board"));
        } else
            fail(QStringLiteral("the page's own load did not start"));

        // 2. A board without a document: the page lays out the native records and reports at once.
        if (!showEmptyBoard())
            fail(QStringLiteral("the empty board was not shown"));
        CanvasBoard seeded(QStringLiteral("Bench seeded"), QString(), QStringLiteral("square.grid.2x2"));
        m_seededID = seeded.id;
        m_native = bench::nativeBoard(cards, edges);
        m_firstReportMs.reset();
        m_sinceLoad.start();
        m_view->setBoard(seeded);
        if (waitUntil([&] { return m_firstReportMs.has_value(); }, 60000)) {
            figures.seedMs = static_cast<double>(*m_firstReportMs);
            std::printf("  %-34s %8.0f ms to the first \"snapshotChanged\"  goal: < 1500 ms\n",
                        "load seed layout", figures.seedMs);
        } else
            fail(QStringLiteral("the seed layout was never reported"));

        // 3. Frames of what a user does, on the stored board and on both peers.
        std::printf("  %-26s %-25s %s\n", "", "",
                    "frame intervals (ms): median, p95, max; CPU per drawn frame");
        const bool shown = showBoard(stored, cards);
        if (!shown)
            fail(QStringLiteral("the stored board was not drawn for the frame runs"));
        else {
            savePicture(cards);
            runLirnGestures(figures);
        }
        if (m_settings.pageOnly) {
            for (int round = 1; shown && round < m_settings.rounds; ++round)
                runLirnGestures(figures);
            return figures;
        }
        // 4. Frames while turning the sonic map of up to 1,000 of the cards with the mouse.
        turnMap(figures);
        bool peerDrawn = false;
        for (const Page peer : {Page::peer, Page::peerVisible}) {
            const bool visibleOnly = peer == Page::peerVisible;
            m_peerRuns->call(QStringLiteral("load(%1, %2, %3)").arg(cards).arg(edges).arg(visibleOnly));
            peerDrawn =
                waitUntil([&] { return m_peerRuns->call(QStringLiteral("drawn()")).toBool(); }, 60000);
            if (!peerDrawn)
                fail(QStringLiteral("the peer did not draw its board"));
            else
                runGestures(peer, *m_peerRuns, figures);
        }
        // Further rounds take turns between the page and the visible-only peer, which is still
        // loaded: a machine whose load drifts weighs on both alike.
        for (int round = 1; shown && peerDrawn && round < m_settings.rounds; ++round) {
            runLirnGestures(figures);
            runGestures(Page::peerVisible, *m_peerRuns, figures);
        }
        printRatios(figures);
        return figures;
    }

    void runLirnGestures(Figures &figures) {
        runGestures(Page::lirn, *m_lirn, figures);
        // Put the card back, so the next runs start from the same board.
        evaluate(
            QStringLiteral("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'z', ctrlKey: true}))"));
    }

    void savePicture(int cards) {
        if (m_settings.picture.isEmpty())
            return;
        m_lirn->call(QStringLiteral("setViewport(-600, -300, 1)"));
        bench::pause(1500);
        const QString path = QStringLiteral("%1-%2.png").arg(m_settings.picture).arg(cards);
        if (!m_view->grab().save(path))
            fail(QStringLiteral("the picture could not be saved to %1").arg(path));
    }

    void runGestures(Page page, FrameRuns &runs, Figures &figures) {
        const std::pair<Gesture, std::function<std::optional<Run>()>> gestures[] = {
            {Gesture::pan, [&] { return runs.pan(); }},
            {Gesture::longPan, [&] { return runs.longPan(); }},
            {Gesture::zoomOut, [&] { return runs.zoomOut(); }},
            {Gesture::zoomIn, [&] { return runs.zoomBackIn(); }},
            {Gesture::drag, [&] { return runs.drag(); }},
        };
        for (const auto &[gesture, play] : gestures)
            record(page, gesture, play(), runs, figures);
    }

    void record(Page page, Gesture gesture, const std::optional<Run> &run, const FrameRuns &runs,
                Figures &figures) {
        if (!run) {
            fail(QStringLiteral("%1, %2: %3")
                     .arg(QLatin1String(gestureNames[int(gesture)]), QLatin1String(pageNames[int(page)]),
                          runs.failure()));
            return;
        }
        figures.runs[{page, gesture}].push_back(*run);
        const auto &f = run->frames;
        const char *goal = page != Page::lirn      ? ""
                           : figures.cards >= 4000 ? "  goal: median <= 16.7 ms"
                           : figures.cards >= 1000 ? "  goal: median <= 16.7 ms, p95 <= 33 ms"
                                                   : "";
        std::printf(
            "  %-26s %-25s %6.2f %6.2f %7.2f  main %6.2f ms  tree %6.2f ms  (%d frames, at most %d cards "
            "and %d connections; %s)%s\n",
            gestureNames[int(gesture)], pageNames[int(page)], f.median, f.p95, f.max, run->cpu.pageMainMs,
            run->cpu.treeMs, f.frames, f.nodes, f.edges, qPrintable(run->load), goal);
        // A drag's start and end change what the page holds: their frames show a hitch there.
        if (gesture == Gesture::drag)
            std::printf("  %-26s %-25s longest frame when picked up %6.2f ms, when let go %6.2f ms\n", "", "",
                        run->pickUpMaxMs, run->releaseMaxMs);
    }

    void turnMap(Figures &figures) {
        perf(QStringLiteral("showMap(1000)"));
        QVariantList at;
        waitUntil([&] { return (at = perf(QStringLiteral("mapPoint()")).toList()).size() == 2; }, 30000);
        if (at.size() != 2) {
            fail(QStringLiteral("the sonic map was not drawn"));
            return;
        }
        // Past its opening turn, so the run times the user's.
        bench::pause(1000);
        // While it turns the map is drawn on a canvas: its points are back, moved, once it rests.
        const QString before = perf(QStringLiteral("mapFirstPoint()")).toString();
        const auto run = m_lirn->zigzag(QPoint(at.value(0).toInt(), at.value(1).toInt()), QPoint(6, 2), 60,
                                        [] { return true; });
        const bool turned =
            waitUntil([&] { return perf(QStringLiteral("mapFirstPoint()")).toString() != before; }, 5000);
        perf(QStringLiteral("closeMap()"));
        if (run && !turned) {
            fail(QStringLiteral("the mouse did not turn the sonic map"));
            return;
        }
        record(Page::lirn, Gesture::map, run, *m_lirn, figures);
    }

    /// The page's CPU per frame against the visible-only peer's, round by round, and with more
    /// than one round the median of the rounds' ratios.
    static void printRatios(const Figures &figures) {
        std::printf("  CPU per frame, Lirn / React Flow visible only (main thread, process tree)%s\n",
                    figures.cards >= 1000 ? "  goal: both <= 1.00 for pan and drag" : "");
        for (const Gesture g :
             {Gesture::pan, Gesture::longPan, Gesture::zoomOut, Gesture::zoomIn, Gesture::drag}) {
            const auto a = figures.runs.find({Page::lirn, g});
            const auto b = figures.runs.find({Page::peerVisible, g});
            if (a == figures.runs.end() || b == figures.runs.end())
                continue;
            std::vector<double> main;
            std::vector<double> tree;
            std::printf("    %-26s", gestureNames[int(g)]);
            for (std::size_t i = 0; i < std::min(a->second.size(), b->second.size()); ++i) {
                const bench::CpuTimes &ours = a->second[i].cpu;
                const bench::CpuTimes &peer = b->second[i].cpu;
                if (peer.pageMainMs <= 0 || peer.treeMs <= 0)
                    continue;
                main.push_back(ours.pageMainMs / peer.pageMainMs);
                tree.push_back(ours.treeMs / peer.treeMs);
                std::printf("%s main x%5.2f  tree x%5.2f", main.size() > 1 ? "  |" : "", main.back(),
                            tree.back());
            }
            if (main.size() > 1)
                std::printf("   median of %zu: main x%5.2f  tree x%5.2f", main.size(), middle(main),
                            middle(tree));
            std::printf("\n");
        }
    }

    static void printGrowth(const std::vector<Figures> &all) {
        if (all.size() < 2)
            return;
        std::printf("\ngrowth (factor, and the power of the card count it follows)\n");
        std::printf("  %-34s", "");
        for (std::size_t i = 1; i < all.size(); ++i)
            std::printf("  %5d -> %-5d       ", all[i - 1].cards, all[i].cards);
        std::printf("\n");
        const auto row = [&](const char *what, const std::function<double(const Figures &)> &value) {
            std::printf("  %-34s", what);
            for (std::size_t i = 1; i < all.size(); ++i) {
                const double a = value(all[i - 1]);
                const double b = value(all[i]);
                if (a > 0 && b > 0) {
                    const double power = std::log(b / a) / std::log(double(all[i].cards) / all[i - 1].cards);
                    std::printf("  x%5.2f  (n^%5.2f)    ", b / a, power);
                } else
                    std::printf("  %-20s", "  -");
            }
            std::printf("\n");
        };
        row("load stored board", [](const Figures &f) { return f.hostLoadMs; });
        row("load stored board, page's own", [](const Figures &f) { return f.pageLoadMs; });
        row("load seed layout", [](const Figures &f) { return f.seedMs; });
        const auto cpu = [](const Figures &f, Gesture g) {
            return f.overRounds(Page::lirn, g, [](const Run &run) { return run.cpu.pageMainMs; });
        };
        row("pan, median frame", [](const Figures &f) { return f.median(Page::lirn, Gesture::pan); });
        row("pan, main-thread CPU per frame", [&](const Figures &f) { return cpu(f, Gesture::pan); });
        row("long pan, median frame",
            [](const Figures &f) { return f.median(Page::lirn, Gesture::longPan); });
        row("zoom out, median frame",
            [](const Figures &f) { return f.median(Page::lirn, Gesture::zoomOut); });
        row("drag, median frame", [](const Figures &f) { return f.median(Page::lirn, Gesture::drag); });
        row("drag, main-thread CPU per frame", [&](const Figures &f) { return cpu(f, Gesture::drag); });
        row("map turn, median frame", [](const Figures &f) { return f.median(Page::lirn, Gesture::map); });
    }

    Settings m_settings;
    QTemporaryDir m_config;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<TldrawCanvasBridge> m_bridge;
    std::unique_ptr<TldrawCanvasView> m_view;
    QWebEnginePage *m_page = nullptr;
    std::unique_ptr<FrameRuns> m_lirn;
    PeerView m_peer;
    std::unique_ptr<FrameRuns> m_peerRuns;
    BoardNativeRecords m_native;
    QUuid m_seededID;
    QElapsedTimer m_sinceLoad;
    std::optional<qint64> m_firstReportMs;
    int m_failures = 0;
};

} // namespace

int main(int argc, char **argv) {
    // Figures appear as they are measured, also when the output goes to a log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--quick") == 0)
            settings.sizes = {60, 240}, settings.moves = 40;
        else if (qstrcmp(argv[i], "--cards") == 0 && i + 1 < argc)
            settings.sizes = {std::max(1, std::atoi(argv[++i]))};
        else if (qstrcmp(argv[i], "--picture") == 0 && i + 1 < argc)
            settings.picture = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--page-only") == 0)
            settings.pageOnly = true;
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            settings.rounds = std::clamp(std::atoi(argv[++i]), 1, 20);
    }
    bench::prepareWebEngineEnvironment();
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    CanvasBench bench(settings);
    return bench.run();
}
