#pragma once

#include "platform/applemusic/MusicAuthorization.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QMessageBox;

namespace lirn {

class AboutWindow;
class AISettingsStore;
class BridgeMapPage;
class CloudLLMClient;
class ContentView;
class Defaults;
class DesktopPortalSettings;
class EmbeddingService;
class LibrarySetup;
class LirnMainWindow;
class LirnStorage;
class MainMenuBar;
class MusicService;
class MusicServiceCanvasSource;
class OmbrelResearchService;
class SingleInstance;
class QuitController;
class SharedNetwork;
class Theme;
class TldrawCanvasBridge;

namespace applemusic {
class AppleMusicClient;
class AppleMusicPlayer;
class AppleMusicTokenStore;
} // namespace applemusic

namespace signin {
class SignInCoordinator;
}

/// The composition root: opens the stores, creates the long-lived services, decides between
/// the first-launch setup and the main window, and owns the menus, the quit path, the log-out
/// reset and the About window.
class LirnApp : public QObject {
    Q_OBJECT
public:
    explicit LirnApp(QObject *parent = nullptr);
    ~LirnApp() override;

    /// The alert text when the stores cannot be opened.
    static QString storeFailureText();
    /// Whether the first-launch setup shows: always unless Apple Music is authorized; when it
    /// is, only while there are no boards and "setup.complete" is not set.
    static bool needsSetup(applemusic::MusicAuthorizationStatus status, bool hasBoards,
                           const Defaults &defaults);

    /// Opens the stores and starts the launch (the window shows once the keychain has been
    /// read); needs a QApplication. Returns the exit status when start-up ends here (1 on
    /// failure, 0 when a running copy of Lirn for the same data folder took the request), else
    /// -1 to run the event loop.
    int start();
    /// For a process that has no display: hands over to a running copy like start() (status 0),
    /// else reports a store failure like start(), otherwise that a display is needed (status 1).
    int startWithoutDisplay();

    LirnStorage *storage() const { return m_storage.get(); }
    bool hadBoardsAtStart() const { return m_hadBoards; }
    LirnMainWindow *window() const { return m_window.get(); }
    MusicService *music() const { return m_music.get(); }
    TldrawCanvasBridge *bridge() const { return m_bridge.get(); }
    AISettingsStore *aiSettings() const { return m_aiSettings.get(); }
    OmbrelResearchService *research() const { return m_research.get(); }
    EmbeddingService *embedding() const { return m_embedding.get(); }
    /// The main content while it is on screen; none while the setup shows.
    ContentView *contentView() const;
    Defaults *defaults() const { return m_defaults.get(); }
    QuitController *quitController() const { return m_quit.get(); }
    MainMenuBar *menus() const;
    LibrarySetup *librarySetup() const;
    signin::SignInCoordinator *signIn() const { return m_signIn.get(); }
    /// True while the first-launch view stands in for the main content.
    bool isShowingSetup() const { return m_needsSetup; }
    /// True once the launch has shown the window.
    bool hasLaunched() const { return m_launched; }

    /// Stores "setup.complete" and shows the main content in the same window.
    void finishSetup();
    /// Opens the one About window, or brings it forward.
    void showAbout();
    AboutWindow *aboutWindow() const;
    /// Posts a command of the menus on the command centre; nothing while the setup shows.
    void postCommand(const QString &command);
    /// "Log Out…": asks for confirmation, then performReset().
    void resetLocalData();
    /// The reset itself: cancels every running piece of work, removes the stored data, keys
    /// and settings, creates the replaceable services anew and shows the setup. Returns what
    /// could not be removed, which is also shown to the user.
    QCoro::Task<QStringList> performReset();

signals:
    /// The launch decided and showed the window.
    void launched();
    /// A menu command reached the main content (its name, "lirn.newBoard", …).
    void commandPosted(const QString &command);
    /// The reset is done; failures lists what could not be removed.
    void resetFinished(const QStringList &failures);

private:
    bool claimDataFolder(int *status);
    void bringWindowForward();
    bool openStores();
    void createServices();
    void createReplaceableServices();
    void createMenus();
    QCoro::Task<void> launch();
    void showSetup();
    void showMainContent();
    /// Points the quit path and the menus at the current content whenever it changes.
    void attachDelegate();
    void closeTabOrWindow();
    void reportNotBuilt(const QString &what);
    void reportFatal(const QString &text, const QString &detail);
    void showResetFailures(const QStringList &failures);
    /// Says over the window what was wrong with the settings file at start, if anything.
    void reportSettingsProblem();
    /// From the start on, a failed write of the settings is said once the window shows.
    void watchSettingsWrites();
    /// writeFailure: the alert goes by itself once the settings are written.
    void showSettingsAlert(const QString &text, const QString &detail, bool writeFailure);

    // Declared in the order of creation, so that each is destroyed before what it uses.
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<LirnStorage> m_storage;
    /// The one way out to outside services, handed to every client.
    std::unique_ptr<SharedNetwork> m_network;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<DesktopPortalSettings> m_portal;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<applemusic::AppleMusicTokenStore> m_tokens;
    std::unique_ptr<applemusic::AppleMusicClient> m_client;
    std::unique_ptr<applemusic::AppleMusicPlayer> m_player;
    std::unique_ptr<applemusic::MusicAuthorization> m_authorization;
    std::unique_ptr<MusicService> m_music;
    std::unique_ptr<signin::SignInCoordinator> m_signIn;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<AISettingsStore> m_aiSettings;
    std::unique_ptr<CloudLLMClient> m_llmClient;
    std::unique_ptr<OmbrelResearchService> m_research;
    /// The page as the sonic map sees it; outlives the service that answers through it.
    std::unique_ptr<BridgeMapPage> m_mapPage;
    std::unique_ptr<EmbeddingService> m_embedding;
    std::unique_ptr<MusicServiceCanvasSource> m_musicSource;
    std::unique_ptr<TldrawCanvasBridge> m_bridge;
    QPointer<LibrarySetup> m_setup;
    std::optional<QCoro::Task<void>> m_launchTask;
    std::optional<QCoro::Task<void>> m_connectMusicTask;
    std::optional<QCoro::Task<QStringList>> m_resetTask;
    bool m_hadBoards = true;
    bool m_needsSetup = false;
    bool m_launched = false;
    bool m_resetting = false;
    std::unique_ptr<LirnMainWindow> m_window;
    QPointer<MainMenuBar> m_menus;
    QPointer<AboutWindow> m_about;
    QPointer<QMessageBox> m_settingsAlert;
};

} // namespace lirn
