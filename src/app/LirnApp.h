#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QMainWindow;

namespace lirn {

class AISettingsStore;
class CloudLLMClient;
class Defaults;
class DesktopPortalSettings;
class EmbeddingService;
class LirnStorage;
class MusicService;
class MusicServiceCanvasSource;
class OmbrelResearchService;
class SingleInstance;
class Theme;
class TldrawCanvasBridge;

namespace applemusic {
class AppleMusicClient;
class AppleMusicPlayer;
class AppleMusicTokenStore;
class MusicAuthorization;
} // namespace applemusic

/// The composition root: opens the stores, creates the long-lived services and shows the window.
class LirnApp : public QObject {
    Q_OBJECT
public:
    explicit LirnApp(QObject *parent = nullptr);
    ~LirnApp() override;

    /// The alert text when the stores cannot be opened.
    static QString storeFailureText();

    /// Opens the stores and shows the main window; needs a QApplication. Returns the exit
    /// status when start-up ends here (1 on failure, 0 when a running copy of Lirn for the same
    /// data folder took the request), else -1 to run the event loop.
    int start();
    /// For a process that has no display: hands over to a running copy like start() (status 0),
    /// else reports a store failure like start(), otherwise that a display is needed (status 1).
    int startWithoutDisplay();

    /// The stores, kept for the life of the process once opened.
    LirnStorage *storage() const { return m_storage.get(); }
    /// Whether the workspace held boards at start-up (true also when they could not be counted).
    bool hadBoardsAtStart() const { return m_hadBoards; }
    QMainWindow *window() const { return m_window.get(); }
    /// The one music service, created once the stores are open.
    MusicService *music() const { return m_music.get(); }

private:
    bool claimDataFolder(int *status);
    void bringWindowForward();
    bool openStores();
    void createServices();
    /// Reads the Apple Music tokens, then lets the music service refresh its authorization
    /// (which loads the library when authorized), as the main window does on appearing.
    QCoro::Task<void> connectMusic();
    void reportFatal(const QString &text, const QString &detail);

    // Declared in the order of creation, so that each is destroyed before what it uses.
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<LirnStorage> m_storage;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<applemusic::AppleMusicTokenStore> m_tokens;
    std::unique_ptr<applemusic::AppleMusicClient> m_client;
    std::unique_ptr<applemusic::AppleMusicPlayer> m_player;
    std::unique_ptr<applemusic::MusicAuthorization> m_authorization;
    std::unique_ptr<MusicService> m_music;
    std::unique_ptr<MusicServiceCanvasSource> m_musicSource;
    std::unique_ptr<AISettingsStore> m_aiSettings;
    std::unique_ptr<CloudLLMClient> m_llmClient;
    std::unique_ptr<OmbrelResearchService> m_research;
    std::unique_ptr<EmbeddingService> m_embedding;
    std::unique_ptr<TldrawCanvasBridge> m_bridge;
    std::optional<QCoro::Task<void>> m_connectMusicTask;
    std::unique_ptr<DesktopPortalSettings> m_portal;
    std::unique_ptr<Theme> m_theme;
    bool m_hadBoards = true;
    std::unique_ptr<QMainWindow> m_window;
};

} // namespace lirn
