#include "ui/window/ContentViewWidgets.h"

#include "ai/EmbeddingKeyFollow.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Detach.h"
#include "core/IDText.h"
#include "music/MusicService.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "ui/drawer/AIStudioPanel.h"
#include "ui/drawer/SettingsPanel.h"
#include "ui/home/BoardsHomeView.h"
#include "ui/home/BrowseView.h"
#include "ui/nowplaying/ExpandedNowPlayingView.h"
#include "ui/nowplaying/NowPlayingDockView.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/BridgeCommandPaletteSource.h"
#include "ui/window/CommandPaletteView.h"
#include "ui/window/ContentAreaFrame.h"
#include "ui/window/ContentView.h"
#include "ui/window/StatusPill.h"
#include "ui/window/TabStrip.h"
#include "ui/window/Theme.h"
#include "ui/window/TopTabBarView.h"
#include "ui/window/WindowMotions.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace lirn {

ContentViewWidgets::ContentViewWidgets(ContentView *view) : QObject(view), m_view(view) {
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The window's appearance: the application's when it gives one, else our own reading of
    // the same setting.
    m_theme = view->givenTheme();
    if (!m_theme)
        m_theme = new Theme(view->defaults(), view->portal(), this);
    m_theme->applyTo(view);
    m_tabBar = new TopTabBarView(m_theme, view->portal(), view);
    column->addWidget(m_tabBar);

    auto *areaHolder = new QWidget(view);
    auto *inset = new QVBoxLayout(areaHolder);
    inset->setContentsMargins(8, 0, 8, 0);
    m_area = new QWidget(areaHolder);
    m_area->setObjectName(QStringLiteral("contentArea"));
    m_area->installEventFilter(this);
    inset->addWidget(m_area);
    column->addWidget(areaHolder, 1);

    m_emptyCanvas = new QWidget(m_area);
    m_emptyCanvas->setAutoFillBackground(true);
    m_browse = new BrowseView(view->knowledge(), view->musicService(), m_theme, m_area);
    m_browse->createBoard = [view] { view->createBoard(); };
    m_browse->onOpenBoard = [view](const CanvasBoard &board) { view->openBoard(board); };
    m_browse->onNewBoardWithItem = [view](const MusicItemSummary &item, bool research) {
        view->createBoardWithItem(item, research);
    };
    m_browse->onAddItemToBoard = [view](const MusicItemSummary &item, const CanvasBoard &board,
                                        bool research) { view->openBoardWithItem(item, board, research); };
    m_home = new BoardsHomeView(m_theme, m_area);
    m_home->onOpenBoard = [view](const CanvasBoard &board) { view->openBoard(board); };
    m_home->onCreateBoard = [view] { view->createBoard(); };
    m_home->onDeleteBoard = [view](const CanvasBoard &board) { view->requestDeletion(board); };
    m_home->onRenameBoard = [view](const CanvasBoard &board, const QString &name) {
        view->saving().renameBoard(board.id, name);
    };

    m_frame = new ContentAreaFrame(m_theme, m_area);
    m_statusColumn = new QWidget(m_area);
    m_statusColumn->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_statusLayout = new QVBoxLayout(m_statusColumn);
    m_statusLayout->setContentsMargins(0, 16, 0, 0);
    m_statusLayout->setSpacing(6);
    m_saveFailurePill = new StatusPill(m_theme, m_statusColumn);
    m_loadErrorPill = new StatusPill(m_theme, m_statusColumn);
    m_pill = new StatusPill(m_theme, m_statusColumn);
    for (StatusPill *pill : {m_saveFailurePill, m_loadErrorPill, m_pill})
        m_statusLayout->addWidget(pill, 0, Qt::AlignHCenter);

    m_dock = new NowPlayingDockView(view->musicService(), view, m_theme);
    m_dock->onFocusCurrentTrack = [view] { detach(view->jumpToPlayingCard()); };
    m_dock->onToggleExpandedPlayer = [view] {
        view->withAnimation(windowmotion::toggleExpandedPlayer(), [view] { view->toggleExpandedPlayer(); });
    };
    column->addWidget(m_dock);

    // Overlays over the whole window.
    m_paletteSource = std::make_unique<BridgeCommandPaletteSource>(view->bridge(), view->musicService());
    m_player = new ExpandedNowPlayingView(view->musicService(), view->bridge(), m_theme, view);
    m_player->onJumpToBoard = [view] { view->jumpFromExpandedPlayer(); };
    m_player->onClose = [view] {
        view->withAnimation(windowmotion::closeExpandedPlayer(),
                            [view] { view->setShowExpandedPlayer(false); });
    };
    m_player->onPlayNeighbor = [view](const WebCardConnectionSummary &summary) {
        view->playNeighbor(summary);
    };
    view->installEventFilter(this);

    auto boardNamed = [view](const QString &text) -> std::optional<CanvasBoard> {
        const std::optional<QUuid> id = idFromText(text);
        return id ? view->saving().boardWithID(*id) : std::nullopt;
    };
    connect(m_tabBar, &TopTabBarView::homeRequested, view, [view] {
        view->setBrowsing(false);
        view->withAnimation(windowmotion::homeArea(), [view] { view->setShowingHome(true); });
    });
    connect(m_tabBar, &TopTabBarView::browseRequested, view, [view] { view->showBrowse(); });
    connect(m_tabBar, &TopTabBarView::selected, view, [view, boardNamed](const QString &id) {
        if (const std::optional<CanvasBoard> board = boardNamed(id))
            view->openBoard(*board);
    });
    connect(m_tabBar, &TopTabBarView::closeRequested, view, [view, boardNamed](const QString &id) {
        if (const std::optional<CanvasBoard> board = boardNamed(id))
            view->tabs().close(*board);
    });
    connect(m_tabBar, &TopTabBarView::moved, view,
            [view](const QString &id, int index) { view->tabs().move(QUuid::fromString(id), index); });
    connect(m_tabBar, &TopTabBarView::renameCommitted, view, [view](const QString &id, const QString &name) {
        view->saving().renameBoard(QUuid::fromString(id), name);
    });
    connect(m_tabBar, &TopTabBarView::newTab, view, [view] { view->createBoard(); });
    connect(m_tabBar, &TopTabBarView::reopen, view, [view] { view->reopenClosedTab(); });
    m_tabBar->tabStrip()->setReopenCheck([view] { return view->tabs().canReopen(); });
    connect(m_tabBar, &TopTabBarView::searchRequested, view, [view] { view->toggleQuickSearch(); });
    connect(m_tabBar, &TopTabBarView::researchDrawerToggled, view, [view] {
        if (view->isBoardShowing())
            view->withAnimation(windowmotion::rightDrawer(), [view] { view->toggleResearchDrawer(); });
    });
    connect(m_tabBar, &TopTabBarView::mapToggled, view, [view] {
        view->closeRightDrawer();
        if (view->bridge() && view->embeddingService())
            view->bridge()->toggleMap(view->embeddingService()->savedLenses());
    });
    connect(m_tabBar, &TopTabBarView::settingsToggled, view, [view] { view->toggleSettingsDrawer(); });
    // The page follows the window's appearance.
    connect(m_theme, &Theme::changed, this, [this] {
        if (m_canvas)
            m_canvas->setDarkAppearance(m_theme->isDark());
    });
    // And leaves out the motion it can do without when the app asks for less.
    if (QPointer<TldrawCanvasBridge> bridge = view->bridge()) {
        bridge->setReduceMotion(m_theme->reduceMotion());
        connect(m_theme, &Theme::reduceMotionChanged, this, [this, bridge] {
            if (bridge)
                bridge->setReduceMotion(m_theme->reduceMotion());
        });
        // And hears of a new embedding key, so an open map stopped for want of one asks again.
        if (AISettingsStore *ai = view->aiSettings())
            followEmbeddingKey(*ai, *bridge, [bridge] {
                if (bridge)
                    bridge->embeddingKeyChanged();
            });
    }
}

