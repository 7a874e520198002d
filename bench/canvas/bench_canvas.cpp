// Canvas benchmark: boards of 250, 1,000 and 4,000 cards (1.2 connections per card) in the real
// host view.
//
// For each size it prints the time from loadBoard to the page showing a stored document, the
// same load timed inside the page, and the time to the page's first "snapshotChanged" for a
// board laid out from its native records; every load starts from an empty board. Then it pans
// the board, drags a card and turns the sonic map of (up to) 1,000 of its cards with the real
// mouse, sent to the host view as a user's pointer would be, while the page records the time of
// every frame it draws; it prints the median, the 95th percentile and the longest frame. Last, the growth of
// each figure from one size to the next. Goals: at 1,000 cards a median frame of at most 16.7 ms and a 95th
// percentile of at most 33 ms; at 4,000 cards a median frame of at most 16.7 ms.
//
// It never fails on a time, but it fails (exit status 1) when a board is not drawn, a run gives
// no figures, or the mouse did not pan the view or move the card.
//
// Usage: bench_canvas [--quick | --cards N]   (--quick: small boards and short runs, to prove it
// works; --cards: one board of N cards)

#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/CanvasWebView.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "store/CanvasBoard.h"
#include "support/BenchPage.h"
#include "support/BenchWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace lirn;

namespace {

// The page is asked often, so that waiting adds little to what is measured.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    return bench::waitUntil(condition, timeoutMs, bench::kPollMs);
}

struct Settings {
    std::vector<int> sizes{250, 1000, 4000};
    /// Mouse moves per pan or drag, one per 60 Hz frame.
    int moves = 240;
};

struct Frames {
    int frames = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
    int nodes = 0;
    int edges = 0;
};

struct Figures {
    int cards = 0;
    double hostLoadMs = 0;
    double pageLoadMs = 0;
    double seedMs = 0;
    Frames pan;
    Frames drag;
    Frames map;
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
        m_input = m_view->webView()->focusProxy();
        if (!m_input) {
            std::fprintf(stderr, "The host view has no widget that takes the mouse.\n");
            return 1;
        }
        std::printf("canvas benchmark: %d mouse moves per run, one per 60 Hz frame\n", m_settings.moves);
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
    QVariant evaluate(const QString &script, int timeoutMs = 30000) {
        QVariant value;
        bool done = false;
        m_page->runJavaScript(script, [&](const QVariant &result) {
            value = result;
            done = true;
        });
        if (!waitUntil([&] { return done; }, timeoutMs))
            fail("a script in the page did not answer");
        return value;
    }
    QVariant perf(const QString &call) { return evaluate(QStringLiteral("window.__lirnPerf.") + call); }

    void fail(const char *what) {
        ++m_failures;
        std::printf("  FAILED: %s\n", what);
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
        return waitUntil(
            [&] {
                return evaluate(QStringLiteral("document.querySelectorAll('.react-flow__node').length > 0 && "
                                               "document.querySelectorAll('.react-flow__edge').length > 0 && "
                                               "window.lirnBridge.getManifest().length >= %1")
                                    .arg(cards))
                    .toBool();
            },
            60000);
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
            fail("the empty board was not shown");
        m_sinceLoad.start();
        if (showBoard(stored, cards)) {
            figures.hostLoadMs = static_cast<double>(m_sinceLoad.elapsed());
            std::printf("  %-34s %8.0f ms until its cards and connections are drawn  goal: < 1500 ms\n",
                        "load stored board", figures.hostLoadMs);
        } else
            fail("the stored board was not drawn");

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
                fail("the page's own load did not draw the board");
        } else
            fail("the page's own load did not start");

        // 2. A board without a document: the page lays out the native records and reports at once.
        if (!showEmptyBoard())
            fail("the empty board was not shown");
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
            fail("the seed layout was never reported");

