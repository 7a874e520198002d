// Tab switch benchmark: two boards of 1,000 cards and 1,200 connections each, stored in a real
// workspace file and shown by the real main window content with the real canvas page.
//
// Prints, as medians over several rounds: a switch while the page holds an edit it has not
// reported (pull the pending document, store it, load the other board, until its cards and
// connections are drawn), the same switch with nothing to pull, and the plain load of the same
// board straight through the bridge, so the cost of the switch itself shows. Goal: switch under
// 800 ms. It never fails on a time; a round whose board was not drawn fails the run.
//
// Usage: bench_tabswitch [--quick] [--rounds N]   (--quick: small boards and few rounds, to prove
// it works)

#include "ai/AISettingsStore.h"
#include "ai/CloudLLMClient.h"
#include "canvas/BridgeMapPage.h"
#include "canvas/BridgeResearchPage.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "platform/network/SharedNetwork.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/BenchCheck.h"
#include "support/BenchPage.h"
#include "support/BenchWait.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <cstdio>

using namespace lirn;
using namespace lirn::bench;

namespace {

struct Settings {
    int cards = 1000;
    int edges = 1200;
    int rounds = 7;
};

int run(const Settings &settings) {
    QTemporaryDir folder;
    Defaults defaults(folder.filePath(QStringLiteral("Lirn.conf")));
    std::unique_ptr<LirnStorage> storage = LirnStorage::open(folder.path()).value();
    AISettingsStore aiSettings(defaults);
    CloudLLMClient llmClient(defaults, SharedNetwork::application());
    TldrawCanvasBridge bridge(defaults);
    OmbrelResearchService research(llmClient, aiSettings, storage->workspace(), storage->knowledge(),
                                   std::make_shared<BridgeResearchPage>(bridge, storage->workspace()),
                                   nullptr);
    BridgeMapPage mapPage(bridge);
    EmbeddingService embedding(mapPage, nullptr, storage->knowledge(), storage->workspace(), defaults,
                               SharedNetwork::application());

    // The page writes the synthetic documents; a first window only makes them.
    CanvasBoard a(QStringLiteral("Bench A"), QString(), QStringLiteral("square.grid.2x2"));
    CanvasBoard b(QStringLiteral("Bench B"), QString(), QStringLiteral("square.grid.2x2"));
    storage->workspace().insert(a);
    storage->workspace().insert(b);
    if (!expectDone(storage->workspace().save().ok(), QStringLiteral("the two boards were not stored")))
        return benchExitStatus();
    ContentView::Environment environment;
    environment.workspace = &storage->workspace();
    environment.defaults = &defaults;
    ContentView view(&storage->knowledge(), nullptr, nullptr, &research, &embedding, &bridge, environment);
    view.resize(1440, 900);
    view.openBoard(a);
    view.show();
    if (!view.canvasView() || view.canvasView()->isShowingMissingPage() ||
        !waitUntil([&] { return bridge.isReady() && bridge.currentBoardID() == a.id; }, 60000, kPollMs)) {
        reportMissingPage();
        workNotDone(QStringLiteral("the first board did not open"));
        return benchExitStatus();
    }
    QWebEnginePage *page = view.canvasView()->webPage();
    const QString document = syntheticBoardDocument(page, settings.cards, settings.edges);
    if (!expectDone(!document.isEmpty(), QStringLiteral("the page made no board document")))
        return benchExitStatus();
    for (const CanvasBoard &board : {a, b}) {
        if (!expectDone(view.saving().saveBoardSnapshot(board.id, document, settings.cards, false),
                        QStringLiteral("the board \"%1\" was not stored").arg(board.name)))
            return benchExitStatus();
    }

    // A board that is not drawn within a minute fails the run: its time would be the wait's.
    auto drawn = [&](const QUuid &id, const char *step) {
        return expectDone(waitUntil(
                              [&] {
                                  return bridge.currentBoardID() == id && !view.tabs().isSwitchingBoards() &&
                                         evaluate(page, boardDrawnScript(settings.cards)).toBool();
                              },
                              60000, kPollMs),
                          QStringLiteral("%1: the board was not drawn within 60 s").arg(QLatin1String(step)));
    };
    auto boardNamed = [&](const QUuid &id) {
        for (const CanvasBoard &board : view.saving().boards())
            if (board.id == id)
                return board;
        return CanvasBoard();
    };
    // Start from A as stored.
    bridge.loadBoard(boardNamed(a.id));
    if (!drawn(a.id, "the first load"))
        return benchExitStatus();

    std::printf("tab switch benchmark: two boards of %d cards and %d connections, %d rounds\n",
                settings.cards, settings.edges, settings.rounds);
    QList<double> withEdit;
    QList<double> nothingPending;
    QList<double> plainLoad;
    QUuid shown = a.id;
    for (int round = 0; round < settings.rounds; ++round) {
        const QUuid other = shown == a.id ? b.id : a.id;
        // An edit the page has not reported yet: a new note card.
        evaluate(page, QStringLiteral("window.lirnBridge.addNote()"));
        QElapsedTimer clock;
        clock.start();
        view.openBoard(boardNamed(other));
        if (!drawn(other, "switch with an unreported edit"))
            return benchExitStatus();
        withEdit.append(clock.elapsed());
        shown = other;

        const QUuid back = shown == a.id ? b.id : a.id;
        clock.start();
        view.openBoard(boardNamed(back));
        if (!drawn(back, "switch with nothing to pull"))
            return benchExitStatus();
        nothingPending.append(clock.elapsed());
        shown = back;

        // The same board loaded straight through the bridge: nothing pulled, nothing stored.
        const QUuid next = shown == a.id ? b.id : a.id;
        clock.start();
        bridge.loadBoard(boardNamed(next));
        if (!drawn(next, "plain load"))
            return benchExitStatus();
        plainLoad.append(clock.elapsed());
        bridge.loadBoard(boardNamed(shown));
        if (!drawn(shown, "load back"))
            return benchExitStatus();
    }
    if (!expectDone(settings.rounds > 0, QStringLiteral("no rounds to time")))
        return benchExitStatus();
    std::printf("%-44s %7.0f ms median  goal: < 800 ms\n",
                "switch with an unreported edit (pull, store, load)", median(withEdit));
    std::printf("%-44s %7.0f ms median\n", "switch with nothing to pull", median(nothingPending));
    std::printf("%-44s %7.0f ms median\n", "plain load of the same board", median(plainLoad));
    return benchExitStatus();
}

} // namespace

int main(int argc, char **argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--quick") == 0)
            settings = Settings{150, 180, 2};
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            settings.rounds = QByteArray(argv[++i]).toInt();
    }
    prepareWebEngineEnvironment();
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    return run(settings);
}
