#include "app/LirnApp.h"

#include "ai/AISettingsStore.h"
#include "ai/CloudLLMClient.h"
#include "canvas/MusicArtworkLookup.h"
#include "canvas/MusicServiceCanvasSource.h"
#include "canvas/TldrawCanvasBridge.h"
#include "core/Defaults.h"
#include "knowledge/WikipediaService.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "platform/desktop/Alerts.h"
#include "platform/desktop/DesktopPortalSettings.h"
#include "platform/desktop/SingleInstance.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "ui/window/ContentView.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>

namespace lirn {

LirnApp::LirnApp(QObject *parent) : QObject(parent) {}

LirnApp::~LirnApp() = default;

QString LirnApp::storeFailureText() {
    return QStringLiteral("Lirn could not open its data stores.");
}

void LirnApp::reportFatal(const QString &text, const QString &detail) {
    // Always on stderr too, so a failed start is never silent, with or without a screen.
    std::fprintf(stderr, "%s\n%s\n", qPrintable(text), qPrintable(detail));
    std::fflush(stderr);
    if (!canShowModalAlerts())
        return;
    QMessageBox alert(QMessageBox::Critical, QStringLiteral("Lirn"), text, QMessageBox::Ok);
    alert.setInformativeText(detail);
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
    m_defaults = std::make_unique<Defaults>();

    // The music service first, on our own Apple Music layer.
    m_tokens = std::make_unique<applemusic::AppleMusicTokenStore>();
    m_client = std::make_unique<applemusic::AppleMusicClient>(m_tokens.get());
    m_client->applySettings(*m_defaults);
    m_player = std::make_unique<applemusic::AppleMusicPlayer>(m_client.get());
    m_authorization = std::make_unique<applemusic::MusicAuthorization>(m_tokens.get());
    m_music = std::make_unique<MusicService>(m_client.get(), m_player.get(), m_authorization.get(),
                                             m_defaults.get());

    // Then the AI settings, the research service and the sonic map's service (which reads its saved lenses),
    // then the canvas bridge, which reaches the music service for previews and artwork.
    m_aiSettings = std::make_unique<AISettingsStore>(*m_defaults);
    m_llmClient = std::make_unique<CloudLLMClient>(*m_defaults);
    m_research = std::make_unique<OmbrelResearchService>(*m_llmClient, *m_aiSettings, m_storage->workspace());
    m_embedding = std::make_unique<EmbeddingService>(m_defaults.get());
    m_embedding->loadSavedLenses();
    m_bridge = std::make_unique<TldrawCanvasBridge>(*m_defaults);
    m_musicSource = std::make_unique<MusicServiceCanvasSource>(m_music.get());
    m_bridge->setPreviewService(m_musicSource.get());

    // The encyclopedia client has one shared instance; its host is a setting.
    WikipediaService::shared().applySettings(*m_defaults);
}

QCoro::Task<void> LirnApp::connectMusic() {
    MusicService *music = m_music.get();
    co_await m_tokens->load();
    co_await music->refreshAuthorizationStatus();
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
    if (!openStores())
        return 1;
    createServices();
    ContentView::Environment environment;
    environment.modelContext = &m_storage->workspace();
    environment.defaults = m_defaults.get();
    environment.musicSource = m_musicSource.get();
    environment.artwork = musicServiceArtworkLookup(m_music.get());
    m_portal = std::make_unique<DesktopPortalSettings>();
    m_theme = std::make_unique<Theme>(m_defaults.get(), m_portal.get());
    environment.theme = m_theme.get();
    environment.portal = m_portal.get();
    auto *content = new ContentView(&m_storage->knowledge(), m_music.get(), m_aiSettings.get(),
                                    m_research.get(), m_embedding.get(), m_bridge.get(), environment);
    m_window = std::make_unique<MainWindow>(content);
    m_window->show();
    m_connectMusicTask.emplace(connectMusic());
    return -1;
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
