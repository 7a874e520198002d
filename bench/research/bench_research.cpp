// Research benchmark.
//
// 1. Ranking the saved evidence of a subject before a pass: 50,000 stored rows (a real store
//    file) read and ranked the way the influence research does. Goal: under 50 ms.
// 2. Applying a research result of 200 matched cards and 300 connections to a board of 1,000
//    cards in the real host view, from the finished reply to the page having drawn it, beside
//    the bare board load. Goal: median under 400 ms.
// It never fails on a time; evidence that was not ranked or a result that was not drawn fails
// the run.
//
// Usage: bench_research [--quick] [--rounds N]   (--quick: small figures and one round, to prove
// it works)

#include "ai/CloudLLMClient.h"
#include "ai/ResearchSession.h"
#include "canvas/BridgeResearchPage.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "platform/network/SharedNetwork.h"
#include "research/InfluenceFlow.h"
#include "store/CanvasBoard.h"
#include "store/LirnStorage.h"
#include "store/ScoredInfluence.h"
#include "store/StoreContext.h"
#include "support/BenchCheck.h"
#include "support/BenchPage.h"
#include "support/BenchWait.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <cstdio>

using namespace lirn;
using namespace lirn::bench;

namespace {

// The figures of a full run. The order of the fields matters: --quick fills them by position in
// main, so a field added or moved here has to be matched there.
struct Settings {
    int evidenceRows = 50000;
    int boardCards = 1000;
    int boardEdges = 1200;
    int resultCards = 200;
    int resultEdges = 300;
    int rounds = 5;
};

// Stores the evidence rows once, then in each round times the read from the store and the ranking
// separately. A failed check returns before anything is printed, so no median comes from a
// part-finished run.
void rankEvidence(const Settings &settings, StoreContext &knowledge) {
    for (int i = 0; i < settings.evidenceRows; ++i) {
        InfluenceEvidenceInit init;
        init.subjectArtist = QStringLiteral("Nova Quartet");
        // The differing moduli spread the rows: with 50,000 rows each of the 400 influences gets
        // 125, and its sources cycle through nine hosts. Influence 0, for example, has rows 0,
        // 400, 800, 1200 and so on, from hosts 0, 400, 800, 300 and so on.
        init.influencedArtist = QStringLiteral("Influence %1").arg(i % 400);
        init.speaker = QStringLiteral("Speaker %1").arg(i % 37);
        init.sourceURL = QStringLiteral("https://source%1.example.org/interview/%2").arg(i % 900).arg(i % 53);
        init.quote = QStringLiteral("We listened to them every night on tour, record %1.").arg(i);
        // 9 and 400 share no factor, so among any nine successive rows of one influence exactly
        // one is admiration. Even the five rows each influence gets with --quick (2,000 / 400)
        // therefore include explicit ones.
        init.relationType =
            i % 9 == 0 ? InfluenceRelationType::admiration : InfluenceRelationType::explicitInfluence;
        init.mediaType = QStringLiteral("written");
        init.directness = QStringLiteral("direct_quote");
        knowledge.insert(InfluenceEvidence(init));
    }
    if (!expectDone(knowledge.save().ok(), QStringLiteral("the evidence rows were not stored")))
        return;
    WebCanvasCard card;
    card.kind = QStringLiteral("artist");
    card.title = QStringLiteral("Nova Quartet");
    QList<double> fetchMs, rankMs;
    for (int round = 0; round < settings.rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // The subject is passed in lower case while the rows and the card say "Nova Quartet". A
        // lookup that matched no rows would leave nothing to rank and fail the count below.
        const QList<InfluenceEvidence> rows =
            InfluenceFlow::savedInfluenceEvidence(QStringLiteral("nova quartet"), knowledge, false, card);
        fetchMs.append(clock.nsecsElapsed() / 1e6);
        // Converting the rows falls between the two timings: the fetch time is already taken and
        // the clock restarts after the loop.
        QList<EvidenceDTO> dtos;
        dtos.reserve(rows.size());
        for (const InfluenceEvidence &row : rows)
            dtos.append(row.dto());
        clock.restart();
        const QList<ScoredInfluence> ranked = rankInfluences(dtos, 10);
        rankMs.append(clock.nsecsElapsed() / 1e6);
        // The best ten of the 400 influences the rows name, each an explicit influence in some row.
        if (!expectCount(ranked.size(), 10, QStringLiteral("influences ranked")))
            return;
    }
    // "--rounds 0", or a value that is not a number and so reads as 0, skips the loop and gets
    // here with empty lists; this stops before a median is taken of them.
    if (!expectDone(settings.rounds > 0, QStringLiteral("no rounds to time")))
        return;
    std::printf("%-44s %8.1f ms  (reading and filtering the %d rows: %.1f ms)  goal: ranking < 50 ms\n",
                "rank saved evidence before a pass, median", median(rankMs), settings.evidenceRows,
                median(fetchMs));
}

// Builds a finished reply, so that no model has to be asked for one. The round is part of each
// card's id, so the cards of one round never share an id with those of another.
QJsonObject curatedResult(const Settings &settings, int round) {
    QJsonArray items, edges;
    for (int i = 0; i < settings.resultCards; ++i)
        items.append(QJsonObject{
            {QStringLiteral("musicKitId"), QStringLiteral("r%1-%2").arg(round).arg(i)},
            {QStringLiteral("kind"), i % 3 == 0 ? QStringLiteral("artist") : QStringLiteral("album")},
            {QStringLiteral("title"), QStringLiteral("Result %1").arg(i)},
            {QStringLiteral("subtitle"), QStringLiteral("Performer %1").arg(i % 50)},
            {QStringLiteral("notes"), QStringLiteral("Why it belongs.")},
            {QStringLiteral("artworkUrl"), QStringLiteral("lirn-art://item/r%1").arg(i)},
            {QStringLiteral("evidence"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("sourceUrl"), QStringLiteral("https://example.org/%1").arg(i)}}}},
            {QStringLiteral("x"), 0},
            {QStringLiteral("y"), 0}});
    // Edges name their cards by position in items, and the modulo keeps both ends in range: with
    // 200 cards, edge 199 goes from 199 to 1394 % 200 = 194. No edge joins a card to itself while
    // the card count is even, since the ends differ by 6e + 1, which is odd. A count of 0 would
    // divide by zero once there are edges.
    for (int e = 0; e < settings.resultEdges; ++e)
        edges.append(QJsonObject{{QStringLiteral("fromIndex"), e % settings.resultCards},
                                 {QStringLiteral("toIndex"), (e * 7 + 1) % settings.resultCards},
                                 {QStringLiteral("relationType"), QStringLiteral("influence")},
                                 {QStringLiteral("label"), QStringLiteral("echoes")},
                                 {QStringLiteral("evidence"), QJsonArray()},
                                 {QStringLiteral("participants"), QJsonArray()}});
    return QJsonObject{{QStringLiteral("mode"), QStringLiteral("curateBoard")},
                       {QStringLiteral("zones"),
                        QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Roots")}}}},
                       {QStringLiteral("items"), items},
                       {QStringLiteral("edges"), edges}};
}

