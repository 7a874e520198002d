/*
 * Builds the widgets of the Browse screen once and afterwards redraws them from the navigation
 * state, the collection and the music service. render() is the single pass: it works out the
 * visible groups once, then updates sidebar, header, page, album page, banner and sheet. Each step
 * compares what it is about to show with keys or copies kept from the last pass, and replaces
 * widgets only on a difference, so repeated calls are cheap and keep scroll positions. Clearing
 * such a key is how other code forces a rebuild. buildWidgets() must have run before any other
 * method here, since they use its widgets unchecked.
 */
#include "ui/home/BrowseView.h"

#include "browse/BrowseArtwork.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowseArtistPage.h"
#include "ui/home/BrowseDestinations.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowseShelf.h"
#include "ui/home/BrowseSidebar.h"
#include "ui/home/BrowseTileView.h"
#include "ui/window/ProgressSpinner.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lirn {

namespace {

// Plain text format makes a text that looks like markup, such as "<b>", show as typed instead of
// being interpreted.
QLabel *heading(const QString &text, int pixels, qreal tracking, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(BrowsePageStyle::heading(pixels, tracking));
    return label;
}

// Adds the item total to the import stage once something has been counted. Counts of 1200 and 34
// give the stage followed by " · 1,234 items" in an English locale; with a total of zero the stage
// stands alone. The sum is 64 bits wide, so adding several int counts cannot overflow it.
QString libraryStatusText(const MusicService &music) {
    qint64 sum = 0;
    for (const int count : music.library()->importCounts())
        sum += count;
    if (sum > 0)
        return music.library()->importStage() + QStringLiteral(" · ") + QLocale().toString(sum) +
               QStringLiteral(" items");
    return music.library()->importStage();
}

} // namespace

