/*
 * Holds the browse page's state and brings the screen in line with it. Operations change the
 * navigation state or an input and then call refresh, which runs the hooks until no further pass
 * is asked for and renders once. The hooks compare keys with the last values seen and restart the
 * matching background task or call a change handler. Service and library signals take the queued
 * way through scheduleRefresh, so a burst of them costs one refresh.
 */
#include "ui/home/BrowseView.h"

#include "ui/home/BrowsePageHooks.h"

#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowseSidebar.h"

#include <QEvent>
#include <QKeyEvent>

namespace lirn {

// The refresh id and the widgets are set up before the closing refresh, which runs the hooks for
// the first time. The music service may be null; the view then has no signals to follow and counts
// as not authorized.
BrowseView::BrowseView(StoreContext *knowledge, MusicService *music, Theme *theme, QWidget *parent)
    : QWidget(parent), m_knowledge(knowledge), m_music(music), m_theme(theme) {
    setObjectName(QStringLiteral("browse"));
    m_nav.refreshID = QUuid::createUuid();
    buildWidgets();
    if (music) {
        for (auto signal : {&MusicService::authorizationStatusChanged, &MusicService::lastErrorChanged})
            connect(music, signal, this, &BrowseView::scheduleRefresh);
        for (auto signal : {&MusicLibrary::libraryRevisionChanged, &MusicLibrary::isLoadingLibraryChanged,
                            &MusicLibrary::importStageChanged, &MusicLibrary::importCountsChanged})
            connect(music->library(), signal, this, &BrowseView::scheduleRefresh);
    }
    // A click on the page gives it the keyboard focus, so Escape can reach keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
    refresh();
}

BrowseView::~BrowseView() {
    // The tasks are detached and nobody waits for them, so they are told to stop before the view
    // goes away.
    for (const CancelToken &token : {m_creditsTask, m_rebuildTask, m_portraitTask, m_refreshTask})
        token.cancel();
}

// ---- Inputs ---------------------------------------------------------------------------------

void BrowseView::setScreenVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    refresh();
}

void BrowseView::setBoards(const QList<CanvasBoard> &boards) {
    // A change of boards alone starts no rebuild; the next run of the rebuild reads them.
    m_boards = boards;
}

void BrowseView::setSearchTrigger(bool trigger) {
    if (m_searchTrigger == trigger)
        return;
    m_searchTrigger = trigger;
    // The value is a toggle: runHooks reacts to a flip in either direction, so going from true to
    // false asks for a search just as well.
    refresh();
}

MusicService *BrowseView::music() const {
    return m_music;
}

bool BrowseView::authorized() const {
    return m_music && m_music->isAuthorized();
}

// ---- Derived values -------------------------------------------------------------------------

std::optional<BrowseArtist> BrowseView::openArtistEntry() const {
    if (!m_nav.artist)
        return std::nullopt;
    // The navigation state holds only a key. An artist missing from the present library counts as
    // no open artist here, although the key stays set.
    const auto known = m_library.artists.constFind(*m_nav.artist);
    if (known == m_library.artists.cend())
        return std::nullopt;
    return *known;
}

QList<BrowseAlbumGroup> BrowseView::visibleGroups() const {
    return m_nav.filteredGroups(m_library, m_profileSections);
}

QList<BrowseArtist> BrowseView::visibleArtists() const {
    return m_nav.sidebarArtists(m_library);
}

std::optional<BrowseEmpty::Content> BrowseView::emptyState() const {
    return emptyStateFor(visibleGroups());
}

// The order of the cases decides the message: a search without matches wins over the section, so a
// query in the albums section offers "Clear Search" and not "New Board". The progress text comes
// after the sections and before the two library prompts.
std::optional<BrowseEmpty::Content> BrowseView::emptyStateFor(const QList<BrowseAlbumGroup> &groups) const {
    // An artist page says itself when it has nothing to show.
    if (!groups.isEmpty() || m_loading || openArtistEntry())
        return std::nullopt;
    // The action may run after the view is gone, so it holds a guarded pointer; the cast is needed
    // because this method is const while the action changes the view.
    QPointer<BrowseView> self(const_cast<BrowseView *>(this));
    if (!m_nav.query.isEmpty())
        return BrowseEmpty::Content{QStringLiteral("No matching albums"),
                                    QStringLiteral("Try a different album or artist."),
                                    QStringLiteral("Clear Search"), [self] {
                                        if (self)
                                            self->setQuery(QString());
                                    }};
    if (m_nav.filter == Section::albums)
        return BrowseEmpty::Content{QStringLiteral("No albums on your boards"),
                                    QStringLiteral("Add a song or album to a board to see it here."),
                                    QStringLiteral("New Board"), [self] {
                                        if (self && self->createBoard)
                                            self->createBoard();
                                    }};
    if (m_nav.filter == Section::shared)
        return BrowseEmpty::Content{
            QStringLiteral("No shared influences yet"),
            QStringLiteral("Research two artists who share an influence to see it here."),
            std::nullopt,
            {}};
    if ((m_music && m_music->library()->isLoadingLibrary()) || m_resolving)
        return BrowseEmpty::Content{QStringLiteral("Finding your music…"),
                                    QStringLiteral("Albums will appear here as they arrive."),
                                    std::nullopt,
                                    {}};
    QPointer<MusicService> music = m_music;
    if (authorized())
        return BrowseEmpty::Content{QStringLiteral("No albums yet"),
                                    QStringLiteral("Add music to Apple Music, then refresh your library."),
                                    QStringLiteral("Refresh Library"), [music] {
                                        if (!music)
                                            return;
                                        detach(music->library()->importLibrary());
                                    }};
    return BrowseEmpty::Content{QStringLiteral("Discover your music"),
                                QStringLiteral("Connect your library to see albums and artist connections."),
                                QStringLiteral("Connect Apple Music"), [music] {
                                    if (!music)
                                        return;
                                    detach(music->requestAuthorization());
                                }};
}

