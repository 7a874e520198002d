#include "app/LirnApp.h"

#include "ai/AISettingsStore.h"
#include "ai/CloudLLMClient.h"
#include "app/AboutWindow.h"
#include "app/LirnMainWindow.h"
#include "app/MainMenuBar.h"
#include "app/QuitController.h"
#include "app/WebEngineCheck.h"
#include "canvas/BridgeMapPage.h"
#include "canvas/BridgeResearchPage.h"
#include "canvas/MusicServiceCanvasSource.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/MusicArtworkLookup.h"
#include "core/Defaults.h"
#include "core/Detach.h"
#include "core/StateKeys.h"
#include "knowledge/WikipediaService.h"
#include "music/MusicService.h"
#include "music/MusicServiceResearchCatalog.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/desktop/Alerts.h"
#include "platform/desktop/DesktopPortalSettings.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/memory/IdleHeapTrim.h"
#include "platform/network/SharedNetwork.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "ui/ShellResources.h"
#include "ui/drawer/AppIconChoice.h"
#include "ui/drawer/SettingsView.h"
#include "ui/onboarding/FirstLaunchView.h"
#include "ui/onboarding/LibrarySetup.h"
#include "ui/signin/SignInCoordinator.h"
#include "ui/window/CommandCenter.h"
#include "ui/window/ContentView.h"
#include "ui/window/PlainText.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStatusBar>

#include <cstdio>

namespace lirn {

LirnApp::LirnApp(QObject *parent) : QObject(parent) {}

LirnApp::~LirnApp() {
    // The windows go first: they point into the services.
    delete m_about;
    m_window.reset();
}

MainMenuBar *LirnApp::menus() const {
    return m_menus;
}

LibrarySetup *LirnApp::librarySetup() const {
    return m_setup;
}

AboutWindow *LirnApp::aboutWindow() const {
    return m_about;
}

ContentView *LirnApp::contentView() const {
    return m_window && !m_needsSetup ? qobject_cast<ContentView *>(m_window->content()) : nullptr;
}

QString LirnApp::storeFailureText() {
    return QStringLiteral("Lirn could not open its data stores.");
}

bool LirnApp::needsSetup(applemusic::MusicAuthorizationStatus status, bool hasBoards,
                         const Defaults &defaults) {
    if (status != applemusic::MusicAuthorizationStatus::authorized)
        return true;
    return !hasBoards && !defaults.boolean(statekeys::setupComplete());
}

void LirnApp::reportFatal(const QString &text, const QString &detail) {
    // Always on stderr too, so a failed start is never silent, with or without a screen.
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(detail));
    std::fflush(stderr);
    if (!canShowModalAlerts())
        return;
    QMessageBox alert(QMessageBox::Critical, QStringLiteral("Lirn"), text, QMessageBox::Ok);
    alert.setInformativeText(detail);
    showPlainTexts(&alert);
    alert.exec();
}

bool LirnApp::openStores() {
    StoreResult<std::unique_ptr<LirnStorage>> opened = LirnStorage::open(LirnStorage::standardDataHome());
    if (!opened) {
        reportFatal(storeFailureText(), opened.error().message());
        return false;
    }
    m_storage = std::move(*opened);
    // A failed count counts as boards present, so that nobody is sent through onboarding again.
    const StoreResult<qint64> boards = m_storage->workspace().count<CanvasBoard>();
    m_hadBoards = !boards || *boards > 0;
    return true;
}

void LirnApp::createServices() {
    // The network first: every client sends through it, including the caches made on first use.
    m_network = std::make_unique<SharedNetwork>();
    SharedNetwork::setApplication(*m_network);
    m_defaults = std::make_unique<Defaults>();
    watchSettingsWrites();
    m_portal = std::make_unique<DesktopPortalSettings>();
    m_theme = std::make_unique<Theme>(m_defaults.get(), m_portal.get());
    // The encyclopedia client has one shared instance; its host is a setting.
    WikipediaService::shared().applySettings(*m_defaults);

    // The music service first, on our own Apple Music layer.
    m_tokens = std::make_unique<applemusic::AppleMusicTokenStore>();
    m_client = std::make_unique<applemusic::AppleMusicClient>(m_tokens.get(), *m_network);
    m_client->applySettings(*m_defaults);
    m_player = std::make_unique<applemusic::AppleMusicPlayer>(m_client.get());
    m_authorization = std::make_unique<applemusic::MusicAuthorization>(m_tokens.get());
    m_music = std::make_unique<MusicService>(m_client.get(), m_player.get(), m_authorization.get(),
                                             m_defaults.get());

    // The sign-in stands in for the system's prompt, and comes back when a token is refused.
    m_signIn = std::make_unique<signin::SignInCoordinator>(m_tokens.get(), *m_defaults);
    m_signIn->watch(m_client.get());
    signin::SignInCoordinator *signIn = m_signIn.get();
    m_authorization->setSignInHandler(
        [signIn](applemusic::SignInReason reason) { return signIn->signIn(reason); });

    m_quit = std::make_unique<QuitController>();
    createReplaceableServices();
}