// Creates the permanent widgets, wires their callbacks and ends with the first colouring. Album
// pages, artist pages, shelves and sheets are not made here but on demand by the render methods.
void BrowseView::buildWidgets() {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new BrowseSidebar(m_theme, m_music, this);
    row->addWidget(m_sidebar);
    auto *rule = new QWidget(this);
    rule->setObjectName(QStringLiteral("browseRule"));
    rule->setFixedWidth(1);
    row->addWidget(rule);
    m_main = new QWidget(this);
    row->addWidget(m_main, 1);
    auto *mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);

    m_content = new QWidget(m_main);
    // A grid with a single used cell, so that an album page can later be put on top of the list
    // page in the same place. renderAlbumPage() casts this layout back to QGridLayout, so its type
    // must not change.
    auto *layers = new QGridLayout(m_content);
    layers->setContentsMargins(0, 0, 0, 0);
    mainColumn->addWidget(m_content, 1);

    m_listPage = new QWidget(m_content);
    m_listPage->setObjectName(QStringLiteral("browseListPage"));
    layers->addWidget(m_listPage, 0, 0);
    auto *page = new QVBoxLayout(m_listPage);
    page->setContentsMargins(38, 34, 38, 0);
    page->setSpacing(24);

    m_back = new QPushButton(QStringLiteral("Back"), m_listPage);
    m_back->setObjectName(QStringLiteral("browseBack"));
    m_back->setFlat(true);
    m_back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    page->addWidget(m_back, 0, Qt::AlignLeft);
    connect(m_back, &QPushButton::clicked, this, &BrowseView::goBack);
    // Ctrl+[ goes back from every page: the list page's button hides while an album page shows,
    // and a hidden button's shortcut does not fire.
    auto *back = new QShortcut(QKeySequence(QStringLiteral("Ctrl+[")), this);
    back->setObjectName(QStringLiteral("browseBackShortcut"));
    connect(back, &QShortcut::activated, this, &BrowseView::goBack);

    auto *header = new QHBoxLayout();
    header->setSpacing(12);
    m_title = heading(QString(), 30, -0.7, m_listPage);
    m_title->setObjectName(QStringLiteral("browseTitle"));
    m_title->setWordWrap(true);
    header->addWidget(m_title, 1);
    m_status = new QLabel(m_listPage);
    m_status->setObjectName(QStringLiteral("browseStatus"));
    m_status->setTextFormat(Qt::PlainText);
    header->addWidget(m_status);
    m_spinner = new ProgressSpinner(m_theme, 14, m_listPage);
    header->addWidget(m_spinner);
    page->addLayout(header);

    // The empty state lies over the pages in one cell, so it covers them wherever the header
    // and the error banner move them.
    auto *pageLayers = new QWidget(m_listPage);
    auto *pageCell = new QGridLayout(pageLayers);
    pageCell->setContentsMargins(0, 0, 0, 0);
    page->addWidget(pageLayers, 1);
    // Holds the shelves of Discover, the big grid and, while one is open, the artist page. The
    // current widget of this stack is what tileViews() and artistPage() go by.
    m_pageStack = new QStackedWidget(pageLayers);
    pageCell->addWidget(m_pageStack, 0, 0);
    m_scroll = new QScrollArea(m_pageStack);
    m_scroll->setObjectName(QStringLiteral("browseScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBody = new QWidget(m_scroll);
    m_blocks = new QVBoxLayout(m_scrollBody);
    m_blocks->setContentsMargins(0, 0, 0, 34);
    m_blocks->setSpacing(24);
    // The closing stretch pushes the blocks to the top. It must stay the last item: renderPage()
    // empties the layout down to one item and inserts new blocks before it.
    m_blocks->addStretch(1);
    m_scroll->setWidget(m_scrollBody);
    m_pageStack->addWidget(m_scroll);

    m_gridPage = new QWidget(m_pageStack);
    auto *gridColumn = new QVBoxLayout(m_gridPage);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(16);
    m_gridTitle = heading(QString(), 18, -0.35, m_gridPage);
    gridColumn->addWidget(m_gridTitle);
    // This one grid serves every section and every search and lives as long as the view; only its
    // records are exchanged.
    m_grid = new BrowseTileView(BrowseTileView::Mode::grid, m_theme, m_music, &BrowseArtwork::shared(),
                                m_gridPage);
    connectTiles(m_grid);
    m_grid->setObjectName(QStringLiteral("browseGrid"));
    gridColumn->addWidget(m_grid, 1);
    m_pageStack->addWidget(m_gridPage);

    // Created after the stack with the same parent, so it is stacked above it in the shared cell.
    m_empty = new BrowseEmpty(m_theme, pageLayers);
    m_empty->hide();
    pageCell->addWidget(m_empty, 0, 0);

    // Sits below m_content and not inside it, so an error stays visible while an album page covers
    // the list.
    m_banner = new QWidget(m_main);
    m_banner->setObjectName(QStringLiteral("browseErrorBanner"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setTextFormat(Qt::PlainText);
    m_bannerText->setWordWrap(true);
    // Room for two lines and a small margin: a line spacing of 16 gives 36 pixels. Longer messages
    // are cut off instead of squeezing the page.
    m_bannerText->setMaximumHeight(2 * m_bannerText->fontMetrics().lineSpacing() + 4);
    bannerRow->addWidget(m_bannerText, 1);
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), m_banner);
    bannerRow->addWidget(dismiss);
    connect(dismiss, &QPushButton::clicked, this, [this] {
        // The banner only mirrors the service's error, so dismissing clears it at the source;
        // hiding the widget alone would let the next render() bring it back.
        if (m_music && m_music->lastError())
            m_music->setLastError(std::nullopt);
    });
    mainColumn->addWidget(m_banner);
    m_banner->hide();

    m_sidebar->onQueryEdited = [this](const QString &text) { setQuery(text); };
    m_sidebar->onSubmit = [this] { submitSearch(); };
    m_sidebar->onSection = [this](Section section) { show(section, std::nullopt, false); };
    // An artist chosen in the sidebar opens under Discover, whichever section was showing before.
    m_sidebar->onArtist = [this](const BrowseArtist &artist) { show(Section::discover, artist.id, false); };
    m_sidebar->onArtistBoardMenu = [this](QMenu *menu, const BrowseArtist &artist) {
        artistMenu(menu, artist);
    };
    // This callback is no coroutine and cannot await the preload, so the task is handed to detach.
    m_sidebar->onArtistShown = [this](const BrowseArtist &artist) { detach(preloadArtistAlbums(artist)); };
    // The theme keeps the bars in step with the appearance.
    m_theme->styleScrollBar(m_scroll);
    m_theme->styleScrollBar(m_grid);
    m_theme->styleScrollBar(m_sidebar->artistList(), PaletteColor::panelBackground);
    applyColors();
    connect(m_theme, &Theme::changed, this, [this] {
        applyColors();
        // The Discover shelves, the artist and album pages and the sheets took their colours when
        // they were built; an open page is made again (an album page takes its tracks from the
        // music service's cache) and starts at the top, and so is an open sheet.
        m_blocksKey.clear();
        m_sheetKey.clear();
        // deleteLater() leaves the object alive until the event loop runs, and the QPointer with
        // it. Without the explicit null the render() below would still find the old page and keep
        // it.
        if (m_artistPage) {
            m_artistPage->deleteLater();
            m_artistPage = nullptr;
        }
        if (m_albumPage) {
            m_albumPage->deleteLater();
            m_albumPage = nullptr;
            m_albumPageID.clear();
        }
        render();
    });
}

// Gives a tile view the screen's actions; the big grid and each new Discover shelf pass through
// here. The artists are handed over as the address of a member, which stays the same when
// m_library is assigned a new collection, so existing tiles need no reconnecting.
void BrowseView::connectTiles(BrowseTileView *tiles) {
    tiles->setPeople(&m_library.artists);
    tiles->onOpen = [this](const BrowseRecord &record) { openRecord(record); };
    tiles->onPlay = [this](const BrowseRecord &record) { playRecord(record); };
    tiles->onBoardMenu = [this](QMenu *menu, const BrowseRecord &record) { recordMenu(menu, record); };
}

QDialog *BrowseView::sheet() const {
    return m_sheet;
}

QList<BrowseTileView *> BrowseView::tileViews() const {
    if (m_pageStack->currentWidget() == m_gridPage)
        return {m_grid};
    if (BrowseArtistPage *page = artistPage())
        return page->grids();
    return m_blockTiles;
}

// Judged by the stack alone: an album page lying over the list page does not change the result,
// because the artist page remains the current one beneath it.
BrowseArtistPage *BrowseView::artistPage() const {
    return m_artistPage && m_pageStack->currentWidget() == m_artistPage ? m_artistPage.data() : nullptr;
}

void BrowseView::applyColors() {
    // Palettes reach every child, so they are set only when the appearance changes.
    BrowsePageStyle::fillBackground(this, m_theme, PaletteColor::appBackground);
    BrowsePageStyle::fillBackground(m_sidebar, m_theme, PaletteColor::panelBackground);
    // No member keeps the thin rule between sidebar and page, so it is looked up by the object
    // name set in buildWidgets(); the two names must match.
    BrowsePageStyle::fillBackground(findChild<QWidget *>(QStringLiteral("browseRule")), m_theme,
                                    PaletteColor::hairline);
    BrowsePageStyle::fillBackground(m_banner, m_theme, PaletteColor::panelBackground);
    // The pixmap has the colour and the screen's pixel ratio baked in, so it has to be made again
    // with each change of theme.
    m_back->setIcon(QIcon(SymbolImages::pixmap(QStringLiteral("chevron.left"),
                                               m_theme->color(PaletteColor::textSecondary), QSize(14, 14),
                                               devicePixelRatioF())));
}

void BrowseView::render() {
    // Computed once and passed on, so the page and its empty state are drawn from the same groups.
    const QList<BrowseAlbumGroup> groups = visibleGroups();
    // While an artist is open the sidebar gets no section, only the artist's key.
    m_sidebar->show(m_nav.query, m_nav.artist ? std::nullopt : std::optional<Section>(m_nav.filter),
                    visibleArtists(), m_nav.artist);
    renderHeader();
    renderPage(groups);
    renderAlbumPage();
    renderBanner();
    renderSheet();
}

void BrowseView::renderHeader() {
    const std::optional<BrowseArtist> open = openArtistEntry();
    m_back->setVisible(!m_nav.history.isEmpty());
    // An artist page draws its own header.
    m_title->setVisible(!open);
    if (!m_nav.query.isEmpty())
        m_title->setText(QStringLiteral("Search results"));
    else
        m_title->setText(rawValue(m_nav.filter));
    // Import progress belongs to Discover only and gives way to an open artist page. The null
    // check on m_music comes before its use here and also covers the dereference below.
    const bool importing =
        !open && m_music && m_music->library()->isLoadingLibrary() && m_nav.filter == Section::discover;
    m_status->setVisible(importing);
    if (importing)
        m_status->setText(libraryStatusText(*m_music));
    // Turns for an import, a collection build or the shared-influence lookups, but not over an
    // artist page.
    m_spinner->setVisible(!open && (importing || m_loading || m_resolving));
}

// Chooses one of three pages: the open artist, the single grid for a section or search, or the
// Discover shelves. An artist key that the collection does not know yields no open artist, so the
// page then follows the section and search text.
void BrowseView::renderPage(const QList<BrowseAlbumGroup> &groups) {
    const std::optional<BrowseArtist> open = openArtistEntry();
    // Names the place the user is at. Key "k" with the search "jazz" gives "k", a newline and
    // "jazz"; clearing the search changes it, which sends a grid or shelf page to the top. A
    // rebuilt collection leaves it unchanged, so the scroll position is not reset.
    const QString identity = m_nav.artist.value_or(rawValue(m_nav.filter)) + QLatin1Char('\n') + m_nav.query;
    const bool discoverPage = m_nav.filter == Section::discover && !open && m_nav.query.isEmpty();
    const bool writers = discoverPage && (!m_topAuthors.isEmpty() || !m_topPublishers.isEmpty());
    const bool restart = identity != m_pageIdentity;
    m_pageIdentity = identity;

    if (open) {
        renderArtistPage(*open, groups);
        // The shelves are left in their hidden page but count as outdated, so coming back to
        // Discover builds them anew.
        m_blocksKey.clear();
    } else if (!discoverPage) {
        // A section or a search: one grid that draws only the tiles in view.
        m_pageStack->setCurrentWidget(m_gridPage);
        // With Discover as the filter this branch is reached only by a search, since no artist is
        // open and the shelves need an empty query. Only the first group is drawn, and its id is
        // the title.
        m_gridTitle->setVisible(m_nav.filter == Section::discover && !groups.isEmpty());
        m_gridTitle->setText(groups.isEmpty() ? QString() : groups.first().id);
        m_grid->setRecords(groups.isEmpty() ? QList<BrowseRecord>{} : groups.first().items);
        if (restart)
            m_grid->scrollToTop();
        m_blocksKey.clear();
    } else {
        m_pageStack->setCurrentWidget(m_scroll);
        const QString key = identity + QStringLiteral("|w") + QString::number(writers);
        if (key != m_blocksKey || groups != m_renderedGroups) {
            m_blocksKey = key;
            m_renderedGroups = groups;
            // These are plain pointers to tiles of the shelves dropped below, so the list is
            // emptied along with them.
            m_blockTiles.clear();
            while (m_blocks->count() > 1) {
                // takeAt() passes ownership of the layout item but not of its widget, so the two
                // are disposed of separately. The widget goes through the event loop in case one
                // of its own signals led here.
                QLayoutItem *item = m_blocks->takeAt(0);
                if (item->widget())
                    item->widget()->deleteLater();
                delete item;
            }
            // Counts insert positions from the top. With the writers block and three shelves they
            // are 0 to 3, and the stretch ends up at 4.
            int at = 0;
            if (writers)
                m_blocks->insertWidget(at++, BrowseDestinations::writersAndPublications(*this, m_scrollBody));
            for (const BrowseAlbumGroup &group : groups) {
                auto *shelf =
                    new BrowseShelf(group, m_theme, m_music, &BrowseArtwork::shared(), m_scrollBody);
                connectTiles(shelf->tiles());
                m_blockTiles.append(shelf->tiles());
                m_blocks->insertWidget(at++, shelf);
            }
        }
        if (restart)
            m_scroll->verticalScrollBar()->setValue(0);
    }
    // By now the stack has been moved to another page, so removing the artist page does not make
    // it pick a new current one by itself.
    if (!open && m_artistPage) {
        m_artistPage->deleteLater();
        m_artistPage = nullptr;
    }

    const std::optional<BrowseEmpty::Content> empty = emptyStateFor(groups);
    m_empty->setVisible(empty.has_value());
    if (empty)
        m_empty->setContent(*empty);
}

void BrowseView::renderArtistPage(const BrowseArtist &artist, const QList<BrowseAlbumGroup> &groups) {
    // The page hides its related artists under a search text itself.
    const QList<BrowseRelatedArtist> related = m_library.related.value(artist.id);
    // A changed artist or list of related artists needs a new page; changed albums or search text
    // only go through setSections() on the existing one.
    const bool fresh = !m_artistPage || m_artistPage->artist() != artist || m_artistPageRelated != related;
    if (fresh) {
        if (m_artistPage)
            m_artistPage->deleteLater();
        m_artistPage = BrowseDestinations::artistPage(*this, artist, related, m_pageStack);
        // The list page around the stack already keeps the side margins.
        m_artistPage->setSideMargins(0);
        m_pageStack->addWidget(m_artistPage);
        m_artistPageRelated = related;
    }
    m_pageStack->setCurrentWidget(m_artistPage);
    // Until the refresh of this opening has ended the page may still find albums.
    const bool settled = !m_loading && m_completedProfileRefresh == m_nav.refreshID;
    // A new page has received no sections yet, so it gets them even when they equal those of the
    // page before.
    if (fresh || groups != m_artistPageSections || m_nav.query != m_artistPageQuery ||
        settled != m_artistPageSettled) {
        m_artistPageSections = groups;
        m_artistPageQuery = m_nav.query;
        m_artistPageSettled = settled;
        m_artistPage->setSections(groups, m_nav.query, settled);
    }
}

// Lays the selected record's page over the list page, or takes it away when nothing is selected.
// Pages are matched by record id, so a record that gained details under the same id keeps its page
// and scroll position.
void BrowseView::renderAlbumPage() {
    const std::optional<BrowseRecord> &selected = m_nav.selected;
    if (!selected) {
        if (m_albumPage)
            m_albumPage->deleteLater();
        m_albumPage = nullptr;
        m_albumPageID.clear();
        m_listPage->setVisible(true);
        return;
    }
    if (!m_albumPage || m_albumPageID != selected->id) {
        if (m_albumPage)
            m_albumPage->deleteLater();
        m_albumPage = BrowseDestinations::albumPage(*this, *selected, m_content);
        m_albumPageID = selected->id;
        static_cast<QGridLayout *>(m_content->layout())->addWidget(m_albumPage, 0, 0);
    }
    // The list stays in place with its scroll position, out of reach while the album shows.
    m_listPage->setVisible(false);
    m_albumPage->show();
    m_albumPage->raise();
}

void BrowseView::renderBanner() {
    const std::optional<QString> error = m_music ? m_music->lastError() : std::nullopt;
    m_banner->setVisible(error.has_value());
    if (error)
        m_bannerText->setText(*error);
}

// Shows at most one sheet. Connections win over a credit target; if both are set, the credit sheet
// appears on the first pass after the connections are cleared. An unchanged key leaves the open
// sheet alone.
void BrowseView::renderSheet() {
    QString key;
    if (m_nav.connections)
        key = QStringLiteral("connections|") + m_nav.connections->id;
    else if (m_creditTarget)
        key = QStringLiteral("credit|") + m_creditTarget->id();
    if (key == m_sheetKey)
        return;
    // Stored before the old sheet is put away, so the finished handler of a sheet with another key
    // finds a mismatch and does nothing.
    m_sheetKey = key;
    if (m_sheet) {
        // The member is emptied first, so sheet() no longer returns the dialog that is on its way
        // out.
        QDialog *old = m_sheet;
        m_sheet = nullptr;
        old->hide();
        old->deleteLater();
    }
    if (key.isEmpty())
        return;
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("browseSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool connections = m_nav.connections.has_value();
    if (connections) {
        sheet->setFixedSize(660, 520);
        BrowsePageStyle::fillBackground(sheet, m_theme, PaletteColor::panelBackground);
        column->addWidget(BrowseDestinations::connectionsPanel(*this, *m_nav.connections, sheet));
    } else {
        column->addWidget(BrowseDestinations::creditExplorer(*this, *m_creditTarget, sheet));
    }
    m_sheet = sheet;
    QPointer<BrowseView> self(this);
    const QString shown = key;
    // Closing the sheet clears what it showed.
    connect(sheet, &QDialog::finished, this, [self, shown, connections] {
        if (!self || self->m_sheetKey != shown)
            return;
        if (connections)
            self->setConnections(std::nullopt);
        else
            self->setCreditTarget(std::nullopt);
    });
    // open() returns at once, unlike exec(), so render() completes and the result arrives through
    // finished.
    sheet->open();
}

} // namespace lirn