ContentViewWidgets::~ContentViewWidgets() = default;

void ContentViewWidgets::placeCanvas(TldrawCanvasView *canvas) {
    m_canvas = canvas;
    canvas->setParent(m_area);
    canvas->setDarkAppearance(m_theme->isDark());
    canvas->lower();
    layoutArea();
    canvas->show();
}

QList<StatusPill *> ContentViewWidgets::pills() const {
    return {m_saveFailurePill, m_loadErrorPill, m_pill};
}

bool ContentViewWidgets::eventFilter(QObject *watched, QEvent *event) {
    // A drawer page that grows or shrinks asks its parent for a new layout.
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        if (watched == m_area)
            layoutArea();
        else if (watched == m_view)
            layoutOverlays();
    }
    return QObject::eventFilter(watched, event);
}

void ContentViewWidgets::layoutArea() {
    const QRect all = m_area->rect();
    if (m_canvas)
        m_canvas->setGeometry(all);
    m_emptyCanvas->setGeometry(all);
    m_browse->setGeometry(all);
    m_home->setGeometry(all);
    m_frame->setGeometry(all);
    // Top-aligned, 14 from the top and trailing edges, 74 kept free at the bottom, at most 620
    // tall: the whole page when it fits, else it scrolls inside.
    const int width = 324;
    const int room = std::min(620, std::max(0, all.height() - 14 - 74));
    if (m_settings)
        m_settings->setGeometry(all.right() - 14 - width, all.top() + 14, width,
                                std::min(room, m_settings->fittedHeight(width)));
    // Over a board the pills sit below the page's top row: its toolbar in the top-left corner,
    // or the open map's head, both within 56 of the top; centred above them, a long message on
    // a narrow window covered the toolbar's last buttons. Nor do they reach over the side panels
    // the page has open (research and evidence on the right, listening and tracks on the left):
    // a message keeps to the band between them, 8 clear of each, in at most two lines, and moves
    // off the centre when that is what keeps it in the band.
    const bool mapShown = m_view->bridge() && m_view->bridge()->mapVisible();
    const bool overBoard = mapShown || m_view->isBoardShowing();
    const int top = overBoard ? 56 : 0;
    constexpr int clear = 8;
    const PageSidePanels panels =
        overBoard && !mapShown && m_view->bridge() ? m_view->bridge()->sidePanels() : PageSidePanels{};
    const int bandLeft = panels.left > 0 ? panels.left + clear : 0;
    const int bandRight = all.width() - (panels.right > 0 ? panels.right + clear : 0);
    // Where the page leaves no band, the pill takes the window's centre at its narrowest.
    constexpr int narrowestBand = 240;
    const bool banded = bandRight - bandLeft >= narrowestBand;
    for (StatusPill *pill : pills())
        pill->setWidest(!overBoard ? QWIDGETSIZE_MAX : banded ? bandRight - bandLeft : narrowestBand);
    m_statusColumn->adjustSize();
    const QSize column = m_statusColumn->sizeHint();
    int x = (all.width() - column.width()) / 2;
    if (banded)
        x = std::clamp(x, bandLeft, std::max(bandLeft, bandRight - column.width()));
    m_statusColumn->setGeometry(x, top, column.width(), column.height());
}

