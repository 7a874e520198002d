// Long use: the same round of work repeated in the real application (the real main window and
// canvas page, offscreen, against the loopback Apple Music and model fakes) — a new board, three
// cards from the palette, influences, a preview played and paused, undo and redo, a board curated
// from a sentence, a tab switch, Browse and an artist page, the boards home, a tab closed and
// reopened, the new tabs closed. The fake's artwork comes over TLS from a second loopback port, so
// the page shows it as a user's session does.
//
// Prints, after every round, the proportional set size of the app and of the web engine's
// processes, the app's open handles, the CPU time of the round (app and web engine), its wall
// time, the number of stored boards and the artwork images fetched, and of the engine's own memory
// the part in its releasable cache (decoded images, given back under memory pressure); at the end
// the growth of each per round by least squares, over the rounds after the first tenth (the first rounds fill
// caches). Goal: every figure flat. Memory is judged without the pages of shared library files ("own"): their
// share of the set size moves with how many other programs on the machine map the same files. Exits non-zero
// when a step did not finish, or, over 10 rounds or more, when memory grows by more than 1 MB, handles by
// more than 0.1 or the app's CPU by more than 1 % per round.
//
// Usage: bench_soak [--cycles N] [--keep-boards]   (default 100; a short count proves it works;
// --keep-boards deletes the boards each round made, so that what grows with the number of stored
// boards can be told from what grows with the work)
//
// Runs as it is from any folder: it starts a private keyring for the fake's tokens, and the
// fake's fixtures are built into it.

#include "ProcessFigures.h"
#include "SoakCycle.h"
#include "SoakWorld.h"
#include "app/LirnApp.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/BenchCheck.h"
#include "support/BenchPage.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace lirn;
using namespace lirn::bench;

