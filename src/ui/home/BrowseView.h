#pragma once

#include "browse/BoardCardsCache.h"
#include "browse/BrowseCollection.h"
#include "browse/BrowseNavigation.h"
#include "core/CancelToken.h"
#include "knowledge/CreditLookupTarget.h"
#include "knowledge/CreditSummary.h"
#include "music/MusicItemSummary.h"
#include "store/CanvasBoard.h"
#include "ui/home/BrowseEmpty.h"
#include "ui/home/BrowseInputs.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QThread;
class QVBoxLayout;

namespace lirn {

class BrowseArtistPage;
class BrowseSidebar;
class BrowseTileView;
class MusicService;
class ProgressSpinner;
class StoreContext;
class Theme;

/// The Browse screen: the user's albums and artists from the boards, the cited evidence and
/// the library, with artist pages and album pages, sending albums, artists and tracks to
/// boards. The collection is built off the main thread and swapped in whole on it; every
/// board action ends in onNewBoardWithItem or onAddItemToBoard, every play in the music
/// service. Main thread.
///
/// Definitions by concern: BrowseView.cpp (state, operations, hooks), BrowseView_Layout.cpp
/// (widgets and drawing), BrowseView_Menus.cpp (board menus), BrowseView_Rebuild.cpp
/// (collection rebuild, shared influences, covers and portraits), BrowseView_Profile.cpp
/// (artist page refresh, writers and publications).
class BrowseView : public QWidget {
    Q_OBJECT
public:
    using Section = BrowseSection;
    using Visit = BrowseNavigation::Visit;

    /// knowledge: where the evidence is read (may be null: no evidence).
    BrowseView(StoreContext *knowledge, MusicService *music, Theme *theme, QWidget *parent = nullptr);
    ~BrowseView() override;

    // ---- Inputs -----------------------------------------------------------------------------
    /// True while Browse is the page on screen.
    void setScreenVisible(bool visible);
    void setBoards(const QList<CanvasBoard> &boards);
    /// Every change (either direction) closes the album page and focuses the search field.
    void setSearchTrigger(bool trigger);
    std::function<void()> createBoard;
    std::function<void(const CanvasBoard &)> onOpenBoard;
    std::function<void(const MusicItemSummary &, bool research)> onNewBoardWithItem;
    std::function<void(const MusicItemSummary &, const CanvasBoard &, bool research)> onAddItemToBoard;

    bool screenVisible() const { return m_visible; }
    const QList<CanvasBoard> &boards() const { return m_boards; }
    MusicService *music() const;
    Theme *theme() const { return m_theme; }

    // ---- State ------------------------------------------------------------------------------
    const BrowseCollection &library() const { return m_library; }
    const BrowseNavigation &navigation() const { return m_nav; }
    const QList<BrowseAlbumGroup> &profileSections() const { return m_profileSections; }
    const std::optional<BrowseInputs> &completedInputs() const { return m_completedInputs; }
    const QList<QUrl> &preparedCovers() const { return m_preparedCovers; }
    bool loading() const { return m_loading; }
    bool resolving() const { return m_resolving; }
    const std::optional<QUuid> &completedProfileRefresh() const { return m_completedProfileRefresh; }
    const std::optional<CreditLookupTarget> &creditTarget() const { return m_creditTarget; }
    const QList<CreditSummary> &topAuthors() const { return m_topAuthors; }
    const QList<CreditSummary> &topPublishers() const { return m_topPublishers; }
    /// The open artist: the collection's artist under the `artist` key, when known.
    std::optional<BrowseArtist> openArtistEntry() const;

    // ---- Operations -------------------------------------------------------------------------
    /// Opens (none: closes) the album page; the page finds the album and loads its tracks itself.
    void select(const std::optional<BrowseRecord> &record);
    /// Leaves the search field, then selects the record.
    void openRecord(const BrowseRecord &record);
    void playRecord(const BrowseRecord &record);
    void showProfile(const BrowseAlbums &albums);
    /// Goes to a section or an artist page; keepHistory false starts a fresh path.
    void show(Section section, const std::optional<QString> &artistKey, bool keepHistory);
    using QWidget::show;
    /// Opens the artist page of a name, remembering where the user came from.
    void openArtist(const QString &name, const std::optional<BrowseRecord> &from);
    void goBack();
    /// Escape: closes the album page, else goes back, else clears the search, else Discover.
    void exitCommand();
    void setQuery(const QString &query);
    /// Return in the search field: opens the first record of the first group, if any.
    void submitSearch();
    /// The album page found its record's catalog album: the open record carries it from now on.
    void noteAlbumFound(const BrowseRecord &record);
    void setConnections(const std::optional<BrowseRecord> &record);
    void setCreditTarget(const std::optional<CreditLookupTarget> &target);

    /// The groups the page shows now.
    QList<BrowseAlbumGroup> visibleGroups() const;
    QList<BrowseArtist> visibleArtists() const;
    /// The empty state laid over the page, or none.
    std::optional<BrowseEmpty::Content> emptyState() const;

    // ---- Board menus ------------------------------------------------------------------------
    /// The board entries of an album record; like every board action of the screen they end in
    /// onNewBoardWithItem / onAddItemToBoard.
    void recordMenu(QMenu *menu, const BrowseRecord &record);
    /// The board entries of an artist.
    void artistMenu(QMenu *menu, const BrowseArtist &artist);