void ContentViewWidgets::layoutOverlays() {
    const QRect all = m_view->rect();
    // The launcher is as tall as its head and its list or form, within the window; it stands
    // where the drawer's settings page stands, 14 in from the content area's top and trailing
    // edges, so that switching the drawer's page does not move it.
    if (m_launcher) {
        const QRect area(m_area->mapTo(m_view, QPoint(0, 0)), m_area->size());
        m_launcher->setGeometry(area.right() - 14 - 360, area.top() + 14, 360,
                                std::min(m_launcher->sizeHint().height(), std::max(0, all.height() - 120)));
    }
    m_player->setGeometry(all);
}

void ContentViewWidgets::update() {
    ContentView *v = m_view;
    QList<TabBarItem> tabs;
    const QSet<QUuid> busy = v->busyBoardIDs();
    for (const CanvasBoard &board : v->tabs().openBoards())
        tabs.append(TabBarItem{idText(board.id), board.name, busy.contains(board.id)});
    if (m_tabBar->tabs() != tabs)
        m_tabBar->setTabs(tabs);
    const std::optional<CanvasBoard> selected = v->selectedBoard();
    m_tabBar->setActiveBoardID(selected ? idText(selected->id) : QString());
    m_tabBar->setShowingHome(v->isShowingHome());
    m_tabBar->setBrowsing(v->browsing());
    m_tabBar->setShowRightDrawer(v->showRightDrawer() && !v->isShowingHome() &&
                                 v->rightDrawerTab() == RightPanelTab::ai);
    m_tabBar->setSettingsVisible(v->showRightDrawer() && v->rightDrawerTab() == RightPanelTab::settings);
    m_tabBar->setMapVisible(v->bridge() && v->bridge()->mapVisible());

    // Screens and overlays come and go with the motion of the change that moved them.
    const Motion &motion = v->currentMotion();
    const ReduceMotion *reduce = m_theme->motion();
    m_emptyCanvas->setVisible(!v->selectedBoard());
    // Hidden, Browse keeps its state; the rebuild reads the boards given first.
    m_browse->setBoards(v->saving().boards());
    m_browse->setSearchTrigger(v->browseSearch());
    m_browse->setScreenVisible(v->isBrowseVisible());
    Transition::setShown(m_browse, v->isBrowseVisible(), motion, reduce);
    m_browse->setEnabled(v->isBrowseVisible());
    m_home->setBoards(v->saving().boards());
    Transition::setShown(m_home, v->isBoardsHomeVisible(), motion, reduce);
    updateDrawer();
    updatePalette();
    Transition::setShown(m_player, v->showExpandedPlayer(), motion, reduce);
    for (QWidget *layer :
         {static_cast<QWidget *>(m_emptyCanvas), static_cast<QWidget *>(m_browse),
          static_cast<QWidget *>(m_home), static_cast<QWidget *>(m_settings.data()), m_statusColumn})
        if (layer)
            layer->raise();
    for (QWidget *overlay : {static_cast<QWidget *>(m_player), static_cast<QWidget *>(m_launcher.data())})
        if (overlay)
            overlay->raise();
    if (m_palette)
        m_palette->raise();
    updatePills();
    layoutArea();
    layoutOverlays();
    updateDeleteAlert();
}

