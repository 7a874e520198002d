/*
 * Builds an artist's page: a fixed header above a body of related artists and one tile grid per
 * album section. The constructor makes the frame and the empty-state widgets once; setSections()
 * then stores sections, query and settled flag and has rebuildBody() make the body afresh from
 * them. The same pass decides whether an empty page says so. Tile clicks and menus go out through
 * callbacks that hold copies of the hooks and services.
 */
#include "ui/home/BrowseArtistPage.h"

#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowsePictureView.h"
#include "ui/home/BrowseRelatedArtistsShelf.h"
#include "ui/home/BrowseSourceLink.h"
#include "ui/home/BrowseTileView.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lirn {

BrowseArtistPage::BrowseArtistPage(const BrowseArtist &artist, const QList<BrowseRelatedArtist> &related,
                                   const BrowsePageServices &services, const BrowsePageHooks &hooks,
                                   QWidget *parent)
    : QScrollArea(parent), m_artist(artist), m_related(related), m_services(services), m_hooks(hooks) {
    using namespace BrowsePageStyle;
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_services.theme)
        m_services.theme->styleScrollBar(this);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    // Must be set before setSideMargins(), which works through it.
    m_column = column;
    setSideMargins(38);
    column->setSpacing(24);
    column->addWidget(buildHeader());
    // The body has its own widget and layout so that rebuildBody() can empty it without touching
    // the header or the empty-state widgets.
    auto *body = new QWidget(content);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(24);
    column->addWidget(body);
    m_emptyTitle =
        label(QString(), 16, QFont::DemiBold, PaletteColor::textPrimary, m_services.theme, content);
    m_emptyDetail =
        label(QString(), 13, QFont::Normal, PaletteColor::textSecondary, m_services.theme, content);
    auto *clear = new QPushButton(QStringLiteral("Clear Search"), content);
    clear->setObjectName(QStringLiteral("clearSearch"));
    connect(clear, &QPushButton::clicked, this, [this] {
        if (onClearSearch)
            onClearSearch();
    });
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    column->addWidget(m_emptyDetail, 0, Qt::AlignHCenter);
    column->addWidget(clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setWidget(content);
    // Comes after setWidget() because rebuildBody() looks for the clear button below widget(),
    // which is null until then.
    rebuildBody();
}

QWidget *BrowseArtistPage::buildHeader() {
    using namespace BrowsePageStyle;
    Theme *theme = m_services.theme;
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *portrait = new BrowsePictureView(theme, m_services.artwork, 54, -1, header);
    portrait->showPortrait(m_artist, m_services.music);
    row->addWidget(portrait);
    QLabel *name = label(m_artist.name, 30, QFont::DemiBold, PaletteColor::textPrimary, theme, header);
    name->setObjectName(QStringLiteral("artistName"));
    name->setWordWrap(true);
    row->addWidget(name, 1);
    row->addWidget(exploreOnBoardButton(
        theme, [this](QMenu &menu) { addArtistBoardEntries(menu, m_artist, m_services, m_hooks); }, header));
    return header;
}

QMenu *BrowseArtistPage::makeArtistBoardMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    addArtistBoardEntries(*menu, m_artist, m_services, m_hooks);
    return menu;
}

// Rebuilds the body on each call, even with equal arguments, so pointers to earlier grids or the
// shelf are no longer valid afterwards.
void BrowseArtistPage::setSections(const QList<BrowseAlbumGroup> &sections, const QString &query,
                                   bool settled) {
    m_sections = sections;
    m_query = query;
    m_settled = settled;
    rebuildBody();
}

// isVisible() also asks whether the parents are shown, so the result is empty for as long as the
// page itself is not on screen.
QString BrowseArtistPage::emptyText() const {
    return m_emptyTitle->isVisible() ? m_emptyTitle->text() : QString();
}

void BrowseArtistPage::rebuildBody() {
    using namespace BrowsePageStyle;
    while (QLayoutItem *item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The shelf and grids were just deleted with the layout's widgets; these members would
    // otherwise point at them.
    m_shelf = nullptr;
    m_grids.clear();
    QWidget *owner = m_body->parentWidget();
    // A search is about albums, so related artists step aside while there is a query.
    const bool showRelated = m_query.isEmpty() && !m_related.isEmpty();
    if (showRelated) {
        m_shelf = new BrowseRelatedArtistsShelf(m_related, m_services, m_hooks, owner);
        m_body->addWidget(m_shelf);
    }
    // as_const keeps the loop from detaching the list, which would copy it if it is shared.
    for (const BrowseAlbumGroup &section : std::as_const(m_sections)) {
        m_body->addWidget(
            label(section.id, 18, QFont::DemiBold, PaletteColor::textPrimary, m_services.theme, owner));
        auto *grid = new BrowseTileView(BrowseTileView::Mode::pageGrid, m_services.theme, m_services.music,
                                        m_services.artwork, owner);
        connectTiles(grid);
        grid->setRecords(section.items);
        m_grids.append(grid);
        m_body->addWidget(grid);
    }
    // The related artists count as content. With no sections and no query, a page with the shelf
    // says nothing; without it, "No albums available" and the artist's name appear once settled.
    // With a query and no sections, "No matching albums" and the clear button show at once,
    // settled or not.
    const bool empty = m_sections.isEmpty() && !showRelated;
    const bool searching = !m_query.isEmpty();
    // While the albums are still being looked for, an empty page says nothing yet.
    const bool sayEmpty = empty && (searching || m_settled);
    m_emptyTitle->setText(searching ? QStringLiteral("No matching albums")
                                    : QStringLiteral("No albums available"));
    m_emptyDetail->setText(searching ? QString() : m_artist.name);
    m_emptyTitle->setVisible(sayEmpty);
    m_emptyDetail->setVisible(sayEmpty && !searching);
    if (QWidget *clear = widget()->findChild<QWidget *>(QStringLiteral("clearSearch")))
        clear->setVisible(sayEmpty && searching);
}

// The callbacks capture copies, not the page, and the music service through a QPointer that turns
// null if the service goes.
void BrowseArtistPage::connectTiles(BrowseTileView *tiles) const {
    tiles->setArtistPage(true);
    const BrowsePageHooks hooks = m_hooks;
    const QPointer<MusicService> music = m_services.music;
    tiles->onOpen = [hooks](const BrowseRecord &record) {
        if (hooks.onOpenAlbum)
            hooks.onOpenAlbum(record);
    };
    tiles->onPlay = [music](const BrowseRecord &record) { detach(playRecordAlbum(record, music)); };
    const BrowsePageServices services = m_services;
    tiles->onBoardMenu = [services, hooks](QMenu *menu, const BrowseRecord &record) {
        addAlbumBoardEntries(*menu, record, services, hooks);
    };
}

// A side of 38 gives 38 on both sides; a side of 10 gives 10 on the left but 16 on the right.
void BrowseArtistPage::setSideMargins(int side) {
    // The right side keeps clear of the scroll bar even where the page around sets the margins.
    constexpr int scrollBarClearance = 16;
    m_column->setContentsMargins(side, 26, std::max(side, scrollBarClearance), 48);
}

} // namespace lirn