namespace {

struct Series {
    QList<double> appPss, enginePss, appOwn, engineOwn, engineCache, handles, appCpu, engineCpu, seconds;
};

// The growth over the rounds after the warm-up, against its limit; a short run only prints it.
enum class Verdict { judged, tooFewRounds, shownOnly };

void judge(const char *what, const QList<double> &values, double limit, const char *unit, bool relative,
           Verdict verdict) {
    const double slope = leastSquaresSlope(values);
    double mean = 0;
    for (double value : values)
        mean += value / double(values.size());
    const double growth = relative ? (mean > 0 ? 100.0 * slope / mean : 0) : slope;
    const bool flat = growth <= limit;
    const char *note = verdict == Verdict::tooFewRounds ? "  (too few rounds to judge)"
                       : verdict == Verdict::shownOnly  ? "  (shown, not judged)"
                       : flat                           ? ""
                                                        : "  MISSED";
    std::printf("%-34s %+9.3f %s per round  goal: <= %.1f%s\n", what, growth, unit, limit, note);
    if (verdict == Verdict::judged && !flat)
        goalMissed(QStringLiteral("%1 grows by %2 %3 per round")
                       .arg(QLatin1String(what))
                       .arg(growth)
                       .arg(QLatin1String(unit)));
}

int run(int cycles, bool keepBoards) {
    SoakWorld world;
    if (!world.launch())
        return benchExitStatus();
    const QUuid anchor = *world.view().tabs().selectedBoardID();
    std::printf("soak benchmark: %d rounds in the real window and page, load %s\n", cycles,
                qPrintable(loadAverage()));
    // "own": without the pages of shared library files, whose share moves with what else runs on
    // the machine.
    // "cache": the engine's releasable cache, part of its own; "art": the artwork images fetched
    // over TLS in the round (the page's and the app's own).
    std::printf("%5s %7s %7s %9s %9s %6s %5s %7s %8s %8s %7s %6s %5s %5s\n", "round", "app MB", "own",
                "engine MB", "own", "cache", "procs", "handles", "app cpu", "eng cpu", "wall s", "boards",
                "art", "load");
    Series series;
    ProcessFigures last = ProcessFigures::now();
    int artworkBefore = world.artwork().requestCount();
    for (int round = 1; round <= cycles; ++round) {
        QElapsedTimer clock;
        clock.start();
        SoakCycle cycle(world, anchor);
        if (!cycle.run() || (keepBoards && !cycle.deleteItsBoards()))
            return benchExitStatus();
        const double seconds = double(clock.elapsed()) / 1000.0;
        const ProcessFigures now = ProcessFigures::now();
        const qsizetype boards = world.view().saving().boards().size();
        const int artwork = world.artwork().requestCount();
        std::printf("%5d %7.1f %7.1f %9.1f %9.1f %6.1f %5d %7d %8.2f %8.2f %7.2f %6lld %5d %5s\n", round,
                    now.appPssMB, now.appPssMB - now.appFilePssMB, now.enginePssMB,
                    now.enginePssMB - now.engineFilePssMB, now.engineCacheMB, now.engineProcesses,
                    now.appHandles, now.appCpuSeconds - last.appCpuSeconds,
                    now.engineCpuSeconds - last.engineCpuSeconds, seconds, qlonglong(boards),
                    artwork - artworkBefore, qPrintable(loadAverage()));
        artworkBefore = artwork;
        std::fflush(stdout);
        series.appPss.append(now.appPssMB);
        series.enginePss.append(now.enginePssMB);
        series.appOwn.append(now.appPssMB - now.appFilePssMB);
        series.engineOwn.append(now.enginePssMB - now.engineFilePssMB);
        series.engineCache.append(now.engineCacheMB);
        series.handles.append(now.appHandles);
        series.appCpu.append(now.appCpuSeconds - last.appCpuSeconds);
        series.engineCpu.append(now.engineCpuSeconds - last.engineCpuSeconds);
        series.seconds.append(seconds);
        last = now;
    }
    if (!expectDone(cycles > 0, QStringLiteral("no rounds to run")))
        return benchExitStatus();
    // A round without artwork is not the session a user has.
    if (!expectDone(world.artwork().requestCount() > 0 && world.artworkTrust().acceptedCount() > 0,
                    QStringLiteral("the page showed no artwork")) ||
        !expectDone(world.artworkTrust().refusedCount() == 0,
                    QStringLiteral("the page met a certificate other than the artwork server's")))
        return benchExitStatus();
    const qsizetype warmUp = std::max<qsizetype>(1, cycles / 10);
    auto fitted = [&](const QList<double> &values) {
        return values.mid(std::min(warmUp, values.size() - 1));
    };
    const Verdict decides = cycles >= 10 ? Verdict::judged : Verdict::tooFewRounds;
    std::printf("growth per round over rounds %lld to %d, load %s:\n",
                qlonglong(std::min<qsizetype>(warmUp, cycles - 1) + 1), cycles, qPrintable(loadAverage()));
    judge("app memory (PSS)", fitted(series.appPss), 1.0, "MB", false, Verdict::shownOnly);
    judge("app memory (own)", fitted(series.appOwn), 1.0, "MB", false, decides);
    judge("web engine memory (PSS)", fitted(series.enginePss), 1.0, "MB", false, Verdict::shownOnly);
    judge("web engine memory (own)", fitted(series.engineOwn), 1.0, "MB", false, decides);
    judge("web engine releasable cache", fitted(series.engineCache), 1.0, "MB", false, Verdict::shownOnly);
    judge("app open handles", fitted(series.handles), 0.1, "handles", false, decides);
    judge("app CPU per round", fitted(series.appCpu), 1.0, "%", true, decides);
    judge("web engine CPU per round", fitted(series.engineCpu), 1.0, "%", true, Verdict::shownOnly);
    judge("wall time per round", fitted(series.seconds), 1.0, "%", true, Verdict::shownOnly);
    return benchExitStatus();
}

} // namespace

int main(int argc, char **argv) {
    int cycles = 100;
    bool keepBoards = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--cycles") == 0 && i + 1 < argc)
            cycles = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--keep-boards") == 0)
            keepBoards = true;
    }
    return runInPrivateSession(argc, argv, [&] { return run(cycles, keepBoards); });
}
