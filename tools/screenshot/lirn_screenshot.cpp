// Takes the README's picture of the main window: starts the real application (the same
// composition as the lirn program) on the data folder it is given, with a board of a few
// cards open, waits until the page has drawn it and writes the window to a PNG file.
//
// Usage: lirn_screenshot <output.png>   (run by scripts/screenshot, on temporary XDG folders)

#include "app/LirnApp.h"
#include "app/LirnMainWindow.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "core/Defaults.h"
#include "store/CanvasEdge.h"
#include "store/CanvasNode.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/BenchWait.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/ContentView.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>

#include <cstdio>

using namespace lirn;
using lirn::bench::pause;
using lirn::bench::waitUntil;

namespace {

/// A board with a handful of cards and connections, laid out by the page from its records.
bool seedBoard() {
    StoreResult<std::unique_ptr<LirnStorage>> opened = LirnStorage::open(LirnStorage::standardDataHome());
    if (!opened)
        return false;
    StoreContext &workspace = (*opened)->workspace();
    CanvasBoard board(QStringLiteral("Late night jazz"), QString(), QStringLiteral("square.grid.2x2"));
    workspace.insert(board);
    struct Card {
        CanvasNodeKind kind;
        const char *title;
        const char *subtitle;
        double x, y;
    };
    const Card cards[] = {
        {CanvasNodeKind::album, "Blue Hour Sessions", "The Harbour Quartet", -260, -120},
        {CanvasNodeKind::song, "Night Ferry", "Mara Lind", 60, -180},
        {CanvasNodeKind::artist, "Mara Lind", "", 320, -40},
        {CanvasNodeKind::song, "Lanterns on the Water", "The Harbour Quartet", -200, 140},
        {CanvasNodeKind::album, "Tidal Notes", "Ossian Bay Trio", 120, 160},
        {CanvasNodeKind::note, "Start with the slow ones", "", -520, 20},
    };
    QList<CanvasNode> nodes;
    for (const Card &card : cards) {
        CanvasNodeInit init;
        init.kind = card.kind;
        init.title = QString::fromUtf8(card.title);
        init.subtitle = QString::fromUtf8(card.subtitle);
        init.x = card.x;
        init.y = card.y;
        CanvasNode node(init);
        node.boardID = board.id;
        nodes.append(node);
        workspace.insert(node);
    }
    const std::pair<int, int> links[] = {{0, 3}, {1, 2}, {0, 1}, {4, 1}};
    for (const auto &[from, to] : links) {
        const CanvasEdge edge(nodes.at(from).id, nodes.at(to).id, QStringLiteral("Influenced"), false,
                              board.id);
        workspace.insert(edge);
    }
    if (!workspace.save().ok())
        return false;
    Defaults defaults;
    defaults.setValue(windowkeys::openBoardIDs, windowkeys::boardIDText(board.id));
    defaults.setValue(windowkeys::lastBoardID, windowkeys::boardIDText(board.id));
    defaults.setValue(QStringLiteral("setup.complete"), true);
    return defaults.sync();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lirn_screenshot <output.png>\n");
        return 2;
    }
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lirn"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lirn"));
    if (!seedBoard()) {
        std::fprintf(stderr, "Could not prepare the board in the data folder.\n");
        return 1;
    }
    LirnApp app;
    if (app.start() >= 0 || !app.window())
        return 1;
    // The launch reads the keychain first; without an Apple Music sign-in it shows the setup,
    // which the picture skips as its finish button would.
    if (!waitUntil([&] { return app.hasLaunched(); }, 30000))
        return 1;
    if (app.isShowingSetup())
        app.finishSetup();
    ContentView *content = app.contentView();
    if (!content || !content->bridge())
        return 1;
    app.window()->resize(1440, 900);
    // The window opens on Browse; All Boards twice goes to the boards home and back to the board.
    CommandCenter::defaultCenter().post(CommandCenter::showHomeName);
    CommandCenter::defaultCenter().post(CommandCenter::showHomeName);
    TldrawCanvasBridge *bridge = content->bridge();
    if (!waitUntil([&] { return bridge->isReady() && bridge->currentBoardID() && content->isBoardShowing(); },
                   60000)) {
        std::fprintf(stderr, "The canvas page did not show the board; is canvas-web built?\n");
        return 1;
    }
    // Let the page lay out the cards and fit them in view.
    pause(1500);
    bridge->runScript(QStringLiteral("window.lirnBridge?.zoomToFit()"));
    pause(1200);
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!app.window()->grab().save(path, "PNG")) {
        std::fprintf(stderr, "Could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("Wrote %s\n", argv[1]);
    return 0;
}
