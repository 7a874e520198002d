#pragma once

#include "canvas/CurateEntityMix.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/LirnArtworkSchemeHandler.h"
#include "canvas/page/WebCanvasCard.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"
#include "ui/window/Motion.h"
#include "ui/window/RightPanelTab.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace lirn {

class AISettingsStore;
class CanvasMusicSource;
class CanvasTask;
class ContentViewWidgets;
class Defaults;
class DesktopPortalSettings;
class EmbeddingService;
class MusicService;
class OmbrelResearchService;
class QuietRetry;
class ReduceMotion;
class StoreContext;
class Theme;
class TldrawCanvasView;
struct WebCardConnectionSummary;

/// The content of the main window: the strip of board tabs, the boards home, Browse and the
/// canvas of the selected board, the right drawer, the status pills and the now-playing dock.
/// It answers the menu commands of the command centre, keeps the open tabs, creates, saves,
/// names and deletes boards, and fills the canvas bridge's callback slots. It creates no
/// service and owns none.
///
/// Definitions by concern: ContentView.cpp (state, derived values, view-state operations),
/// ContentViewWidgets.cpp and ContentViewWidgets_Overlays.cpp (widgets), ContentView_Tabs.cpp,
/// ContentView_Boards.cpp, ContentView_Bridge.cpp, ContentView_Search.cpp, ContentView_Research.cpp,
/// ContentView_Music.cpp, ContentView_Commands.cpp.
class ContentView : public QWidget {
    Q_OBJECT
public:
    /// What the window reads from its surroundings rather than from the services.
    struct Environment {
        /// The window's context of the workspace store.
        StoreContext *modelContext = nullptr;
        /// The user defaults (app storage).
        Defaults *defaults = nullptr;
        /// The canvas's view of the music service (previews, hydration).
        CanvasMusicSource *musicSource = nullptr;
        LirnArtworkSchemeHandler::ArtworkLookup artwork;
        /// Where the canvas page is found; empty: beside the executable.
        QString resourceRoot;
        /// The window's appearance; none: the window reads "lirn.appearance" itself.
        Theme *theme = nullptr;
        /// The desktop's settings (colour scheme, window-button side); may be none.
        DesktopPortalSettings *portal = nullptr;
    };

    static QString saveFailureText() { return QStringLiteral("Could not save the board. Please try again."); }
    static QString deleteFailureText() {
        return QStringLiteral("Could not delete the board. Please try again.");
    }

    ContentView(StoreContext *knowledge, MusicService *musicService, AISettingsStore *aiSettings,
                OmbrelResearchService *researchService, EmbeddingService *embeddingService,
                TldrawCanvasBridge *bridge, Environment environment, QWidget *parent = nullptr);
    ~ContentView() override;

    // ---- Fields -----------------------------------------------------------------------------
    StoreContext *knowledge() const { return m_knowledge; }
    MusicService *musicService() const { return m_musicService; }
    AISettingsStore *aiSettings() const { return m_aiSettings; }
    OmbrelResearchService *researchService() const { return m_researchService; }
    EmbeddingService *embeddingService() const { return m_embeddingService; }
    TldrawCanvasBridge *bridge() const { return m_bridge; }
    StoreContext *modelContext() const { return m_env.modelContext; }
    /// Every stored board, oldest first (with changes not yet saved).
    const QList<CanvasBoard> &boards() const { return m_boards; }
    QString appearanceRaw() const;
    QString lastBoardIDString() const;
    std::optional<QString> openBoardIDsRaw() const;
    std::optional<QUuid> selectedBoardID() const { return m_selectedBoardID; }
    const QList<QUuid> &openBoardIDs() const { return m_openBoardIDs; }
    const QList<QUuid> &recentlyClosed() const { return m_recentlyClosed; }
    const QSet<QUuid> &closingTabs() const { return m_closingTabs; }
    bool isShowingHome() const { return m_isShowingHome; }
    bool browsing() const { return m_browsing; }
    bool browseSearch() const { return m_browseSearch; }
    bool showRightDrawer() const { return m_showRightDrawer; }
    RightPanelTab rightDrawerTab() const;
    bool showCommandPalette() const { return m_showCommandPalette; }
    bool showExpandedPlayer() const { return m_showExpandedPlayer; }
    const std::optional<CanvasBoard> &pendingDeletion() const { return m_pendingDeletion; }
    /// The latest catalog search, default list or suggestion request (finished ones stay).
    CanvasTask *quickSearchTask() const { return m_quickSearchTask.get(); }