// Times two things per round in one view: putting a stored board on the page, and applying a
// result to that board. The bridge is declared before the view that points to it, so it is
// destroyed after it.
void applyResults(const Settings &settings, StoreContext &workspace, Defaults &defaults) {
    TldrawCanvasBridge bridge(defaults);
    // Accepts each snapshot without storing it, so this handler adds no write to the timings.
    bridge.onSnapshotChanged = [](const QUuid &, const QString &, qint64, bool) { return true; };
    TldrawCanvasView view(&bridge, LirnArtworkSchemeHandler::ArtworkLookup());
    // The view is given a size and shown because Chromium holds back the animation frames of a
    // page that is not visible.
    view.resize(1440, 900);
    view.show();
    // A missing page is tested first, which spares the 60 s wait for a bridge that could not
    // become ready.
    if (view.isShowingMissingPage() || !waitUntil([&] { return bridge.isReady(); }, 60000, kPollMs)) {
        reportMissingPage();
        workNotDone(QStringLiteral("the canvas page did not load"));
        return;
    }
    QWebEnginePage *page = view.webPage();
    // Made once and reused, so every round loads the same document and making it is not timed.
    const QString document = syntheticBoardDocument(page, settings.boardCards, settings.boardEdges);
    if (!expectDone(!document.isEmpty(), QStringLiteral("the page made no board document")))
        return;
    CloudLLMClient client(defaults, SharedNetwork::application());
    LLMConfiguration config{AIProviderKind::gemini, QString(), QStringLiteral("model"), QString()};
    QList<double> loadMs, applyMs;
    for (int round = 0; round < settings.rounds; ++round) {
        // Each round gets a board of its own, so the document it loads holds none of the cards an
        // earlier result added.
        CanvasBoard board(QStringLiteral("Bench %1").arg(round), QString(),
                          QStringLiteral("square.grid.2x2"));
        board.tldrawSnapshotJSON = document;
        workspace.insert(board);
        // Saved before the clock starts, which keeps this write out of the load time. The session
        // below gets only the board's id, together with the workspace through its research page.
        if (!expectDone(workspace.save().ok(),
                        QStringLiteral("round %1: the board was not stored").arg(round)))
            return;
        QElapsedTimer clock;
        clock.start();
        view.setBoard(board);
        const QString loaded =
            QStringLiteral("window.lirnBridge.getManifest().length >= %1").arg(settings.boardCards);
        if (!expectDone(waitUntil([&] { return evaluate(page, loaded).toBool(); }, 60000, kPollMs),
                        QStringLiteral("round %1: the board was not loaded within 60 s").arg(round)))
            return;
        // Whole milliseconds are enough for a goal of hundreds; the ranking above, with its
        // smaller goal, uses nanoseconds.
        loadMs.append(clock.elapsed());

        // The session shares ownership of this page, which refers to the bridge and the workspace;
        // both outlive the round. Page, session and payload are all made before the clock
        // restarts, so only finish and the drawing are timed.
        auto research = std::make_shared<BridgeResearchPage>(bridge, workspace);
        ResearchSession session(QUuid::createUuid(), ResearchAction::curate, config, board.id, {}, research,
                                client);
        const QJsonObject payload = curatedResult(settings, round);
        // Waits for the board's cards plus the result's: 1,000 + 200 = 1,200 by default, 100 + 20
        // = 120 with --quick.
        const QString drawn = QStringLiteral("window.lirnBridge.getManifest().length >= %1 && "
                                             "document.querySelectorAll('.react-flow__edge').length > 0")
                                  .arg(settings.boardCards + settings.resultCards);
        clock.restart();
        // waitFor runs an event loop until the coroutine ends, so messages to and from the page
        // are still handled meanwhile.
        const Result<void, ResearchError> finished = QCoro::waitFor(session.finish(payload));
        if (!expectDone(finished.ok(), QStringLiteral("round %1: the result was not applied").arg(round)))
            return;
        // A round that never drew would count the wait, not the work: it fails the run.
        if (!expectDone(waitUntil([&] { return evaluate(page, drawn).toBool(); }, 60000, kPollMs),
                        QStringLiteral("round %1: the result was not drawn within 60 s").arg(round)))
            return;
        applyMs.append(clock.elapsed());
    }
    if (!expectDone(settings.rounds > 0, QStringLiteral("no rounds to time")))
        return;
    std::printf("%-44s %8.0f ms  (%d cards, %d connections)\n", "bare board load, median", median(loadMs),
                settings.boardCards, settings.boardEdges);
    std::printf("%-44s %8.0f ms  (%d matched cards, %d connections, stored and drawn)  goal: < 400 ms\n",
                "apply a research result, median", median(applyMs), settings.resultCards,
                settings.resultEdges);
}

} // namespace