// ---- Operations -----------------------------------------------------------------------------

void BrowseView::select(const std::optional<BrowseRecord> &record) {
    // Passing no record closes the open album.
    m_nav.openAlbum(record);
    refresh();
}

void BrowseView::openRecord(const BrowseRecord &record) {
    m_nav.searching = false;
    m_sidebar->clearSearchFocus();
    select(record);
}

void BrowseView::playRecord(const BrowseRecord &record) {
    // The same play as the album page's: a record without a catalog album says why.
    detach(playRecordAlbum(record, m_music));
}

// Stores the albums and derives the sections for the artist open now, so it has to run after the
// navigation state has moved to its artist. It does not refresh; that is left to the caller.
void BrowseView::showProfile(const BrowseAlbums &albums) {
    m_nav.profileAlbums = albums;
    const std::optional<BrowseArtist> open = openArtistEntry();
    m_profileSections = open ? m_library.profileSections(*open, albums) : QList<BrowseAlbumGroup>{};
}

void BrowseView::show(Section section, const std::optional<QString> &artistKey, bool keepHistory) {
    m_nav.show(section, artistKey, keepHistory, m_library, authorized());
    showProfile(m_nav.profileAlbums);
    m_sidebar->clearSearchFocus();
    refresh();
}

void BrowseView::openArtist(const QString &name, const std::optional<BrowseRecord> &from) {
    const QString key = normaliseName(name);
    // A name that normalises to nothing cannot identify an artist, so the call has no effect.
    if (key.isEmpty())
        return;
    m_nav.openArtist(name, from, m_library, authorized());
    showProfile(m_nav.profileAlbums);
    m_sidebar->clearSearchFocus();
    refresh();
}

void BrowseView::goBack() {
    // An open album is one step of its own: with an album open over an artist page, the first Back
    // closes the album and the second takes the last visit from the history.
    if (m_nav.selected) {
        select(std::nullopt);
        return;
    }
    if (m_nav.history.isEmpty())
        return;
    // A copy is needed because the entry is removed before its fields are used.
    const Visit visit = m_nav.history.constLast();
    m_nav.history.removeLast();
    m_nav.show(visit.section, visit.artist, true, m_library, authorized());
    showProfile(m_nav.profileAlbums);
    // The query and the album are put back after the section; select then ends with the single
    // refresh for the whole step.
    m_nav.query = visit.query;
    select(visit.album);
}

void BrowseView::exitCommand() {
    if (!m_visible)
        return;
    // Each call undoes one layer: album or history first, then the query, and with none of these
    // left it returns to the discover section.
    if (m_nav.selected || !m_nav.history.isEmpty())
        goBack();
    else if (!m_nav.query.isEmpty())
        setQuery(QString());
    else
        show(Section::discover, std::nullopt, false);
}

void BrowseView::setQuery(const QString &query) {
    // Setting the same text again must not close the open album, which a real change does below.
    if (query == m_nav.query)
        return;
    m_nav.query = query;
    m_nav.openAlbum(std::nullopt);
    refresh();
}

// Opens the first album of the first visible group. With no such album it closes whichever one is
// open.
void BrowseView::submitSearch() {
    const QList<BrowseAlbumGroup> groups = visibleGroups();
    if (!groups.isEmpty() && !groups.first().items.isEmpty())
        select(groups.first().items.first());
    else
        select(std::nullopt);
}

void BrowseView::noteAlbumFound(const BrowseRecord &record) {
    // The page stays (it is keyed by the record's id); Back and the board menus see the album.
    if (m_nav.selected && m_nav.selected->id == record.id)
        m_nav.selected = record;
}

void BrowseView::setConnections(const std::optional<BrowseRecord> &record) {
    m_nav.connections = record;
    refresh();
}

void BrowseView::setCreditTarget(const std::optional<CreditLookupTarget> &target) {
    m_creditTarget = target;
    refresh();
}

// ---- Hooks ----------------------------------------------------------------------------------

