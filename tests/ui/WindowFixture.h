#pragma once

#include "ai/AISettingsStore.h"
#include "ai/CloudLLMClient.h"
#include "canvas/BridgeMapPage.h"
#include "canvas/BridgeResearchPage.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/WaitUntil.h"
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "music/MusicServiceResearchCatalog.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "platform/network/SharedNetwork.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/TempXdg.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace lirn::test {

/// The main window's content on real store files and real defaults in a temporary folder,
/// with the real bridge and the services the window is given. window() builds the content the
/// way the application does; reopen() builds it again on the same files, as a restart would.
struct WindowFixture {
    TempXdg xdg;
    std::unique_ptr<Defaults> defaults =
        std::make_unique<Defaults>(xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf"));
    std::unique_ptr<LirnStorage> storage = LirnStorage::open(xdg.dataHome()).value();
    // The real music service, not signed in: its error and status lines are the window's.
    std::unique_ptr<applemusic::AppleMusicTokenStore> tokens =
        std::make_unique<applemusic::AppleMusicTokenStore>(QStringLiteral("lirn.test.window"), nullptr);
    std::unique_ptr<applemusic::AppleMusicClient> client =
        std::make_unique<applemusic::AppleMusicClient>(tokens.get(), SharedNetwork::application());
    std::unique_ptr<applemusic::AppleMusicPlayer> player =
        std::make_unique<applemusic::AppleMusicPlayer>(client.get());
    std::unique_ptr<applemusic::MusicAuthorization> authorization =
        std::make_unique<applemusic::MusicAuthorization>(tokens.get());
    std::unique_ptr<MusicService> music =
        std::make_unique<MusicService>(client.get(), player.get(), authorization.get(), defaults.get());
    // Research never reaches the maker's shared server from a test.
    bool sharedServerOff = qputenv("LIRN_KNOWLEDGE_DISABLE", "1");
    std::unique_ptr<AISettingsStore> aiSettings = std::make_unique<AISettingsStore>(*defaults);
    std::unique_ptr<CloudLLMClient> llmClient =
        std::make_unique<CloudLLMClient>(*defaults, SharedNetwork::application());
    std::unique_ptr<TldrawCanvasBridge> bridge = std::make_unique<TldrawCanvasBridge>(*defaults);
    std::unique_ptr<OmbrelResearchService> research = makeResearch();
    std::unique_ptr<BridgeMapPage> mapPage = std::make_unique<BridgeMapPage>(*bridge);
    std::unique_ptr<EmbeddingService> embedding = makeEmbedding();
    std::unique_ptr<ContentView> view;
    QString resourceRoot;
    /// Another music service for the window (a signed-in one); none: the fixture's own.
    MusicService *musicOverride = nullptr;
    /// The canvas's artwork lookup (item id to image link); none: every item is unknown.
    LirnArtworkSchemeHandler::ArtworkLookup artwork;
    /// Whether the window gets the AI settings (its drawer then edits them).
    bool withAISettings = false;

    ContentView &window() {
        ContentView::Environment environment;
        environment.workspace = &storage->workspace();
        environment.defaults = defaults.get();
        environment.resourceRoot = resourceRoot;
        environment.artwork = artwork;
        view =
            std::make_unique<ContentView>(&storage->knowledge(), musicOverride ? musicOverride : music.get(),
                                          withAISettings ? aiSettings.get() : nullptr, research.get(),
                                          embedding.get(), bridge.get(), environment);
        view->resize(1280, 800);
        return *view;
    }

    /// The window at the given size, shown and active (the keyboard goes to it); null when the
    /// window system did not make it active.
    ContentView *activeWindow(QSize size) {
        ContentView &shown = window();
        shown.resize(size);
        shown.show();
        shown.activateWindow();
        return QTest::qWaitForWindowActive(&shown) ? &shown : nullptr;
    }

    /// A restart: the window, the bridge and the stores go, and come back on the same files
    /// (the defaults object stays: it reads and writes the same file).
    ContentView &reopen() {
        view.reset();
        bridge.reset();
        storage.reset();
        storage = LirnStorage::open(xdg.dataHome()).value();
        bridge = std::make_unique<TldrawCanvasBridge>(*defaults);
        research = makeResearch();
        embedding.reset();
        mapPage = std::make_unique<BridgeMapPage>(*bridge);
        embedding = makeEmbedding();
        return window();
    }

    /// The research service as the application composes it, on this fixture's stores and bridge.
    std::unique_ptr<OmbrelResearchService> makeResearch() {
        return std::make_unique<OmbrelResearchService>(
            *llmClient, *aiSettings, storage->workspace(), storage->knowledge(),
            std::make_shared<BridgeResearchPage>(*bridge, storage->workspace()),
            std::make_shared<MusicServiceResearchCatalog>(music.get()));
    }

    /// The sonic map's service as the application composes it, on this fixture's stores and page.
    std::unique_ptr<EmbeddingService> makeEmbedding() {
        return std::make_unique<EmbeddingService>(*mapPage, music->catalog(), storage->knowledge(),
                                                  storage->workspace(), *defaults,
                                                  SharedNetwork::application());
    }

    QString musicError() const { return music->lastError().value_or(QString()); }

    /// A stored board of this name; its document, when given, is what the page loads.
    CanvasBoard addBoard(const QString &name, const QString &document = QString()) {
        CanvasBoard board(name, QString(), QStringLiteral("square.grid.2x2"));
        if (!document.isEmpty())
            board.tldrawSnapshotJSON = document;
        storage->workspace().insert(board);
        [[maybe_unused]] const bool saved = storage->workspace().save().ok();
        return board;
    }

    /// The boards as a fresh connection to the same file reads them.
    QList<CanvasBoard> storedBoards() const {
        std::unique_ptr<LirnStorage> reopened = LirnStorage::open(xdg.dataHome()).value();
        return reopened->workspace().fetch<CanvasBoard>().value();
    }
    std::optional<CanvasBoard> storedBoard(const QUuid &id) const {
        for (const CanvasBoard &board : storedBoards())
            if (board.id == id)
                return board;
        return std::nullopt;
    }
};

/// Holds the workspace file locked (another writer's open transaction) while it lives.
class WorkspaceLock {
public:
    explicit WorkspaceLock(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
        db.setDatabaseName(path);
        m_locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~WorkspaceLock() {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName());
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName());
    }
    bool isLocked() const { return m_locked; }

private:
    static QString connectionName() { return QStringLiteral("workspace-lock"); }
    bool m_locked = false;
};

/// Waits until the window has ended every board switch and tab close it began.
inline bool waitForSwitches(ContentView &view) {
    return waitUntil([&] { return !view.tabs().isSwitchingBoards() && view.tabs().closingTabs().isEmpty(); },
                     10000);
}

} // namespace lirn::test
