#include "ui/home/BrowseArtistPage.h"

#include "music/MusicService.h"
#include "ui/home/BrowseAlbumGrid.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowsePictureView.h"
#include "ui/home/BrowseSourceLink.h"
#include "ui/window/SymbolImages.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lirn {

namespace {

constexpr int kRelatedStride = 236;

/// A related artist's tile: its menu on a secondary click.
class RelatedTile : public QWidget {
public:
    using QWidget::QWidget;
    std::function<QMenu *(QWidget *)> makeMenu;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override {
        if (!makeMenu)
            return;
        QMenu *menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

} // namespace

QString BrowseArtistPage::relatedHelp(const BrowseRelatedArtist &related) {
    QStringList parts;
    for (const QString &part : {related.reason, related.sourceTitle})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

BrowseArtistPage::BrowseArtistPage(const BrowseArtist &artist, const QList<BrowseRelatedArtist> &related,
                                   const BrowsePageServices &services, const BrowsePageHooks &hooks,
                                   QWidget *parent)
    : QScrollArea(parent), m_artist(artist), m_related(related), m_services(services), m_hooks(hooks) {
    using namespace BrowsePageStyle;
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(38, 26, 38, 48);
    column->setSpacing(24);
    column->addWidget(buildHeader());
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
        theme, [this](QMenu &menu) { fillBoardMenu(menu, m_artist); }, header));
    return header;
}

void BrowseArtistPage::fillBoardMenu(QMenu &menu, const BrowseArtist &person) {
    const BrowsePageHooks hooks = m_hooks;
    const QPointer<MusicService> music = m_services.music;
    addBoardEntries(menu, QStringLiteral("Artist"), m_services.boards,
                    [hooks, music, person](const std::optional<CanvasBoard> &board, bool research) {
                        QCoro::Task<void> adding = sendArtistToBoard(hooks, person, music, board, research);
                        Q_UNUSED(adding);
                    });
}

QMenu *BrowseArtistPage::makeArtistBoardMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    fillBoardMenu(*menu, m_artist);
    return menu;
}

QMenu *BrowseArtistPage::makeRelatedMenu(const BrowseArtist &person, QWidget *parent) {
    auto *menu = new QMenu(parent);
    QAction *view = menu->addAction(QStringLiteral("View Artist"));
    const BrowsePageHooks hooks = m_hooks;
    const QString name = person.name;
    connect(view, &QAction::triggered, menu, [hooks, name] {
        if (hooks.onOpenArtist)
            hooks.onOpenArtist(name, std::nullopt);
    });
    menu->addSeparator();
    fillBoardMenu(*menu, person);
    return menu;
}

QWidget *BrowseArtistPage::buildRelatedTile(const BrowseRelatedArtist &related, QWidget *parent) {
    using namespace BrowsePageStyle;
    Theme *theme = m_services.theme;
    auto *tile = new RelatedTile(parent);
    tile->setFixedWidth(kRelatedStride - 16);
    const BrowseArtist person = related.person;
    tile->makeMenu = [this, person](QWidget *owner) { return makeRelatedMenu(person, owner); };
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const auto open = [hooks = m_hooks, name = person.name] {
        if (hooks.onOpenArtist)
            hooks.onOpenArtist(name, std::nullopt);
    };
    auto *portraitButton = new QPushButton(tile);
    portraitButton->setFlat(true);
    portraitButton->setFixedSize(44, 44);
    portraitButton->setCursor(Qt::PointingHandCursor);
    portraitButton->setAccessibleName(QStringLiteral("View ") + person.name);
    portraitButton->setObjectName(QStringLiteral("relatedPortrait"));
    portraitButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    auto *portrait = new BrowsePictureView(theme, m_services.artwork, 44, -1, portraitButton);
    portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
    portrait->showPortrait(person, m_services.music);
    connect(portraitButton, &QPushButton::clicked, tile, open);
    row->addWidget(portraitButton);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    QAbstractButton *name =
        textLink(person.name, 14, QFont::DemiBold, PaletteColor::textPrimary, theme, tile);
    name->setObjectName(QStringLiteral("relatedName"));
    connect(name, &QAbstractButton::clicked, tile, open);
    lines->addWidget(name);
    if (BrowseSourceLink *reason =
            BrowseSourceLink::make(related.source.toString(QUrl::FullyEncoded), related.reason, 12,
                                   PaletteColor::textSecondary, m_services, tile)) {
        reason->setToolTip(relatedHelp(related));
        lines->addWidget(reason);
    } else {
        QLabel *plain = label(related.reason, 12, QFont::Normal, PaletteColor::textSecondary, theme, tile);
        plain->setToolTip(relatedHelp(related));
        lines->addWidget(plain);
    }
    row->addLayout(lines, 1);
    return tile;
}

void BrowseArtistPage::setSections(const QList<BrowseAlbumGroup> &sections, const QString &query,
                                   bool settled) {
    m_sections = sections;
    m_query = query;
    m_settled = settled;
    rebuildBody();
}

QString BrowseArtistPage::emptyText() const {
    return m_emptyTitle->isVisible() ? m_emptyTitle->text() : QString();
}

void BrowseArtistPage::rebuildBody() {
    using namespace BrowsePageStyle;
    while (QLayoutItem *item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_relatedTiles.clear();
    m_grids.clear();
    QWidget *owner = m_body->parentWidget();
    const bool showRelated = m_query.isEmpty() && !m_related.isEmpty();
    if (showRelated) {
        m_body->addWidget(label(QStringLiteral("Related artists"), 18, QFont::DemiBold,
                                PaletteColor::textPrimary, m_services.theme, owner));
        auto *shelf = new QScrollArea(owner);
        shelf->setFrameShape(QFrame::NoFrame);
        shelf->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        shelf->setWidgetResizable(true);
        auto *strip = new QWidget(shelf);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        for (const BrowseRelatedArtist &related : std::as_const(m_related)) {
            QWidget *tile = buildRelatedTile(related, strip);
            m_relatedTiles.append(tile);
            row->addWidget(tile);
        }
        row->addStretch(1);
        shelf->setWidget(strip);
        shelf->setFixedHeight(strip->sizeHint().height() + 18);
        m_body->addWidget(shelf);
    }
    for (const BrowseAlbumGroup &section : std::as_const(m_sections)) {
        m_body->addWidget(
            label(section.id, 18, QFont::DemiBold, PaletteColor::textPrimary, m_services.theme, owner));
        auto *grid = new BrowseAlbumGrid(m_services, m_hooks, owner);
        grid->setRecords(section.items);
        m_grids.append(grid);
        m_body->addWidget(grid);
    }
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

} // namespace lirn