void LirnApp::createReplaceableServices() {
    // The AI settings, the research service and the sonic map's service (which reads its saved
    // lenses), then the canvas bridge, which reaches the music service for previews and artwork.
    m_aiSettings = std::make_unique<AISettingsStore>(*m_defaults);
    m_llmClient = std::make_unique<CloudLLMClient>(*m_defaults, *m_network);
    m_bridge = std::make_unique<TldrawCanvasBridge>(*m_defaults);
    m_musicSource = std::make_unique<MusicServiceCanvasSource>(m_music.get());
    m_bridge->setPreviewService(m_musicSource.get());
    m_research = std::make_unique<OmbrelResearchService>(
        *m_llmClient, *m_aiSettings, m_storage->workspace(), m_storage->knowledge(),
        std::make_shared<BridgeResearchPage>(*m_bridge, m_storage->workspace()),
        std::make_shared<MusicServiceResearchCatalog>(m_music.get()));
    m_mapPage = std::make_unique<BridgeMapPage>(*m_bridge);
    m_embedding = std::make_unique<EmbeddingService>(*m_mapPage, m_music->catalog(), m_storage->knowledge(),
                                                     m_storage->workspace(), *m_defaults, *m_network);
    m_embedding->loadSavedLenses();
    m_embedding->followKeyOf(*m_aiSettings);
    // Find similar is the sonic map's work; the research route hands it over.
    QPointer<EmbeddingService> embedding = m_embedding.get();
    m_research->findSimilar = [embedding](const WebCanvasCard &card, int limit,
                                          std::optional<CurateEntityMix> mix) {
        if (embedding)
            detach(embedding->findSimilar(card, limit, mix));
    };
    m_setup = new LibrarySetup(this);
}

void LirnApp::createMenus() {
    MainMenuBar::Actions actions;
    actions.postCommand = [this](const QString &command) { postCommand(command); };
    actions.showAbout = [this] { showAbout(); };
    actions.logOut = [this] { resetLocalData(); };
    actions.closeTabOrWindow = [this] { closeTabOrWindow(); };
    MusicService *music = m_music.get();
    actions.nextTrack = [music] { detach(music->playback()->nextTrack()); };
    actions.previousTrack = [music] { detach(music->playback()->previousTrack()); };
    actions.quit = [this] { m_quit->requestQuit(); };
    m_menus = new MainMenuBar(std::move(actions), m_music->playback(), m_window.get());
    m_window->setMenuBar(m_menus);
}

bool LirnApp::claimDataFolder(int *status) {
    m_instance = std::make_unique<SingleInstance>(LirnStorage::standardDataHome());
    switch (m_instance->claim(QCoreApplication::arguments())) {
    case SingleInstance::Claim::first:
        connect(m_instance.get(), &SingleInstance::activationRequested, this, &LirnApp::bringWindowForward);
        return true;
    case SingleInstance::Claim::handedOver:
        *status = 0;
        return false;
    case SingleInstance::Claim::unanswered:
        break;
    case SingleInstance::Claim::socketTaken:
        // Going on would hand every later start's command line to whoever holds it.
        reportFatal(QStringLiteral("Lirn cannot start while another program holds its instance socket."),
                    m_instance->failureDetail());
        *status = 1;
        return false;
    }
    reportFatal(QStringLiteral("Lirn is already running but does not respond."),
                QStringLiteral("Another copy holds %1.").arg(m_instance->lockFilePath()));
    *status = 1;
    return false;
}

void LirnApp::bringWindowForward() {
    if (!m_window)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

int LirnApp::start() {
    // One running copy per data folder: a later start hands over to it and ends.
    if (int status = 1; !claimDataFolder(&status))
        return status;
    // The web engine ends the process when it cannot start: said first, in a window and on
    // stderr, before anything uses it.
    if (const std::optional<WebEngineProblem> problem = webEngineProblem()) {
        reportFatal(webEngineProblemText(*problem), webEngineProblemDetail(*problem));
        return 1;
    }
    if (!openStores())
        return 1;
    initShellResources();
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("fm.lirn.Lirn"), QIcon(QStringLiteral(":/lirn/icons/lirn.svg"))));
    createServices();
    m_quit->watchSignalsAndSession();
    m_window = std::make_unique<LirnMainWindow>();
    // The whole window follows the appearance, the first-launch view and the alerts and
    // dialogs opened over it included.
    m_theme->applyTo(m_window.get());
    m_signIn->setParentWindow(m_window.get());
    connect(m_window.get(), &LirnMainWindow::closeRequested, m_quit.get(), &QuitController::requestQuit);
    connect(m_quit.get(), &QuitController::quitting, m_window.get(), &LirnMainWindow::allowClose);
    createMenus();
    m_launchTask.emplace(launch());
    return -1;
}