// Sets up the web engine, the settings and the stores, then runs both parts. Arguments it does not
// know are skipped.
int main(int argc, char **argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        // --quick replaces all the settings, so the order counts: "--quick --rounds 3" runs three
        // rounds, "--rounds 3 --quick" one. A --rounds with nothing after it is ignored.
        if (qstrcmp(argv[i], "--quick") == 0)
            settings = Settings{2000, 100, 100, 20, 30, 1};
        else if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            settings.rounds = QByteArray(argv[++i]).toInt();
    }
    prepareWebEngineEnvironment();
    // Qt WebEngine wants custom URL schemes registered before the application object exists.
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    // Declared before the settings and the stores, so the folder is removed only after both are
    // destroyed.
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    Defaults defaults(dir.filePath(QStringLiteral("Lirn.conf")));
    auto storage = LirnStorage::open(dir.filePath(QStringLiteral("stores")));
    if (!expectDone(storage.ok(), QStringLiteral("the stores did not open")))
        return benchExitStatus();
    std::printf("research benchmark\n");
    // A failed check ends only its own part: the results are still applied when the ranking
    // failed, and the exit status reports the failure at the end.
    rankEvidence(settings, storage.value()->knowledge());
    applyResults(settings, storage.value()->workspace(), defaults);
    return benchExitStatus();
}