void ContentViewWidgets::updatePills() {
    ContentView *v = m_view;
    // Pills fade in and out; one that stays changes its text in place.
    const Motion motion = windowmotion::statusPills();
    const ReduceMotion *reduce = m_theme->motion();
    QList<bool> wasShown;
    for (StatusPill *pill : pills())
        wasShown.append(Transition::isShownOrAppearing(pill));
    QSet<StatusPill *> dismissed;
    auto dismiss = [&](StatusPill *pill) { dismissed.insert(pill); };
    if (!v->saving().unsavedBoardIDs().isEmpty())
        m_saveFailurePill->showContent(StatusPill::Mark::error, BoardSaving::saveFailureText(),
                                       QStringLiteral("Try Again"), QStringLiteral("Save the board again"),
                                       [v] { v->saving().retryUnsavedBoards(); });
    else
        dismiss(m_saveFailurePill);
    const QString loadError = v->bridge() ? v->bridge()->boardLoadError() : QString();
    if (!loadError.isEmpty())
        m_loadErrorPill->showContent(StatusPill::Mark::error, loadError, QString(), QString(), {});
    else
        dismiss(m_loadErrorPill);

    OmbrelResearchService *research = v->researchService();
    EmbeddingService *map = v->embeddingService();
    MusicService *music = v->musicService();
    const bool launcherOpen = v->showRightDrawer() && v->rightDrawerTab() == RightPanelTab::ai;
    std::optional<QString> error;
    if (research && research->lastError())
        error = research->lastError();
    else if (map && map->lastError())
        error = map->lastError();
    else if (music && music->lastError())
        error = music->lastError();
    // While the save failure has its own line, the same text is not said twice.
    if (error == BoardSaving::saveFailureText() && !v->saving().unsavedBoardIDs().isEmpty())
        error.reset();

    if (research && !research->activeJobs().isEmpty() && !launcherOpen) {
        const QString text =
            research->statusText().isEmpty() ? QStringLiteral("Working…") : research->statusText();
        m_pill->showContent(StatusPill::Mark::working, text, QStringLiteral("✕"),
                            QStringLiteral("Cancel active research"), [research] { research->cancelAll(); });
    } else if (map && map->isWorking()) {
        m_pill->showContent(StatusPill::Mark::working,
                            map->statusMessage().isEmpty() ? QStringLiteral("Preparing map…")
                                                           : map->statusMessage(),
                            QString(), QString(), {});
    } else if (error) {
        m_pill->showContent(StatusPill::Mark::error, *error, QStringLiteral("✕"), QStringLiteral("Dismiss"),
                            [v] { v->dismissErrorPill(); });
    } else if (music && music->statusBanner()) {
        m_pill->showContent(StatusPill::Mark::status, *music->statusBanner(), QStringLiteral("✕"),
                            QStringLiteral("Dismiss"), [v] { v->dismissStatusPill(); });
    } else {
        dismiss(m_pill);
    }
    const QList<StatusPill *> all = pills();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (dismissed.contains(all[i])) {
            Transition::setShown(all[i], false, motion, reduce);
        } else if (!wasShown[i]) {
            all[i]->hide();
            Transition::fadeIn(all[i], motion, reduce);
        }
    }
}

} // namespace lirn