        // 3. Frames while panning and while dragging a card with the mouse, on the stored board.
        if (!showBoard(stored, cards))
            fail("the stored board was not drawn for the frame runs");
        figures.pan = pan();
        printFrames("pan with the mouse", figures.pan, cards);
        figures.drag = drag();
        printFrames("drag a card with the mouse", figures.drag, cards);
        // 4. Frames while turning the sonic map of up to 1,000 of the cards with the mouse.
        figures.map = turnMap();
        printFrames("turn the sonic map with the mouse", figures.map, cards);
        return figures;
    }

    /// Presses at `at`, moves the mouse along a zigzag of `step` per move (turning every `leg`
    /// moves), one move per 60 Hz frame, while the page records its frames; then releases.
    /// `checkMoved` is asked at the end of the first leg whether the move took effect.
    std::optional<Frames> gesture(QPoint at, QPoint step, int leg, const std::function<bool()> &checkMoved) {
        QTest::mouseMove(m_input, at);
        bench::pause(50);
        QTest::mousePress(m_input, Qt::LeftButton, Qt::NoModifier, at);
        // Past the drag threshold first, so the run times the gesture, not its start.
        QPoint p = at + QPoint(step.x() > 0 ? 4 : -4, 0);
        QTest::mouseMove(m_input, p);
        bench::pause(100);
        perf(QStringLiteral("recordFrames()"));
        QElapsedTimer clock;
        clock.start();
        bool moved = true;
        for (int i = 0; i < m_settings.moves; ++i) {
            const int direction = (i / leg) % 2 == 0 ? 1 : -1;
            p += step * direction;
            QTest::mouseMove(m_input, p);
            if (i == leg - 1)
                moved = checkMoved();
            // Hold the pace of a 60 Hz pointer, whatever the page does meanwhile.
            const qint64 due = static_cast<qint64>(std::llround((i + 1) * 1000.0 / 60.0));
            const qint64 wait = due - clock.elapsed();
            bench::pause(wait > 0 ? static_cast<int>(wait) : 0);
        }
        const QVariantMap r = perf(QStringLiteral("frameTimes()")).toMap();
        QTest::mouseRelease(m_input, Qt::LeftButton, Qt::NoModifier, p);
        bench::pause(100);
        if (!moved || r.isEmpty())
            return std::nullopt;
        Frames f;
        f.frames = r.value(QStringLiteral("frames")).toInt();
        f.median = r.value(QStringLiteral("medianFrameMs")).toDouble();
        f.p95 = r.value(QStringLiteral("p95FrameMs")).toDouble();
        f.max = r.value(QStringLiteral("maxFrameMs")).toDouble();
        f.nodes = r.value(QStringLiteral("renderedNodes")).toInt();
        f.edges = r.value(QStringLiteral("renderedEdges")).toInt();
        if (f.frames < 2)
            return std::nullopt;
        return f;
    }

    Frames pan() {
        const QVariantList at = perf(QStringLiteral("panePoint()")).toList();
        if (at.size() != 2) {
            fail("no empty spot of the canvas to press on for the pan");
            return {};
        }
        const QVariantList before = perf(QStringLiteral("viewport()")).toList();
        const auto moved = [&] { return perf(QStringLiteral("viewport()")).toList() != before; };
        const auto frames =
            gesture(QPoint(at.value(0).toInt(), at.value(1).toInt()), QPoint(9, 4), 60, moved);
        if (!frames) {
            fail("the mouse did not pan the view, or the page recorded no frames");
            return {};
        }
        return *frames;
    }

    Frames turnMap() {
        perf(QStringLiteral("showMap(1000)"));
        QVariantList at;
        waitUntil([&] { return (at = perf(QStringLiteral("mapPoint()")).toList()).size() == 2; }, 30000);
        if (at.size() != 2) {
            fail("the sonic map was not drawn");
            return {};
        }
        // Past its opening turn, so the run times the user's.
        bench::pause(1000);
        // While it turns the map is drawn on a canvas: its points are back, moved, once it rests.
        const QString before = perf(QStringLiteral("mapFirstPoint()")).toString();
        const auto frames =
            gesture(QPoint(at.value(0).toInt(), at.value(1).toInt()), QPoint(6, 2), 60, [] { return true; });
        const bool turned =
            waitUntil([&] { return perf(QStringLiteral("mapFirstPoint()")).toString() != before; }, 5000);
        perf(QStringLiteral("closeMap()"));
        if (!frames || !turned) {
            fail("the mouse did not turn the sonic map, or the page recorded no frames");
            return {};
        }
        return *frames;
    }

    Frames drag() {
        const QVariantList at = perf(QStringLiteral("cardPoint()")).toList();
        if (at.size() != 3) {
            fail("no card on screen to drag");
            return {};
        }
        const QString position = QStringLiteral("nodePosition(%1)")
                                     .arg(QString(QStringLiteral("'%1'")).arg(at.value(2).toString()));
        const QVariantList before = perf(position).toList();
        const auto moved = [&] { return perf(position).toList() != before; };
        const auto frames =
            gesture(QPoint(at.value(0).toInt(), at.value(1).toInt()), QPoint(3, 2), 45, moved);
        if (!frames) {
            fail("the mouse did not move the card, or the page recorded no frames");
            return {};
        }
        // Put the card back, so the next run starts from the same board.
        evaluate(
            QStringLiteral("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'z', ctrlKey: true}))"));
        return *frames;
    }

    void printFrames(const char *what, const Frames &f, int cards) {
        if (f.frames == 0)
            return;
        const char *goal = cards >= 4000   ? "goal: median <= 16.7 ms"
                           : cards >= 1000 ? "goal: median <= 16.7 ms, p95 <= 33 ms"
                                           : "";
        std::printf("  %-34s median frame %6.2f ms  p95 %6.2f ms  max %6.2f ms  (%d frames; at most %d cards "
                    "and %d connections in the page)  %s\n",
                    what, f.median, f.p95, f.max, f.frames, f.nodes, f.edges, goal);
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
        row("pan, median frame", [](const Figures &f) { return f.pan.median; });
        row("pan, p95 frame", [](const Figures &f) { return f.pan.p95; });
        row("drag, median frame", [](const Figures &f) { return f.drag.median; });
        row("drag, p95 frame", [](const Figures &f) { return f.drag.p95; });
        row("map turn, median frame", [](const Figures &f) { return f.map.median; });
    }

    Settings m_settings;
    QTemporaryDir m_config;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<TldrawCanvasBridge> m_bridge;
    std::unique_ptr<TldrawCanvasView> m_view;
    QWebEnginePage *m_page = nullptr;
    QWidget *m_input = nullptr;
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
            settings = Settings{{60, 240}, 40};
        else if (qstrcmp(argv[i], "--cards") == 0 && i + 1 < argc)
            settings.sizes = {std::max(1, std::atoi(argv[++i]))};
    }
    bench::prepareWebEngineEnvironment();
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    CanvasBench bench(settings);
    return bench.run();
}