void BrowseView::scheduleRefresh() {
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // The call is queued on this object, so Qt drops it if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so a signal raised during the refresh can queue another
            // one.
            m_refreshQueued = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void BrowseView::refresh() {
    // A hook may change state again; it is seen by one more pass, never by a nested one.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    // The flag is reset before each pass, so only a request made during that pass leads to
    // another. Rendering waits until the hooks have settled.
    do {
        m_refreshAgain = false;
        runHooks();
    } while (m_refreshAgain);
    render();
    m_refreshing = false;
}

void BrowseView::runHooks() {
    // Tasks restart (cancelling the previous run) whenever their key changes, the first time
    // included; change handlers ignore the first value.
    if (m_lastVisible != m_visible) {
        const std::optional<bool> before = m_lastVisible;
        m_lastVisible = m_visible;
        m_creditsTask.cancel();
        m_creditsTask = CancelToken();
        detach(loadCredits(m_creditsTask));
        if (before)
            visibilityChanged(m_visible);
    }
    // -1 stands for a hidden page or no music service. At revision 7, hiding and showing moves the
    // key from 7 to -1 and back to 7, so the rebuild restarts both times even though the library
    // is the same.
    const int rebuildKey = m_visible && m_music ? m_music->library()->libraryRevision() : -1;
    if (m_lastRebuildKey != rebuildKey) {
        m_lastRebuildKey = rebuildKey;
        m_rebuildTask.cancel();
        m_rebuildTask = CancelToken();
        detach(rebuildCollection(m_rebuildTask));
    }
    // This key is only true or false: the task restarts when the conditions start or stop holding,
    // not when more artists arrive while they hold.
    const bool portraitKey = m_visible && !m_loading && authorized() && !m_library.sortedArtists.isEmpty();
    if (m_lastPortraitKey != portraitKey) {
        m_lastPortraitKey = portraitKey;
        m_portraitTask.cancel();
        m_portraitTask = CancelToken();
        detach(prefetchPortraits(m_portraitTask));
    }
    // This check comes after the visibility hook, so an id made there is picked up in the same
    // pass. An id made by authorizationChanged, which runs further down, needs the extra pass.
    if (m_lastRefreshID != m_nav.refreshID) {
        m_lastRefreshID = m_nav.refreshID;
        m_refreshTask.cancel();
        m_refreshTask = CancelToken();
        detach(refreshProfile(m_nav.refreshID, m_refreshTask));
    }
    const bool nowAuthorized = authorized();
    if (m_lastAuthorized != nowAuthorized) {
        const std::optional<bool> before = m_lastAuthorized;
        m_lastAuthorized = nowAuthorized;
        // An empty earlier value means the first pass, which only records the state.
        if (before)
            authorizationChanged(nowAuthorized);
    }
    if (m_lastSearchTrigger != m_searchTrigger) {
        const std::optional<bool> before = m_lastSearchTrigger;
        m_lastSearchTrigger = m_searchTrigger;
        if (before)
            searchRequested();
    }
}

// Runs inside a refresh pass, so it asks for another pass instead of calling refresh. Becoming
// visible makes a new id, which restarts the profile task; hiding ends the search.
void BrowseView::visibilityChanged(bool visible) {
    if (visible) {
        m_nav.refreshID = QUuid::createUuid();
        m_refreshAgain = true;
    } else {
        m_nav.searching = false;
        m_sidebar->clearSearchFocus();
    }
}

void BrowseView::sceneChanged(bool active) {
    if (!active)
        return;
    // Called from the event filter, outside a refresh pass, so it can refresh directly. Losing
    // activation changes nothing.
    m_nav.refreshID = QUuid::createUuid();
    refresh();
}

void BrowseView::authorizationChanged(bool nowAuthorized) {
    // Losing access drops the visited albums and the profile's albums, so the page does not go on
    // showing them.
    if (!nowAuthorized) {
        m_nav.visitedAlbums.clear();
        showProfile(BrowseAlbums{});
    }
    m_nav.refreshID = QUuid::createUuid();
    m_refreshAgain = true;
}

void BrowseView::searchRequested() {
    // An open album is closed first so that the search results can be seen; the render at the end
    // of refresh shows the change.
    m_nav.openAlbum(std::nullopt);
    m_nav.searching = true;
    m_sidebar->focusSearch();
}

bool BrowseView::eventFilter(QObject *watched, QEvent *event) {
    // The window coming to the front refreshes the open artist page.
    if (watched == m_watchedWindow && event->type() == QEvent::ActivationChange)
        sceneChanged(m_watchedWindow->isActiveWindow());
    // The event is only observed here and goes on to the window as usual.
    return QWidget::eventFilter(watched, event);
}

void BrowseView::keyPressEvent(QKeyEvent *event) {
    // Escape reaches here from the field and the lists, which leave it unhandled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        exitCommand();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrowseView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The view may be placed in another window between two shows, so the filter moves from the old
    // window to the new one. Showing again in the same window installs nothing.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

} // namespace lirn