    // ---- Derived values ---------------------------------------------------------------------
    std::optional<CanvasBoard> selectedBoard() const;
    QList<CanvasBoard> openBoards() const;
    bool isBoardShowing() const;
    bool isBrowseVisible() const { return m_browsing && m_isShowingHome; }
    bool isBoardsHomeVisible() const { return m_isShowingHome && !m_browsing; }
    /// The boards the tab strip marks busy: research jobs and the running map analysis.
    QSet<QUuid> busyBoardIDs() const;
    /// The boards whose last reported document could not be saved yet.
    const QSet<QUuid> &unsavedBoardIDs() const { return m_unsavedBoards; }
    /// The status texts shown now, top to bottom (persistent lines first, then the one pill).
    QStringList statusTexts() const;
    TldrawCanvasView *canvasView() const { return m_canvas; }

    // ---- View-state operations --------------------------------------------------------------
    void showBrowse();
    void toggleHome();
    void toggleQuickSearch();
    void toggleResearchDrawer();
    void toggleSettingsDrawer();
    void openRightDrawer(RightPanelTab tab);
    void closeRightDrawer();
    void toggleExpandedPlayer();
    void jumpFromExpandedPlayer();
    void setShowingHome(bool showing);
    void setBrowsing(bool browsing);
    void setRightDrawerTab(RightPanelTab tab);
    void setShowCommandPalette(bool show);
    void setShowExpandedPlayer(bool show);
    /// Asks for the confirmation of a board's deletion (the boards home's "Delete Board").
    void requestDeletion(const CanvasBoard &board);
    /// The answer of the delete confirmation: true deletes the board; either clears it.
    void answerDeletion(bool confirmed);
    /// Runs a change of the view state inside an animation: the screens and overlays it shows or
    /// hides move with this motion. Outside of one, changes show at once.
    void withAnimation(const Motion &motion, const std::function<void()> &change);
    /// The motion of the change under way (none outside withAnimation()).
    const Motion &currentMotion() const { return m_motion; }
    /// The window's reduce-motion source (its theme's).
    ReduceMotion *reduceMotion() const;
    /// Dismisses the error pill: clears the three error texts together.
    void dismissErrorPill();
    void dismissStatusPill();

    // ---- Board tabs -------------------------------------------------------------------------
    void openBoard(const CanvasBoard &board);
    void closeTab(const CanvasBoard &board);
    void closeSelectedTab();
    void reopenClosedTab();
    /// Shows the open tab `step` places after the selected one (before it when negative),
    /// wrapping around the row; from the home, the first or last tab.
    void selectAdjacentTab(int step);
    void removeTab(const QUuid &boardID);
    /// Moves a tab to another position (the tab strip's drag); persisted.
    void moveTab(const QUuid &boardID, int toIndex);
    void persistOpenTabs();
    void restoreTabs();
    /// The board the canvas shows or is switching to.
    std::optional<QUuid> canvasBoardID() const { return m_canvasBoardID; }
    /// True while a tab switch or close waits for the page.
    bool isSwitchingBoards() const { return m_switching > 0; }

    // ---- Board lifecycle --------------------------------------------------------------------
    void createBoard();
    bool saveBoardSnapshot(const QUuid &boardID, const QString &document, qint64 itemCount, bool edited);
    void renameDraftFromPrompt(const QUuid &boardID, const QString &prompt);
    void deleteBoard(const CanvasBoard &board);
    /// The rename of a tab or a home tile: the name (even an unchanged one) and the update date,
    /// saved at once; on failure the store keeps the old name.
    bool renameBoard(const QUuid &boardID, const QString &name);
    /// Tries again to save what could not be saved; true when nothing is left unsaved. After a
    /// failed save it also runs on its own at the next quiet moment, until a save succeeds.
    bool retryUnsavedBoards();
    /// For the quit path: pulls the page's pending document and saves every unsaved board;
    /// false (and the failure shown) when something could not be saved.
    QCoro::Task<bool> flushBeforeQuit();

    // ---- Bridge wiring and callbacks --------------------------------------------------------
    void wireBridge();
    void handleCanvasReady();
    void syncNowPlaying();
    void syncFavorites();
    void syncCanvasJobs();
    void playNeighbor(const WebCardConnectionSummary &summary);