    // ---- Widgets (tests and the window) -----------------------------------------------------
    BrowseSidebar *sidebar() const { return m_sidebar; }
    QPushButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    BrowseEmpty *emptyView() const { return m_empty; }
    QWidget *listPage() const { return m_listPage; }
    QWidget *albumPage() const { return m_albumPage; }
    /// The page of the open artist while it shows, else null.
    BrowseArtistPage *artistPage() const;
    QWidget *errorBanner() const { return m_banner; }
    /// The tile views on the page now: the big grid, the shelves of Discover, or the grids of
    /// the artist page's sections.
    QList<BrowseTileView *> tileViews() const;
    QDialog *sheet() const;
    /// The thread the last collection build ran on (null before the first).
    QThread *lastBuildThread() const { return m_lastBuildThread; }
    /// The boards' cards as the last collection build read them.
    const BoardCardsCache &boardCards() const { return m_boardCards; }

    /// Runs the hooks whose keys changed and redraws.
    void refresh();

signals:
    /// A rebuilt collection was swapped in.
    void collectionApplied();
    /// An artist page refresh pass ended.
    void profileRefreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Hooks (BrowseView.cpp).
    void scheduleRefresh();
    void runHooks();
    void visibilityChanged(bool visible);
    void sceneChanged(bool active);
    void authorizationChanged(bool authorized);
    void searchRequested();
    bool authorized() const;
    // Tasks.
    QCoro::Task<void> rebuildCollection(CancelToken token);
    QCoro::Task<void> resolveSharedInfluences(BrowseInputs inputs, CancelToken token);
    QCoro::Task<void> prefetchPortraits(CancelToken token);
    QCoro::Task<void> refreshProfile(QUuid token, CancelToken cancel);
    QCoro::Task<void> loadCredits(CancelToken token);
    QCoro::Task<void> preloadArtistAlbums(BrowseArtist artist);
    BrowseInputs takeInputs() const;
    std::optional<BrowseEmpty::Content> emptyStateFor(const QList<BrowseAlbumGroup> &groups) const;
    // Layout (BrowseView_Layout.cpp).
    void buildWidgets();
    void applyColors();
    void render();
    void renderHeader();
    void renderPage(const QList<BrowseAlbumGroup> &groups);
    void renderArtistPage(const BrowseArtist &artist, const QList<BrowseAlbumGroup> &groups);
    void renderAlbumPage();
    void renderSheet();
    void renderBanner();
    /// Tiles open, play and offer board entries through the screen.
    void connectTiles(BrowseTileView *tiles);

    StoreContext *m_knowledge;
    QPointer<MusicService> m_music;
    Theme *m_theme;

    // Inputs.
    bool m_visible = false;
    QList<CanvasBoard> m_boards;
    bool m_searchTrigger = false;

    // State.
    BrowseCollection m_library;
    BrowseNavigation m_nav;
    QList<BrowseAlbumGroup> m_profileSections;
    std::optional<BrowseInputs> m_completedInputs;
    QList<QUrl> m_preparedCovers;
    bool m_loading = true;
    bool m_resolving = false;
    // The latest run of the shared-influence lookups: an overtaken run leaves the flag to it.
    quint64 m_resolveRun = 0;
    std::optional<QUuid> m_completedProfileRefresh;
    std::optional<CreditLookupTarget> m_creditTarget;
    QList<CreditSummary> m_topAuthors;
    QList<CreditSummary> m_topPublishers;
    QSet<QString> m_preloading;

    // Hook keys as last seen (none: not seen yet).
    std::optional<bool> m_lastVisible;
    std::optional<int> m_lastRebuildKey;
    std::optional<bool> m_lastPortraitKey;
    std::optional<QUuid> m_lastRefreshID;
    std::optional<bool> m_lastAuthorized;
    std::optional<bool> m_lastSearchTrigger;
    CancelToken m_creditsTask;
    CancelToken m_rebuildTask;
    CancelToken m_portraitTask;
    CancelToken m_refreshTask;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_refreshQueued = false;
    QThread *m_lastBuildThread = nullptr;
    BoardCardsCache m_boardCards;
    QPointer<QWidget> m_watchedWindow;

    // Widgets.
    BrowseSidebar *m_sidebar = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_listPage = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QStackedWidget *m_pageStack = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_scrollBody = nullptr;
    QVBoxLayout *m_blocks = nullptr;
    QList<BrowseTileView *> m_blockTiles;
    QWidget *m_gridPage = nullptr;
    QLabel *m_gridTitle = nullptr;
    BrowseTileView *m_grid = nullptr;
    BrowseEmpty *m_empty = nullptr;
    QPointer<QWidget> m_albumPage;
    QPointer<BrowseArtistPage> m_artistPage;
    // What the artist page was made and last given, so that an unchanged page keeps its widgets.
    QList<BrowseRelatedArtist> m_artistPageRelated;
    QList<BrowseAlbumGroup> m_artistPageSections;
    QString m_artistPageQuery;
    bool m_artistPageSettled = false;
    QString m_albumPageID;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPointer<QDialog> m_sheet;
    QString m_sheetKey;
    // What the page was last drawn from, so that an unchanged page keeps its widgets.
    QString m_pageIdentity;
    QString m_blocksKey;
    QList<BrowseAlbumGroup> m_renderedGroups;
};

} // namespace lirn
