// Takes the README's pictures of the main window: starts the real application (the same
// composition as the lirn program) on the data folder it is given, with boards of a few cards
// and some cited evidence, and writes the Browse screen, the boards home and then the window
// with a board open to PNG files, each once the window has drawn it with all its covers; then,
// when asked, the settings drawer over the board and an empty state of Browse (a search that
// matches nothing) at a small window size of 1024 × 700, where fit matters most. The covers
// come from a small image host on loopback, as any web cover would.
//
// Usage: lirn_screenshot <board.png> [<browse.png> [<home.png> [<settings.png> [<empty.png>]]]]
// (run by scripts/screenshot, on temporary XDG folders)

#include "app/LirnApp.h"
#include "app/LirnMainWindow.h"
#include "browse/BrowseArtwork.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "core/Defaults.h"
#include "core/IDText.h"
#include "store/CanvasEdge.h"
#include "store/CanvasNode.h"
#include "store/InfluenceEvidence.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/BenchWait.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/home/BrowseView.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/ContentView.h"
#include "ui/window/Motion.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

using namespace lirn;
using lirn::bench::pause;
using lirn::bench::waitUntil;

namespace {

bool seedBrowse(StoreContext &workspace, StoreContext &knowledge, const QUrl &coverHost);

/// A board with a handful of cards and connections, laid out by the page from its records.
bool seedBoard(const QUrl &coverHost) {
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
    if (!workspace.save().ok() || !seedBrowse(workspace, (*opened)->knowledge(), coverHost))
        return false;
    Defaults defaults;
    defaults.setValue(windowkeys::openBoardIDs, idText(board.id));
    defaults.setValue(windowkeys::lastBoardID, idText(board.id));
    defaults.setValue(QStringLiteral("setup.complete"), true);
    return defaults.sync();
}

/// An album as a music card of a board document, with a cover address of its own.
struct Album {
    const char *title;
    const char *artist;
    QColor from;
    QColor to;
};

const Album albums[] = {
    {"Blue Hour Sessions", "The Harbour Quartet", QColor(0x1d, 0x3b, 0x6e), QColor(0x5f, 0x9e, 0xd8)},
    {"Tidal Notes", "Ossian Bay Trio", QColor(0x0e, 0x4d, 0x4a), QColor(0x8f, 0xd3, 0xb5)},
    {"Paper Lanterns", "Mara Lind", QColor(0x7a, 0x2e, 0x1f), QColor(0xf2, 0xa6, 0x5a)},
    {"Low Tide Hymns", "Ossian Bay Trio", QColor(0x2b, 0x20, 0x4f), QColor(0xb3, 0x8c, 0xe6)},
    {"Quiet Machines", "Ines Corvo", QColor(0x33, 0x33, 0x3a), QColor(0xd6, 0xd1, 0xc4)},
    {"North Window", "Mara Lind", QColor(0x12, 0x44, 0x2f), QColor(0xe0, 0xd2, 0x6e)},
    {"Salt & Cedar", "The Harbour Quartet", QColor(0x5a, 0x1e, 0x3c), QColor(0xf0, 0x8c, 0x9a)},
};

/// The album's file name on the cover host: its title in small letters, other signs as "-".
QString coverName(const Album &album) {
    QString name = QString::fromUtf8(album.title).toLower();
    for (QChar &c : name)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    return name + QStringLiteral(".png");
}

QString coverAddress(const Album &album, const QUrl &coverHost) {
    return coverHost.toString() + QStringLiteral("/covers/") + coverName(album);
}

/// A cover drawn here, so that the picture needs no image host.
QByteArray coverImage(const Album &album) {
    QImage image(512, 512, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wash(0, 0, 512, 512);
    wash.setColorAt(0, album.from);
    wash.setColorAt(1, album.to);
    painter.fillRect(image.rect(), wash);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 46));
    painter.drawEllipse(QPointF(360, 170), 120, 120);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRect(0, 380, 512, 132);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Boards whose documents hold albums with covers on the cover host, and evidence citing them.
bool seedBrowse(StoreContext &workspace, StoreContext &knowledge, const QUrl &coverHost) {
    const char *boardNames[] = {"Harbour sounds", "Quiet records"};
    for (int b = 0; b < 2; ++b) {
        QJsonArray nodes;
        int index = 0;
        for (const Album &album : albums) {
            if (index++ % 2 != b)
                continue;
            const QJsonObject data{{QStringLiteral("kind"), QStringLiteral("album")},
                                   {QStringLiteral("title"), QString::fromUtf8(album.title)},
                                   {QStringLiteral("subtitle"), QString::fromUtf8(album.artist)},
                                   {QStringLiteral("artworkUrl"), coverAddress(album, coverHost)}};
            nodes.append(
                QJsonObject{{QStringLiteral("id"), QString::fromUtf8(album.title)},
                            {QStringLiteral("type"), QStringLiteral("music")},
                            {QStringLiteral("position"),
                             QJsonObject{{QStringLiteral("x"), index * 220}, {QStringLiteral("y"), 0}}},
                            {QStringLiteral("data"), data}});
        }
        const QJsonObject document{{QStringLiteral("version"), QStringLiteral("reactflow-1")},
                                   {QStringLiteral("nodes"), nodes},
                                   {QStringLiteral("edges"), QJsonArray{}}};
        CanvasBoard board(QString::fromUtf8(boardNames[b]), QString(), QStringLiteral("square.grid.2x2"));
        board.tldrawSnapshotJSON = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
        board.cachedItemCount = nodes.size();
        workspace.insert(board);
    }
    const char *evidence[][3] = {
        {"The Harbour Quartet", "Ossian Bay Trio", "Tidal Notes"},
        {"Mara Lind", "Ossian Bay Trio", "Low Tide Hymns"},
        {"Ines Corvo", "Mara Lind", "Paper Lanterns"},
        {"The Harbour Quartet", "Mara Lind", "North Window"},
        {"Ossian Bay Trio", "The Harbour Quartet", "Blue Hour Sessions"},
    };
    int n = 0;
    for (const auto &row : evidence) {
        InfluenceEvidenceInit init;
        init.subjectArtist = QString::fromUtf8(row[0]);
        init.influencedArtist = QString::fromUtf8(row[1]);
        init.artistWork = QString::fromUtf8(row[2]);
        init.sourceURL = QStringLiteral("https://press.lirn.example/interview-") + QString::number(++n);
        init.sourceTitle = QStringLiteral("Interview");
        knowledge.insert(InfluenceEvidence(init));
    }
    return workspace.save().ok() && knowledge.save().ok();
}

/// Serves every album's cover at /covers/<name>; an unknown name is not found.
bool startCoverHost(QHttpServer &host, QUrl &address) {
    host.route(QStringLiteral("/covers/<arg>"), [](const QString &name) {
        for (const Album &album : albums)
            if (coverName(album) == name)
                return QHttpServerResponse("image/png", coverImage(album));
        return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
    });
    const quint16 port = host.listen(QHostAddress::LocalHost);
    address = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    return port != 0;
}

/// Waits until every cover of these addresses is decoded in memory, so that the picture shows
/// no cell still waiting for its image; false (with a message) when one never arrives.
bool waitForCovers(const QStringList &addresses) {
    const BrowseArtwork &artwork = BrowseArtwork::shared();
    const bool arrived = waitUntil(
        [&] {
            return std::all_of(addresses.cbegin(), addresses.cend(), [&](const QString &address) {
                return artwork.cachedCover(QUrl(address, QUrl::StrictMode)).has_value();
            });
        },
        30000);
    if (!arrived)
        std::fprintf(stderr, "A cover did not arrive from the cover host.\n");
    return arrived;
}

/// Writes the window's picture to path; false (with a message) when it cannot.
bool savePicture(QWidget *window, const char *path) {
    if (!window->grab().save(QString::fromLocal8Bit(path), "PNG")) {
        std::fprintf(stderr, "Could not write %s\n", path);
        return false;
    }
    std::printf("Wrote %s\n", path);
    return true;
}

/// Waits until the screen has faded in all the way.
bool waitForStill(const QWidget *screen) {
    return waitUntil([&] { return !Transition::isRunning(screen); }, 30000);
}

/// The covers of the Discover shelves the Browse screen shows.
QStringList discoverCovers(const BrowseView &browse) {
    QStringList addresses;
    for (const BrowseAlbumGroup &shelf : browse.library().discoverSections)
        for (const BrowseRecord &record : shelf.items)
            if (record.cover)
                addresses.append(*record.cover);
    return addresses;
}

/// Every cover of the boards' collages.
QStringList collageCovers(const QUrl &coverHost) {
    QStringList addresses;
    for (const Album &album : albums)
        addresses.append(coverAddress(album, coverHost));
    return addresses;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lirn_screenshot <board.png> [<browse.png> [<home.png> [<settings.png> "
                             "[<empty.png>]]]]\n");
        return 2;
    }
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lirn"));
    QCoreApplication::setOrganizationName(QStringLiteral("Lirn"));
    QHttpServer coverHost;
    QUrl coverAddressBase;
    if (!startCoverHost(coverHost, coverAddressBase)) {
        std::fprintf(stderr, "Could not start the cover host.\n");
        return 1;
    }
    if (!seedBoard(coverAddressBase)) {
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
    if (argc > 2) {
        // The window opens on Browse: wait for its collection and the covers of its shelves.
        BrowseView *browse = content->findChild<BrowseView *>();
        if (!browse || !waitUntil([&] { return !browse->loading() && !browse->resolving(); }, 30000)) {
            std::fprintf(stderr, "The Browse screen did not show its collection.\n");
            return 1;
        }
        if (!waitForCovers(discoverCovers(*browse)) || !waitForStill(browse))
            return 1;
        if (!app.window()->grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "Could not write %s\n", argv[2]);
            return 1;
        }
        std::printf("Wrote %s\n", argv[2]);
    }
    // The window opens on Browse; All Boards twice goes to the boards home and back to the board.
    CommandCenter::defaultCenter().post(CommandCenter::showHomeName);
    if (argc > 3) {
        if (!waitUntil([&] { return content->isBoardsHomeVisible(); }, 30000)) {
            std::fprintf(stderr, "The boards home did not show.\n");
            return 1;
        }
        // The open board's card count is the page's, reported once it has loaded the board;
        // the collages ask for their covers as they are first drawn.
        const bool counted = waitUntil(
            [&] {
                return std::all_of(content->saving().boards().cbegin(), content->saving().boards().cend(),
                                   [](const CanvasBoard &board) { return board.cachedItemCount > 0; });
            },
            60000);
        if (!counted) {
            std::fprintf(stderr, "The canvas page did not count the board's cards; is canvas-web built?\n");
            return 1;
        }
        if (!waitForCovers(collageCovers(coverAddressBase)) ||
            !waitForStill(content->findChild<BoardsHomeView *>()))
            return 1;
        if (!app.window()->grab().save(QString::fromLocal8Bit(argv[3]), "PNG")) {
            std::fprintf(stderr, "Could not write %s\n", argv[3]);
            return 1;
        }
        std::printf("Wrote %s\n", argv[3]);
    }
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
    if (argc > 4) {
        // The settings drawer over the board, in a small window.
        app.window()->resize(1024, 700);
        content->openRightDrawer(RightPanelTab::settings);
        pause(800);
        if (!savePicture(app.window(), argv[4]))
            return 1;
    }
    if (argc > 5) {
        // Browse's empty state: a search for albums that matches nothing.
        content->closeRightDrawer();
        CommandCenter::defaultCenter().post(CommandCenter::browseName);
        BrowseView *browse = content->findChild<BrowseView *>();
        if (!browse || !waitUntil([&] { return content->isBrowseVisible(); }, 30000))
            return 1;
        browse->show(BrowseSection::albums, std::nullopt, false);
        browse->setQuery(QStringLiteral("no album is called this"));
        if (!waitForStill(browse))
            return 1;
        pause(800);
        if (!savePicture(app.window(), argv[5]))
            return 1;
    }
    return 0;
}