QCoro::Task<void> LirnApp::launch() {
    QPointer<LirnApp> self(this);
    // The authorization granted so far comes from the keychain; it is read before deciding.
    applemusic::AppleMusicTokenStore *tokens = m_tokens.get();
    co_await tokens->load();
    if (!self)
        co_return;
    m_needsSetup = needsSetup(m_authorization->currentStatus(), m_hadBoards, *m_defaults);
    if (m_needsSetup)
        showSetup();
    else
        showMainContent();
    m_window->show();
    reportSettingsProblem();
    m_launched = true;
    emit launched();
}

void LirnApp::showSetup() {
    m_needsSetup = true;
    // The AI step shows the drawer's settings in their provider-only form.
    FirstLaunchView::AIStep aiStep;
    AISettingsStore *ai = m_aiSettings.get();
    aiStep.isConfigured = [ai] { return ai->isConfigured(); };
    aiStep.makeSettingsPanel = [this, ai](QWidget *parent) -> QWidget * {
        return new SettingsView(m_music.get(), ai, m_defaults.get(), m_theme.get(), true, parent);
    };
    auto *view = new FirstLaunchView(m_music.get(), m_setup, *m_defaults, m_theme->motion(), aiStep,
                                     [this] { finishSetup(); });
    for (auto signal : {&AISettingsStore::providerChanged, &AISettingsStore::apiKeyChanged,
                        &AISettingsStore::customBaseURLChanged})
        connect(ai, signal, view, &FirstLaunchView::refresh);
    m_window->setContent(view);
    attachDelegate();
}

void LirnApp::showMainContent() {
    m_needsSetup = false;
    ContentView::Environment environment;
    environment.workspace = &m_storage->workspace();
    environment.defaults = m_defaults.get();
    environment.musicSource = m_musicSource.get();
    environment.artwork = musicServiceArtworkLookup(m_music.get());
    environment.theme = m_theme.get();
    environment.portal = m_portal.get();
    auto *content = new ContentView(&m_storage->knowledge(), m_music.get(), m_aiSettings.get(),
                                    m_research.get(), m_embedding.get(), m_bridge.get(), environment);
    m_window->setContent(content, LirnMainWindow::TitleBar::drawnByContent);
    // A switch passes whole board documents through this process; once the boards settle, the
    // room they took goes back to the system.
    auto *heapTrim = new IdleHeapTrim(content);
    connect(content, &ContentView::boardSwitchFinished, heapTrim, &IdleHeapTrim::schedule);
    attachDelegate();
    // What the main window does on appearing, unless onboarding has just imported the library.
    if (!m_music->library()->didLoadDuringSetup()) {
        MusicService *music = m_music.get();
        m_connectMusicTask.emplace(music->refreshAuthorizationStatus());
    }
}

void LirnApp::attachDelegate() {
    // The stored icon theme, from the first frame of either content; nothing is stored or
    // announced here.
    applyAppIcon(currentAppIconChoice(*m_defaults), false, nullptr);
    m_quit->setContent(contentView());
    if (m_menus)
        m_menus->setBridge(m_bridge.get());
}

void LirnApp::finishSetup() {
    m_defaults->setValue(statekeys::setupComplete(), true);
    showMainContent();
}

void LirnApp::showAbout() {
    if (!m_about) {
        m_about = new AboutWindow();
        m_about->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void LirnApp::postCommand(const QString &command) {
    // Nothing answers the commands while the setup stands in for the main content.
    if (m_needsSetup || !m_window)
        return;
    if (!CommandCenter::defaultCenter().post(command)) {
        reportNotBuilt(command);
        return;
    }
    emit commandPosted(command);
}

void LirnApp::reportNotBuilt(const QString &what) {
    const QString text = QStringLiteral("“%1” is not built yet in this version of Lirn.").arg(what);
    // The main content shows it among its status pills; the setup has only the status bar.
    if (contentView() && m_music)
        m_music->setLastError(text);
    else if (m_window)
        m_window->statusBar()->showMessage(text, 6000);
}

void LirnApp::closeTabOrWindow() {
    QWidget *key = QApplication::activeWindow();
    if (key && key != m_window.get()) {
        key->close();
        return;
    }
    if (m_bridge && m_bridge->boardVisible()) {
        postCommand(CommandCenter::closeTabName);
        return;
    }
    if (key)
        key->close();
}

int LirnApp::startWithoutDisplay() {
    if (int status = 1; !claimDataFolder(&status))
        return status;
    if (!openStores())
        return 1;
    reportFatal(QStringLiteral("Lirn needs a graphical display."),
                QStringLiteral("Neither DISPLAY nor WAYLAND_DISPLAY is set."));
    return 1;
}

} // namespace lirn