    // ---- Catalog search, research, music ----------------------------------------------------
    void searchCatalog(const QString &query, const QString &scope);
    void fetchQuickInsertDefaults(const QString &scope);
    void fetchContextualSuggestions(const WebCanvasCard &card);
    void fetchCardTracks(const WebCanvasCard &card);
    void cancelQuickSearch();
    void requestAIAction(const QString &action, const QList<WebCanvasCard> &cards,
                         const std::optional<QString> &edgeID, std::optional<CurateEntityMix> mix);
    void startInfluenceResearch(const WebCanvasCard &card, std::optional<CurateEntityMix> mix);
    void startBridgeResearch(const WebCanvasCard &a, const WebCanvasCard &b,
                             const std::optional<QString> &edgeID);
    void startCuration(const QString &prompt, bool scene, CurateEntityMix mix);
    void curateFromSearch(const QString &prompt);
    void promptAIPopulate(const QString &prompt);
    void researchPreview();
    void openAIPanel();
    QCoro::Task<void> mapRequest(TldrawCanvasBridge::MapRequest request);
    void createBoardWithItem(const MusicItemSummary &item, bool research);
    void openBoardWithItem(const MusicItemSummary &item, const CanvasBoard &board, bool research);
    QCoro::Task<void> placeItemOnBoard(QUuid boardID, MusicItemSummary item, bool research);
    QCoro::Task<void> addFavoritesToBoard();
    QCoro::Task<void> jumpToPlayingCard();
    static QJsonObject favoritesGeneration(const QList<MusicItemSummary> &favorites);
    static QJsonObject favoriteCardItem(const MusicItemSummary &item);
    /// The page command of a menu, when a board is showing.
    void runCanvasCommand(const QString &script);

signals:
    /// Any field or derived value may have changed (the widgets redraw from it).
    void stateChanged();
    /// A tab switch or close finished its work with the page.
    void boardSwitchFinished();

private:
    friend class ContentViewWidgets;

    void reloadBoards();
    /// Replaces the in-memory record of a board.
    void replaceBoard(const CanvasBoard &board);
    std::optional<CanvasBoard> boardWithID(const QUuid &id) const;
    void setSelectedBoardID(std::optional<QUuid> id);
    void rememberSelectedBoard(std::optional<QUuid> id);
    /// Recomputes what depends on the state: bridge flags, change reactions, widgets.
    void refresh();
    void subscribeToCommands();
    /// The tab-switching keys every tabbed window has (Ctrl+Tab, Ctrl+Page Down and back).
    void installTabKeys();
    void connectServices();
    /// Shows the selected board on the canvas: pulls the page's pending document of the
    /// board it leaves, stores it, then loads the new one; switches run one after another.
    QCoro::Task<void> showSelectedBoard();
    QCoro::Task<void> runCloseTab(QUuid boardID);
    void noteSaveResult(const QUuid &boardID, bool saved);
    void ensureCanvas();

    StoreContext *m_knowledge;
    MusicService *m_musicService;
    AISettingsStore *m_aiSettings;
    OmbrelResearchService *m_researchService;
    EmbeddingService *m_embeddingService;
    QPointer<TldrawCanvasBridge> m_bridge;
    Environment m_env;
    Motion m_motion;

    QList<CanvasBoard> m_boards;
    std::optional<QUuid> m_selectedBoardID;
    QList<QUuid> m_openBoardIDs;
    QList<QUuid> m_recentlyClosed;
    /// Where a closed tab stood in the row: after which tab (none: it was first), at which index.
    struct ClosedTabPlace {
        std::optional<QUuid> after;
        qsizetype index = 0;
    };
    QHash<QUuid, ClosedTabPlace> m_closedTabPlaces;
    QSet<QUuid> m_closingTabs;
    bool m_isShowingHome = true;
    bool m_browsing = true;
    bool m_browseSearch = false;
    bool m_showRightDrawer = false;
    bool m_showCommandPalette = false;
    bool m_showExpandedPlayer = false;
    std::optional<CanvasBoard> m_pendingDeletion;
    std::shared_ptr<CanvasTask> m_quickSearchTask;

    // Change reactions remember the last value they saw.
    std::optional<bool> m_lastBoardShowing;
    std::optional<bool> m_lastBrowsing;

    QSet<QUuid> m_unsavedBoards;
    /// Saves what could not be saved again on its own, once the user pauses.
    QuietRetry *m_saveRetry = nullptr;
    /// True while a snapshot save writes nothing but a board the list already holds as saved.
    bool m_savingListedBoard = false;
    std::optional<QUuid> m_canvasBoardID;
    int m_switching = 0;
    std::shared_ptr<CanvasTask> m_switchChain;
    TldrawCanvasView *m_canvas = nullptr;
    std::unique_ptr<ContentViewWidgets> m_widgets;
    bool m_appeared = false;
};

} // namespace lirn
