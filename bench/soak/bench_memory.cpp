// Memory of the real application with a big board open: the real main window and canvas page
// (offscreen, signed in against the loopback Apple Music fake), first on an empty board, then on
// a stored board of 1,000 cards and 1,200 connections opened as a user opens it, drawn and left
// to settle, and the same board after it has been left open for half a minute.
//
// Prints the proportional set size of the app and of the web engine's processes and their sum
// (goal with the big board: under 290 MB), then that sum taken apart: the memory of their own
// (not in mapped files), which does not move with what else runs, and their share of the
// libraries and other files they map, which shrinks as other programs map the same files; beside
// it those files' resident pages counted once, whoever maps them. Never fails on the figures; a
// board that was not stored or not drawn fails the run.
//
// Usage: bench_memory [cards]   (default 1000)

#include "ProcessFigures.h"
#include "SoakWorld.h"
#include "canvas/TldrawCanvasBridge.h"
#include "support/BenchCheck.h"
#include "support/BenchPage.h"
#include "support/BenchWait.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"

#include <cstdio>

using namespace lirn;
using namespace lirn::bench;

namespace {

// Long enough for the engine to finish drawing and give back what the load used for a moment.
constexpr int kSettleMs = 5000;
// The page's script engine gives back the rest of what a load left only when it has seen its
// work stay low for a while (about 10 to 15 s after the board was drawn).
constexpr int kLeftOpenMs = 25000;

void print(const char *what, const ProcessFigures &figures, const char *goal) {
    std::printf("%-24s app %6.1f MB  web engine %6.1f MB (%d processes)  total %6.1f MB%s\n", what,
                figures.appPssMB, figures.enginePssMB, figures.engineProcesses,
                figures.appPssMB + figures.enginePssMB, goal);
    const double share = figures.appFilePssMB + figures.engineFilePssMB;
    const double appOwn = figures.appPssMB - figures.appFilePssMB;
    const double engineOwn = figures.enginePssMB - figures.engineFilePssMB;
    if (figures.uniqueFileMB < 0)
        std::printf("%-24s own %6.1f MB (app %5.1f, engine %5.1f) + share of mapped files %5.1f MB\n", "",
                    figures.ownMB(), appOwn, engineOwn, share);
    else
        std::printf("%-24s own %6.1f MB (app %5.1f, engine %5.1f) + share of mapped files %5.1f MB "
                    "(%5.1f MB counted once: %6.1f MB alone)\n",
                    "", figures.ownMB(), appOwn, engineOwn, share, figures.uniqueFileMB, figures.aloneMB());
}

int run(int cards) {
    SoakWorld world;
    if (!world.launch())
        return benchExitStatus();
    ContentView &view = world.view();
    const QUuid empty = *view.tabs().selectedBoardID();
    pause(kSettleMs);
    std::printf("memory benchmark: the real app, offscreen, load %s\n", qPrintable(loadAverage()));
    print("an empty board", ProcessFigures::now(), "");

    const int edges = cards * 6 / 5;
    const QString document = syntheticBoardDocument(world.page(), cards, edges);
    if (!expectDone(!document.isEmpty(), QStringLiteral("the page made no board document")))
        return benchExitStatus();
    view.createBoard();
    const QUuid big = *view.tabs().selectedBoardID();
    if (!world.waitUntilShowing(big, QStringLiteral("the new board")) ||
        !expectDone(view.saving().saveBoardSnapshot(big, document, cards, true),
                    QStringLiteral("the big board was not stored")))
        return benchExitStatus();
    // Away and back, so the board is opened from the store as a user opens it.
    for (const QUuid &id : {empty, big}) {
        for (const CanvasBoard &board : view.saving().boards())
            if (board.id == id)
                view.openBoard(board);
        if (!world.waitUntilShowing(id, QStringLiteral("opening the board")))
            return benchExitStatus();
    }
    if (!expectDone(
            waitUntil([&] { return evaluate(world.page(), boardDrawnScript(cards)).toBool(); }, 60000),
            QStringLiteral("the big board was not drawn within 60 s")))
        return benchExitStatus();
    pause(kSettleMs);
    const ProcessFigures figures = ProcessFigures::now();
    const QByteArray label = QStringLiteral("a board of %1 cards").arg(cards).toUtf8();
    print(label.constData(), figures, "  goal: < 290 MB");
    std::fflush(stdout);
    pause(kLeftOpenMs);
    print("the board left open 30 s", ProcessFigures::now(), "");
    std::printf("load %s\n", qPrintable(loadAverage()));
    return benchExitStatus();
}

} // namespace

int main(int argc, char **argv) {
    const int cards = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;
    return runInPrivateSession(argc, argv, [&] { return run(cards); });
}
