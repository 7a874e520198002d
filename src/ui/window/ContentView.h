#pragma once

#include "ai/page/CurateEntityMix.h"
#include "ai/page/WebCanvasCard.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/LirnArtworkSchemeHandler.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"
#include "ui/window/Motion.h"
#include "ui/window/RightPanelTab.h"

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
class BoardSaving;
class BoardTabs;
class CanvasMusicSource;
class CanvasTask;
class ContentViewWidgets;
class Defaults;
class DesktopPortalSettings;
class EmbeddingService;
class MusicService;
class OmbrelResearchService;
class ReduceMotion;
struct ResearchRequest;
class StoreContext;
class Theme;
class TldrawCanvasView;
struct WebCardConnectionSummary;

/// The content of the main window: the strip of board tabs, the boards home, Browse and the
/// canvas of the selected board, the right drawer, the status pills and the now-playing dock.
/// It answers the menu commands of the command centre and fills the canvas bridge's callback
/// slots. The open tabs are kept by its BoardTabs, the boards and their saving by its
/// BoardSaving; the view holds what it shows and says their failures. It creates no service
/// and owns none.
///
/// Definitions by concern: ContentView.cpp (state, derived values, view-state operations),
/// ContentViewWidgets.cpp and ContentViewWidgets_Overlays.cpp (widgets), ContentView_Tabs.cpp
/// (the tabs and boards as the view shows them), ContentView_Bridge.cpp, ContentView_Search.cpp,
/// ContentView_Research.cpp, ContentView_Music.cpp, ContentView_Commands.cpp.
class ContentView : public QWidget {
    Q_OBJECT
public:
    /// What the window reads from its surroundings rather than from the services.
    struct Environment {
        /// The workspace store (boards and their records).
        StoreContext *workspace = nullptr;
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
    StoreContext *workspace() const { return m_env.workspace; }
    /// The user defaults (app storage); may be none.
    Defaults *defaults() const { return m_env.defaults; }
    /// The window's appearance as given; none: the widgets make their own.
    Theme *givenTheme() const { return m_env.theme; }
    DesktopPortalSettings *portal() const { return m_env.portal; }
    /// The open tabs and the selected board.
    BoardTabs &tabs() const { return *m_tabs; }
    /// The boards and their saving.
    BoardSaving &saving() const { return *m_saving; }
    QString appearanceRaw() const;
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
    bool isBoardShowing() const;
    bool isBrowseVisible() const { return m_browsing && m_isShowingHome; }
    bool isBoardsHomeVisible() const { return m_isShowingHome && !m_browsing; }
    /// The boards the tab strip marks busy: research jobs and the running map analysis.
    QSet<QUuid> busyBoardIDs() const;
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

    // ---- Tabs and boards as the view shows them ---------------------------------------------
    /// Gives the board a tab, selects it and leaves the home for it.
    void openBoard(const CanvasBoard &board);
    /// A new draft board, opened.
    void createBoard();
    void closeSelectedTab();
    void reopenClosedTab();
    /// Shows the open tab `step` places after the selected one (before it when negative),
    /// wrapping around the row; from the home, the first or last tab.
    void selectAdjacentTab(int step);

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
    void requestAIAction(ResearchAction action, const QList<WebCanvasCard> &cards,
                         const std::optional<QString> &edgeID, std::optional<CurateEntityMix> mix);
    void runResearch(const ResearchRequest &request);
    void startInfluenceResearch(const WebCanvasCard &card, std::optional<CurateEntityMix> mix);
    void curateFromSearch(const QString &prompt);
    void promptAIPopulate(const QString &prompt);
    void researchPreview();
    void openAIPanel();
    QCoro::Task<void> mapRequest(MapRequest request);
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

protected:
    bool focusNextPrevChild(bool next) override;

private:
    /// Recomputes what depends on the state: bridge flags, change reactions, widgets.
    void refresh();
    void releaseKeyboardFromBoard();
    /// Whether the keyboard is on the boards home or Browse.
    bool isKeyboardOnHomeScreens() const;
    /// Gives the shown board the keyboard, with none of its page's controls chosen.
    void giveKeyboardToBoard();
    void subscribeToCommands();
    /// The tab-switching keys every tabbed window has (Ctrl+Tab, Ctrl+Page Down and back).
    void installTabKeys();
    void connectServices();
    /// The view's answers to the tabs and the boards: redraws, the canvas, failures said.
    void connectBoards();
    void ensureCanvas();
    /// Scrolls the board's tab wholly into sight on the tab strip.
    void revealBoardTab(const QUuid &boardID);

    StoreContext *m_knowledge;
    MusicService *m_musicService;
    AISettingsStore *m_aiSettings;
    OmbrelResearchService *m_researchService;
    EmbeddingService *m_embeddingService;
    QPointer<TldrawCanvasBridge> m_bridge;
    Environment m_env;
    Motion m_motion;

    // Members go in reverse order: the tabs before the boards they name.
    std::unique_ptr<BoardSaving> m_saving;
    std::unique_ptr<BoardTabs> m_tabs;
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
    /// The widgets are following a change that covered the board.
    bool m_coveringBoard = false;

    TldrawCanvasView *m_canvas = nullptr;
    std::unique_ptr<ContentViewWidgets> m_widgets;
};

} // namespace lirn
