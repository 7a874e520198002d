#include "ui/window/ContentView.h"

#include "canvas/CanvasMusicSource.h"
#include "canvas/CanvasTask.h"
#include "canvas/host/CanvasWebView.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/StoreContext.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/home/BrowseView.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentViewWidgets.h"
#include "ui/window/StatusPill.h"
#include "ui/window/Theme.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowMotions.h"
#include "ui/window/WindowSettingsKeys.h"

#include <utility>

namespace lirn {

ContentView::ContentView(StoreContext *knowledge, MusicService *musicService, AISettingsStore *aiSettings,
                         OmbrelResearchService *researchService, EmbeddingService *embeddingService,
                         TldrawCanvasBridge *bridge, Environment environment, QWidget *parent)
    : QWidget(parent), m_knowledge(knowledge), m_musicService(musicService), m_aiSettings(aiSettings),
      m_researchService(researchService), m_embeddingService(embeddingService), m_bridge(bridge),
      m_env(std::move(environment)) {
    setWindowTitle(QStringLiteral("Lirn"));
    m_saving = std::make_unique<BoardSaving>(m_env.workspace, m_env.defaults, m_bridge);
    m_tabs = std::make_unique<BoardTabs>(m_saving.get(), m_env.defaults, m_bridge,
                                         [this] { return busyBoardIDs(); });
    m_widgets = std::make_unique<ContentViewWidgets>(this);
    connectBoards();
    connectServices();
    subscribeToCommands();
    installTabKeys();

    // What happens when the content is first shown, in order: the slots, the tabs, then the
    // start-up task (its refresh of the authorization is the composition root's, which reads
    // the tokens first).
    wireBridge();
    m_tabs->restore();
    if (m_musicService && m_bridge && m_env.musicSource && m_musicService->isAuthorized()) {
        detach(m_bridge->hydrateCards(m_env.musicSource));
    }
    refresh();
}

ContentView::~ContentView() {
    // Nothing the tabs or the boards still finish reaches a view being taken apart; the tabs
    // stop their switches when they go, before the boards.
    disconnect(m_tabs.get(), nullptr, this, nullptr);
    disconnect(m_saving.get(), nullptr, this, nullptr);
    // The widgets go first, while the theme and the palette's source they use still exist.
    m_canvas = nullptr;
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_widgets.reset();
    if (m_bridge) {
        // The slots hold this window: empty them, so a late page message finds nothing.
        TldrawCanvasBridge *bridge = m_bridge;
        bridge->onReady = nullptr;
        bridge->onPlayItem = nullptr;
        bridge->onEnqueueItem = nullptr;
        bridge->onPlaySequence = nullptr;
        bridge->onExportPlaylist = nullptr;
        bridge->onOpenInAppleMusic = nullptr;
        bridge->onTogglePlayPause = nullptr;
        bridge->onToggleFavorite = nullptr;
        bridge->onCancelQuickSearch = nullptr;
        bridge->onSearchCatalog = nullptr;
        bridge->onFetchQuickInsertDefaults = nullptr;
        bridge->onFetchContextualSuggestions = nullptr;
        bridge->onFetchCardTracks = nullptr;
        bridge->onResearchPreview = nullptr;
        bridge->onOpenAIPanel = nullptr;
        bridge->onMapRequest = nullptr;
        bridge->onAddFavoritesToBoard = nullptr;
        bridge->onCurateFromSearch = nullptr;
        bridge->onPromptAIPopulate = nullptr;
        bridge->onSnapshotChanged = nullptr;
        bridge->onRequestAIAction = nullptr;
        bridge->nativeRecords = nullptr;
        bridge->setBoardVisible(false);
    }
    if (m_musicService)
        m_musicService->playback()->setListeningProgressHandler(nullptr);
    if (m_quickSearchTask)
        m_quickSearchTask->cancel();
}

// ---- Fields kept in the defaults -----------------------------------------------------------

QString ContentView::appearanceRaw() const {
    return m_env.defaults ? m_env.defaults->string(windowkeys::appearance, QStringLiteral("System"))
                          : QStringLiteral("System");
}

RightPanelTab ContentView::rightDrawerTab() const {
    return rightPanelTabFromRaw(m_env.defaults ? m_env.defaults->string(windowkeys::rightDrawerTab)
                                               : QString());
}

void ContentView::setRightDrawerTab(RightPanelTab tab) {
    if (m_env.defaults && (!m_env.defaults->contains(windowkeys::rightDrawerTab) || rightDrawerTab() != tab))
        m_env.defaults->setValue(windowkeys::rightDrawerTab, rawValue(tab));
    refresh();
}

// ---- Derived values ------------------------------------------------------------------------

std::optional<CanvasBoard> ContentView::selectedBoard() const {
    return m_tabs->selectedBoard();
}

bool ContentView::isBoardShowing() const {
    return !m_isShowingHome && selectedBoard().has_value();
}

QSet<QUuid> ContentView::busyBoardIDs() const {
    QSet<QUuid> busy;
    if (m_researchService)
        busy = m_researchService->boardsWithActiveJobs();
    if (m_embeddingService && m_embeddingService->activeBoardID())
        busy.insert(*m_embeddingService->activeBoardID());
    return busy;
}

// ---- View-state operations -----------------------------------------------------------------

void ContentView::showBrowse() {
    m_showCommandPalette = false;
    m_showRightDrawer = false;
    m_showExpandedPlayer = false;
    m_isShowingHome = true;
    m_browsing = true;
    refresh();
}

void ContentView::toggleHome() {
    if (m_tabs->openBoardIDs().isEmpty() || m_browsing)
        m_isShowingHome = true;
    else
        m_isShowingHome = !m_isShowingHome;
    m_browsing = false;
    refresh();
}

void ContentView::toggleQuickSearch() {
    m_showRightDrawer = false;
    if (m_browsing)
        m_browseSearch = !m_browseSearch;
    else if (isBoardShowing())
        m_showCommandPalette = !m_showCommandPalette;
    refresh();
}

void ContentView::toggleResearchDrawer() {
    m_showCommandPalette = false;
    const bool open = !m_showRightDrawer || rightDrawerTab() == RightPanelTab::settings;
    m_showRightDrawer = open;
    setRightDrawerTab(RightPanelTab::ai);
    if (m_bridge && m_bridge->webView())
        m_bridge->runScript(QStringLiteral("window.lirnBridge?.dismissResearch?.()"));
    refresh();
}

void ContentView::toggleSettingsDrawer() {
    const bool open = m_showRightDrawer ? rightDrawerTab() != RightPanelTab::settings : true;
    m_showRightDrawer = open;
    setRightDrawerTab(RightPanelTab::settings);
    if (m_bridge && m_bridge->webView())
        m_bridge->runScript(QStringLiteral("window.lirnBridge?.dismissResearch?.()"));
    refresh();
}

void ContentView::openRightDrawer(RightPanelTab tab) {
    setRightDrawerTab(tab);
    m_showRightDrawer = true;
    refresh();
}

void ContentView::closeRightDrawer() {
    m_showRightDrawer = false;
    refresh();
}

void ContentView::toggleExpandedPlayer() {
    m_showExpandedPlayer = !m_showExpandedPlayer;
    refresh();
}

void ContentView::jumpFromExpandedPlayer() {
    withAnimation(windowmotion::closeExpandedPlayer(), [this] {
        m_showExpandedPlayer = false;
        refresh();
    });
    detach(jumpToPlayingCard());
}

void ContentView::setShowingHome(bool showing) {
    m_isShowingHome = showing;
    refresh();
}

void ContentView::setBrowsing(bool browsing) {
    m_browsing = browsing;
    refresh();
}

void ContentView::setShowCommandPalette(bool show) {
    m_showCommandPalette = show;
    refresh();
}

void ContentView::setShowExpandedPlayer(bool show) {
    m_showExpandedPlayer = show;
    refresh();
}

void ContentView::withAnimation(const Motion &motion, const std::function<void()> &change) {
    const Motion outer = std::exchange(m_motion, motion);
    change();
    m_motion = outer;
}

ReduceMotion *ContentView::reduceMotion() const {
    return m_widgets ? m_widgets->theme()->motion() : nullptr;
}

void ContentView::requestDeletion(const CanvasBoard &board) {
    m_pendingDeletion = board;
    refresh();
}

void ContentView::answerDeletion(bool confirmed) {
    std::optional<CanvasBoard> board = std::exchange(m_pendingDeletion, std::nullopt);
    if (confirmed && board)
        m_saving->deleteBoard(*board);
    refresh();
}

void ContentView::dismissErrorPill() {
    if (m_researchService)
        m_researchService->setLastError(std::nullopt);
    if (m_embeddingService)
        m_embeddingService->setLastError(std::nullopt);
    if (m_musicService)
        m_musicService->setLastError(std::nullopt);
    refresh();
}

void ContentView::dismissStatusPill() {
    if (m_musicService)
        m_musicService->setStatusBanner(std::nullopt);
    refresh();
}

void ContentView::refresh() {
    // Change reactions: leaving the home always leaves Browse.
    if (!m_isShowingHome)
        m_browsing = false;
    const bool showing = isBoardShowing();
    if (!showing)
        m_showCommandPalette = false;
    bool uncovered = false;
    bool covered = false;
    if (m_bridge) {
        if (m_lastBrowsing != m_browsing) {
            m_lastBrowsing = m_browsing;
            m_bridge->setBrowseVisible(m_browsing);
        }
        if (m_lastBoardShowing != showing) {
            m_lastBoardShowing = showing;
            m_bridge->setBoardVisible(showing);
            if (!showing)
                releaseKeyboardFromBoard();
            covered = !showing;
            uncovered = showing;
        }
    }
    const bool keyboardOnCover = uncovered && isKeyboardOnHomeScreens();
    // A covered board is no Tab stop: its inert page kept the keyboard out of sight for good.
    if (m_canvas)
        m_canvas->setEnabled(showing);
    const bool wasCovering = std::exchange(m_coveringBoard, covered);
    if (m_widgets)
        m_widgets->update();
    m_coveringBoard = wasCovering;
    if (keyboardOnCover && m_canvas)
        giveKeyboardToBoard();
    emit stateChanged();
}

bool ContentView::focusNextPrevChild(bool next) {
    // A control that goes away with the keyboard on it (the quick search, a drawer) hands it on
    // as a Tab would, and the toolbar, which follows everything, took it. The board it stood
    // over takes it back, as a whole.
    QWidget *leaving = focusWidget();
    if (leaving && !leaving->isVisible() && isBoardShowing() && m_canvas && m_canvas->isVisible() &&
        m_canvas->isEnabled() && !m_canvas->isAncestorOf(leaving)) {
        giveKeyboardToBoard();
        return true;
    }
    // A toolbar button of the board that the home or Browse covers lets the keyboard go, as the
    // board does: the next Tab starts at the screen shown now, not at the toolbar's next button.
    if (leaving && !leaving->isVisible() && m_coveringBoard) {
        leaving->clearFocus();
        return true;
    }
    if (m_widgets)
        m_widgets->tabBar()->keepToolbarLastInTabOrder(m_widgets->dock()->keyboardStops());
    return QWidget::focusNextPrevChild(next);
}

bool ContentView::isKeyboardOnHomeScreens() const {
    QWidget *focused = window() ? window()->focusWidget() : nullptr;
    if (!focused || !m_widgets)
        return false;
    for (QWidget *screen :
         {static_cast<QWidget *>(m_widgets->boardsHome()), static_cast<QWidget *>(m_widgets->browse())})
        if (screen && (focused == screen || screen->isAncestorOf(focused)))
            return true;
    return false;
}

void ContentView::giveKeyboardToBoard() {
    // The screen that goes would hand the keyboard on as a Tab would, and the page would then
    // put it on its first control (a Space on an empty board opened the curate prompt). The
    // board takes it as a whole; Tab goes on from there. Its page takes it, not the frame
    // around it, which would drop every key.
    QWidget *page = m_canvas->webView();
    (page ? page : static_cast<QWidget *>(m_canvas))->setFocus(Qt::OtherFocusReason);
}

void ContentView::releaseKeyboardFromBoard() {
    // A covered board keeps no keyboard focus: Tab starts again from the window's first stop
    // (the boards home's grid) instead of walking a page no one can see.
    QWidget *focused = window() ? window()->focusWidget() : nullptr;
    if (focused && m_canvas && (focused == m_canvas || m_canvas->isAncestorOf(focused)))
        focused->clearFocus();
}

void ContentView::connectServices() {
    auto redraw = [this] { refresh(); };
    if (m_musicService) {
        connect(m_musicService, &MusicService::lastErrorChanged, this, redraw);
        connect(m_musicService, &MusicService::statusBannerChanged, this, redraw);
        connect(m_musicService->favorites(), &MusicFavorites::favoriteIDsChanged, this,
                [this] { syncFavorites(); });
        connect(m_musicService->favorites(), &MusicFavorites::favoriteSongsChanged, this,
                [this] { syncFavorites(); });
        for (auto signal : {&MusicPlayback::isPlayingChanged, &MusicPlayback::isBufferingChanged,
                            &MusicPlayback::currentMusicKitIDChanged, &MusicPlayback::currentTitleChanged,
                            &MusicPlayback::currentAlbumTitleChanged})
            connect(m_musicService->playback(), signal, this, [this] { syncNowPlaying(); });
        connect(m_musicService->playback(), &MusicPlayback::currentSubtitleChanged, this, redraw);
        // The start-up refresh of the authorization ends after the window is up: once
        // authorized, the page's cards without a catalog id are looked up.
        connect(m_musicService, &MusicService::authorizationStatusChanged, this, [this] {
            if (m_musicService->isAuthorized() && m_bridge && m_bridge->isReady() && m_env.musicSource) {
                detach(m_bridge->hydrateCards(m_env.musicSource));
            }
        });
    }
    if (m_researchService) {
        connect(m_researchService, &OmbrelResearchService::activeJobsChanged, this, [this] {
            syncCanvasJobs();
            refresh();
        });
        connect(m_researchService, &OmbrelResearchService::lastErrorChanged, this, redraw);
    }
    if (m_embeddingService) {
        connect(m_embeddingService, &EmbeddingService::activeBoardIDChanged, this, redraw);
        connect(m_embeddingService, &EmbeddingService::isWorkingChanged, this, redraw);
        connect(m_embeddingService, &EmbeddingService::statusMessageChanged, this, redraw);
        connect(m_embeddingService, &EmbeddingService::lastErrorChanged, this, redraw);
    }
    if (m_bridge) {
        connect(m_bridge, &TldrawCanvasBridge::mapVisibleChanged, this, redraw);
        connect(m_bridge, &TldrawCanvasBridge::sidePanelsChanged, this, redraw);
        connect(m_bridge, &TldrawCanvasBridge::boardLoadErrorChanged, this, redraw);
        // A report the bridge would not store (another board's, or no board document) is said.
        connect(m_bridge, &TldrawCanvasBridge::snapshotRefused, this,
                [this](const QUuid &, const QString &message) {
                    if (m_musicService)
                        m_musicService->setLastError(message);
                    refresh();
                });
    }
    if (m_env.defaults)
        connect(m_env.defaults, &Defaults::changed, this, [this](const QString &key) {
            if (key == windowkeys::appearance)
                refresh();
        });
}

} // namespace lirn

namespace lirn {

QStringList ContentView::statusTexts() const {
    QStringList texts;
    if (m_widgets)
        for (StatusPill *pill : m_widgets->pills())
            if (Transition::isShownOrAppearing(pill))
                texts.append(pill->text());
    return texts;
}

} // namespace lirn
