#include "SoakWorld.h"

#include "ai/AISettingsKeys.h"
#include "ai/AISettingsStore.h"
#include "app/LirnApp.h"
#include "app/LirnMainWindow.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "core/StateKeys.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "support/BenchCheck.h"
#include "support/BenchPage.h"
#include "support/BenchWait.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"

#include "PrivateKeyring.h"
#include "canvas/host/CanvasUrlSchemes.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QSslConfiguration>

namespace lirn::bench {

namespace {
const QString providerKey = QStringLiteral("soak-key");
}

SoakWorld::SoakWorld() {
    // Research never reaches the maker's shared server from a benchmark.
    qputenv("LIRN_KNOWLEDGE_DISABLE", "1");
    // The fake reads its fixtures under this folder: the copy built into the program.
    qputenv("LIRN_SOURCE_DIR", ":");
    m_music = std::make_unique<test::AppleMusicFake>(m_certificate.serverConfiguration());
    m_chat.setExpectedKey(providerKey);
}

SoakWorld::~SoakWorld() {
    m_app.reset();
}

bool SoakWorld::launch() {
    if (!expectDone(m_certificate.isValid() && m_music->isListening() && artwork().isListening() &&
                        m_chat.server().isListening(),
                    QStringLiteral("the loopback fakes did not start")))
        return false;
    // The app's own downloads of artwork (the boards home, Browse) verify the certificate as
    // any other; only this process knows it as an authority.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(m_certificate.certificate());
    QSslConfiguration::setDefaultConfiguration(tls);
    {
        // What a user set up before: the account, the service's address, a research provider.
        applemusic::AppleMusicTokenStore tokens;
        if (!expectDone(
                QCoro::waitFor(tokens.setDeveloperToken(test::AppleMusicFake::developerToken())).ok() &&
                    QCoro::waitFor(tokens.setMusicUserToken(test::AppleMusicFake::musicUserToken())).ok(),
                QStringLiteral("the account's tokens were not stored in the keyring")))
            return false;
        Defaults defaults;
        defaults.setValue(applemusic::AppleMusicClient::baseUrlKey(), m_music->baseURL().toString());
        defaults.setValue(AISettingsKeys::openRouterBaseURL(), QString(m_chat.baseURL() + u'/'));
        defaults.setValue(statekeys::setupComplete(), true);
        defaults.setValue(statekeys::musicConnected(), true);
        AISettingsStore ai(defaults);
        ai.setProvider(AIProviderKind::openRouter);
        ai.setApiKey(providerKey);
        if (!expectDone(waitUntil([&] { return !ai.keychainBusy(); }, 10000),
                        QStringLiteral("the provider's key was not stored in the keyring")))
            return false;
        if (!expectDone(defaults.sync(), QStringLiteral("the settings were not written")))
            return false;
    }
    m_app = std::make_unique<LirnApp>();
    if (!expectDone(m_app->start() == -1, QStringLiteral("the app did not start")))
        return false;
    if (!expectDone(waitUntil([this] { return m_app->hasLaunched() && m_app->contentView(); }, 30000),
                    QStringLiteral("the app did not show its main window")))
        return false;
    // The offscreen screen is 800 × 600, where the window opens maximized; the figures are for
    // the window a user has on a screen with room for it.
    m_app->window()->setWindowState(Qt::WindowNoState);
    m_app->window()->resize(1280, 800);
    if (!expectDone(waitUntil([this] { return m_app->music()->isAuthorized(); }, 30000),
                    QStringLiteral("the app did not sign in against the fake")))
        return false;
    view().createBoard();
    const std::optional<QUuid> first = view().tabs().selectedBoardID();
    if (!first || !waitUntilShowing(*first, QStringLiteral("the first board"))) {
        reportMissingPage();
        return false;
    }
    // The first board is empty: no artwork was asked for yet.
    m_trust.watch(page());
    return true;
}

ContentView &SoakWorld::view() const {
    return *m_app->contentView();
}

TldrawCanvasBridge &SoakWorld::bridge() const {
    return *m_app->bridge();
}

QWebEnginePage *SoakWorld::page() const {
    TldrawCanvasView *canvas = view().canvasView();
    return canvas ? canvas->webPage() : nullptr;
}

bool SoakWorld::isShowing(const QUuid &boardID) const {
    return bridge().isReady() && bridge().currentBoardID() == boardID && !view().tabs().isSwitchingBoards() &&
           view().isBoardShowing();
}

bool SoakWorld::waitUntilShowing(const QUuid &boardID, const QString &step) const {
    return expectDone(waitUntil([&] { return isShowing(boardID); }, 60000, kPollMs),
                      QStringLiteral("%1: the board did not show within 60 s").arg(step));
}

int SoakWorld::pageItemCount() const {
    QWebEnginePage *shown = page();
    if (!shown)
        return -1;
    const QVariant count = evaluate(shown, QStringLiteral("window.lirnBridge.getManifest().length"));
    return count.isValid() ? count.toInt() : -1;
}

int runInPrivateSession(int argc, char **argv, const std::function<int()> &run) {
    // The run outside only starts the run inside, and hands it its own environment as it found
    // it: what the engine's set-up puts there for the engine's helpers alone would otherwise
    // reach the app's own process inside, as if the user had set it.
    if (!PrivateKeyring::isInside()) {
        QCoreApplication outside(argc, argv);
        return PrivateKeyring::runInsideIfOutside().value_or(benchExitStatus());
    }
    prepareWebEngineEnvironment();
    registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    PrivateKeyring keyring;
    if (!keyring.start())
        return benchExitStatus();
    return run();
}

} // namespace lirn::bench
