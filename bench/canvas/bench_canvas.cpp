// Canvas benchmark: a board of 1,000 cards and 1,200 connections in the real host view.
//
// Prints the time from loadBoard to the page showing the board (a stored document) and to the
// page's first "snapshotChanged" (a board laid out from its native records), then the page's
// frame times while panning and while dragging a card. Goals: load under 1.5 s, median frame
// under 16.7 ms. It only reports figures; it never fails on a time.
//
// Usage: bench_canvas [--quick]   (--quick: a small board and short runs, to prove it works)

#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "store/CanvasBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

using namespace lirn;

namespace {

struct Settings {
    int cards = 1000;
    int edges = 1200;
    int frames = 180;
};

bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

/// Evaluates a script in the page and waits for its (synchronous) value.
QVariant evaluate(QWebEnginePage *page, const QString &script, int timeoutMs = 30000) {
    QVariant value;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &result) {
        value = result;
        done = true;
    });
    waitUntil([&] { return done; }, timeoutMs);
    return value;
}

/// Starts one of the page's perf runs and waits for its result object.
std::optional<QVariantMap> perfRun(QWebEnginePage *page, const QString &call, int timeoutMs) {
    if (!evaluate(page, QStringLiteral("window.__lirnPerf.") + call).toBool())
        return std::nullopt;
    QVariantMap result;
    const bool finished = waitUntil(
        [&] {
            const QVariant value = evaluate(page, QStringLiteral("window.__lirnPerf.result()"));
            if (value.typeId() != QMetaType::QVariantMap)
                return false;
            result = value.toMap();
            return true;
        },
        timeoutMs);
    if (!finished)
        return std::nullopt;
    return result;
}

void printFrames(const char *what, const std::optional<QVariantMap> &result) {
    if (!result) {
        std::printf("%-34s no result (the page did not finish the run)\n", what);
        return;
    }
    const QVariantMap &r = *result;
    std::printf(
        "%-34s median frame %6.2f ms  p95 %6.2f ms  max %6.2f ms  | work median %6.2f ms  p95 %6.2f ms"
        "  (%d frames, %d cards and %d connections drawn)  goal: median frame < 16.7 ms\n",
        what, r.value(QStringLiteral("medianFrameMs")).toDouble(),
        r.value(QStringLiteral("p95FrameMs")).toDouble(), r.value(QStringLiteral("maxFrameMs")).toDouble(),
        r.value(QStringLiteral("medianWorkMs")).toDouble(), r.value(QStringLiteral("p95WorkMs")).toDouble(),
        r.value(QStringLiteral("frames")).toInt(), r.value(QStringLiteral("renderedNodes")).toInt(),
        r.value(QStringLiteral("renderedEdges")).toInt());
}

/// Native records for a board laid out by the page: cards on a grid, connections mostly to
/// near neighbours.
BoardNativeRecords nativeBoard(int cards, int edges) {
    BoardNativeRecords records;
    for (int i = 0; i < cards; ++i) {
        CanvasNodeInit init;
        init.kind = i % 3 == 0 ? CanvasNodeKind::album : CanvasNodeKind::song;
        init.title = QStringLiteral("Title %1").arg(i);
        init.subtitle = QStringLiteral("Performer %1").arg(i % 300);
        init.musicKitID = QStringLiteral("bench-%1").arg(i);
        init.x = (i % 40) * 28.0 - 560;
        init.y = (i / 40) * 26.0 - 320;
        records.nodes.append(CanvasNode(init));
    }
    for (int e = 0; e < edges; ++e) {
        const int a = (e * 7919) % cards;
        const int b = (a + 1 + e % 11) % cards;
        records.edges.append(CanvasEdge(records.nodes.at(a).id, records.nodes.at(b).id,
                                        e % 2 ? QStringLiteral("Influenced") : QString(), false));
    }
    return records;
}

int run(const Settings &settings) {
    QTemporaryDir config;
    Defaults defaults(config.filePath(QStringLiteral("Lirn.conf")));
    TldrawCanvasBridge bridge(defaults);
    std::optional<qint64> firstReportMs;
    QElapsedTimer sinceLoad;
    bridge.onSnapshotChanged = [&](const QUuid &, const QString &, qint64, bool) {
        if (!firstReportMs)
            firstReportMs = sinceLoad.elapsed();
        return true;
    };
    BoardNativeRecords native;
    bridge.nativeRecords = [&](const QUuid &) { return native; };

    TldrawCanvasView view(&bridge, LirnArtworkSchemeHandler::ArtworkLookup());
    view.resize(1440, 900);
    view.show();
    QElapsedTimer pageClock;
    pageClock.start();
    if (view.isShowingMissingPage() || !waitUntil([&] { return bridge.isReady(); }, 60000)) {
        std::fprintf(
            stderr,
            "The canvas page did not load; build it with \"npm ci && npm run build\" in canvas-web/.\n");
        return 1;
    }
    QWebEnginePage *page = view.webPage();
    std::printf("canvas benchmark: %d cards, %d connections, %d frames per run\n", settings.cards,
                settings.edges, settings.frames);
    std::printf("%-34s %6lld ms\n", "page ready after", static_cast<long long>(pageClock.elapsed()));

    // 1. A stored board document, loaded the way the application loads it.
    const QString document = evaluate(page, QStringLiteral("window.__lirnPerf.syntheticDocument(%1, %2)")
                                                .arg(settings.cards)
                                                .arg(settings.edges))
                                 .toString();
    CanvasBoard stored(QStringLiteral("Bench stored"), QString(), QStringLiteral("square.grid.2x2"));
    stored.tldrawSnapshotJSON = document;
    CanvasBoard empty(QStringLiteral("Bench empty"), QString(), QStringLiteral("square.grid.2x2"));
    for (const char *round : {"load stored board (first)", "load stored board (again)"}) {
        view.setBoard(empty);
        waitUntil(
            [&] {
                return evaluate(page, QStringLiteral("window.lirnBridge.getManifest().length")).toInt() == 0;
            },
            60000);
        sinceLoad.start();
        view.setBoard(stored);
        // Scripts run in order: this answers once the page has taken the board in.
        evaluate(page, QStringLiteral("0"));
        const qint64 sentMs = sinceLoad.elapsed();
        const bool drawn = waitUntil(
            [&] {
                return evaluate(page,
                                QStringLiteral("document.querySelectorAll('.react-flow__node').length > 0 && "
                                               "document.querySelectorAll('.react-flow__edge').length > 0 && "
                                               "window.lirnBridge.getManifest().length >= %1")
                                    .arg(settings.cards))
                    .toBool();
            },
            60000);
        const qint64 drawnMs = sinceLoad.elapsed();
        std::printf("%-34s %6lld ms until the page has taken the document, %6lld ms until its cards and "
                    "connections are drawn%s  goal: < 1500 ms\n",
                    round, static_cast<long long>(sentMs), static_cast<long long>(drawnMs),
                    drawn ? "" : " (did not finish)");
    }
    // The same load timed inside the page, from its load call to the frame after the first paint.
    if (const auto inPage =
            perfRun(page, QStringLiteral("load(%1, %2)").arg(settings.cards).arg(settings.edges), 60000))
        std::printf("%-34s %6.0f ms (timed inside the page)\n", "load stored board, page's own",
                    inPage->value(QStringLiteral("totalMs")).toDouble());

    // 2. A board without a document: the page lays out the native records and reports at once.
    native = nativeBoard(settings.cards, settings.edges);
    CanvasBoard seeded(QStringLiteral("Bench seeded"), QString(), QStringLiteral("square.grid.2x2"));
    firstReportMs.reset();
    sinceLoad.start();
    view.setBoard(seeded);
    const bool reported = waitUntil([&] { return firstReportMs.has_value(); }, 60000);
    std::printf("%-34s %6lld ms to the first \"snapshotChanged\"%s  goal: < 1500 ms\n", "load seed layout",
                static_cast<long long>(reported ? *firstReportMs : sinceLoad.elapsed()),
                reported ? "" : " (no report)");

    // 3. Frames while panning and while dragging, on the stored board.
    view.setBoard(stored);
    waitUntil(
        [&] {
            return evaluate(page, QStringLiteral("window.lirnBridge.getManifest().length")).toInt() >=
                   settings.cards;
        },
        60000);
    printFrames("pan", perfRun(page, QStringLiteral("pan(%1)").arg(settings.frames), 120000));
    printFrames("drag a card", perfRun(page, QStringLiteral("drag(%1)").arg(settings.frames), 120000));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--quick") == 0)
            settings = Settings{200, 240, 30};
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine's sandbox cannot start as root; only this program and the tests turn it off.
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    return run(settings);
}
