/*
 * Builds one tile per related artist in the constructor, then only fits those tiles to the width.
 * relayout() works out the columns from the viewport, shortens the names, sizes the strip and
 * passes the shape to the scroller, which tells the header when its buttons must change. The event
 * filter runs relayout() again when the viewport is resized. Clicks and menus leave through copies
 * of the hooks, so the list passed in is not needed afterwards.
 */
#include "ui/home/BrowseRelatedArtistsShelf.h"

#include "music/MusicService.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowsePictureView.h"
#include "ui/home/BrowseShelfHeader.h"
#include "ui/home/BrowseShelfScroller.h"
#include "ui/home/BrowseSourceLink.h"
#include "ui/window/PlainText.h"
#include "ui/window/Theme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lirn {

namespace {

/// A related artist's tile: its menu on a secondary click.
class RelatedTile : public QWidget {
public:
    using QWidget::QWidget;
    // Filled in by buildTile(). It is tested before use, because calling an empty std::function
    // throws.
    std::function<QMenu *(QWidget *)> makeMenu;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override {
        if (!makeMenu)
            return;
        QMenu *menu = makeMenu(this);
        // popup() returns while the menu is still open, so the menu has to delete itself on
        // closing. Otherwise each secondary click would leave one more menu alive as a child of
        // the tile.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

} // namespace

// Empty parts are dropped before joining, so a reason without a source title comes out as the
// reason alone, with no dangling separator.
QString BrowseRelatedArtistsShelf::relatedHelp(const BrowseRelatedArtist &related) {
    QStringList parts;
    for (const QString &part : {related.reason, related.sourceTitle})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

BrowseRelatedArtistsShelf::BrowseRelatedArtistsShelf(const QList<BrowseRelatedArtist> &related,
                                                     const BrowsePageServices &services,
                                                     const BrowsePageHooks &hooks, QWidget *parent)
    : QWidget(parent), m_services(services), m_hooks(hooks) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    m_header = new BrowseShelfHeader(QStringLiteral("Related artists"), services.theme, this);
    column->addWidget(m_header);
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->viewport()->setAutoFillBackground(false);
    // The strip is sized here, column by column, so that the scroll range is known at once.
    m_area->setWidgetResizable(false);
    m_strip = new QWidget(m_area);
    m_strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    for (const BrowseRelatedArtist &one : related) {
        QWidget *tile = buildTile(one, m_strip);
        m_tiles.append(tile);
        row->addWidget(tile);
    }
    m_area->setWidget(m_strip);
    // Read once every tile is in the row, since the hint follows the tallest of them. relayout()
    // later gives the strip this same height.
    m_area->setFixedHeight(m_strip->sizeHint().height());
    column->addWidget(m_area);
    m_scroller = new BrowseShelfScroller(m_area, services.theme ? services.theme->motion() : nullptr, this);
    // The header follows before the first relayout(), so the shape set there already reaches its
    // buttons.
    m_header->follow(m_scroller);
    // Installed after the scroller is made, because a resize leads to relayout(), which uses
    // m_scroller.
    m_area->viewport()->installEventFilter(this);
    relayout();
}

bool BrowseRelatedArtistsShelf::eventFilter(QObject *watched, QEvent *event) {
    // The columns follow the visible width of the row.
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

// For a viewport 800 wide, (800 + 24) / 236 gives 3 columns and (800 - 48) / 3 gives tiles of 250.
// At 250 wide the minimum of two columns would make tiles of 113, so they are raised to 120 and
// the second runs past the edge.
void BrowseRelatedArtistsShelf::relayout() {
    const BrowseShelfScroller::Fit fit =
        BrowseShelfScroller::fit(std::max(1, m_area->viewport()->width()), kStride, kGap);
    const int columns = fit.columns;
    const int tile = std::max(120, fit.tile);
    const int count = int(m_tiles.size());
    for (QWidget *one : std::as_const(m_tiles)) {
        one->setFixedWidth(tile);
        // A name wider than its tile is shortened, whole, beside the portrait.
        if (auto *name = one->findChild<QAbstractButton *>(QStringLiteral("relatedName"))) {
            // The button's text may already be cut from an earlier pass. Measuring the full name
            // from the property lets it grow back when the tile widens.
            const QString full = name->property("fullName").toString();
            const QString shown = name->fontMetrics().elidedText(
                full, Qt::ElideRight, tile - kPortrait - kPortraitGap - BrowsePageStyle::kTextLinkFrame);
            // A button takes a single & as a shortcut mark, so it is doubled to be shown. This
            // comes after the shortening, so that the extra character is neither measured nor cut
            // apart from its twin.
            name->setText(QString(shown).replace(u'&', QStringLiteral("&&")));
            name->setToolTip(shown == full ? QString() : plainToolTip(full));
        }
    }
    // The last tile has no gap after it: 5 tiles of 250 make 5 * 274 - 24 = 1346. With no tiles
    // the sum is -24, hence the floor of 0.
    m_strip->resize(std::max(0, count * (tile + kGap) - kGap), m_area->height());
    // The stride is the real tile width plus the gap, not kStride, which only helps to choose the
    // number of columns. The scroller multiplies it by the leading column to find the scroll
    // position.
    m_scroller->setShape(count, columns, tile + kGap);
}

QMenu *BrowseRelatedArtistsShelf::makeMenu(const BrowseArtist &person, QWidget *parent) {
    auto *menu = new QMenu(parent);
    QAction *view = menu->addAction(QStringLiteral("View Artist"));
    // The action holds copies of the hooks and the name, so it does not reach back into the shelf
    // when triggered.
    const BrowsePageHooks hooks = m_hooks;
    const QString name = person.name;
    connect(view, &QAction::triggered, menu, [hooks, name] {
        if (hooks.onOpenArtist)
            hooks.onOpenArtist(name, std::nullopt);
    });
    menu->addSeparator();
    addArtistBoardEntries(*menu, person, m_services, m_hooks);
    return menu;
}

QWidget *BrowseRelatedArtistsShelf::buildTile(const BrowseRelatedArtist &related, QWidget *parent) {
    using namespace BrowsePageStyle;
    Theme *theme = m_services.theme;
    auto *tile = new RelatedTile(parent);
    const BrowseArtist person = related.person;
    // This lambda holds the shelf itself, not a copy. The tile is a descendant of the shelf and is
    // destroyed with it.
    tile->makeMenu = [this, person](QWidget *owner) { return makeMenu(person, owner); };
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPortraitGap);
    // Shared by the portrait and the name, so both open the same page. The second argument is
    // empty because no album is chosen here.
    const auto open = [hooks = m_hooks, name = person.name] {
        if (hooks.onOpenArtist)
            hooks.onOpenArtist(name, std::nullopt);
    };
    auto *portraitButton = new QPushButton(tile);
    portraitButton->setFlat(true);
    portraitButton->setFixedSize(kPortrait, kPortrait);
    portraitButton->setCursor(Qt::PointingHandCursor);
    portraitButton->setAccessibleName(QStringLiteral("View ") + person.name);
    portraitButton->setObjectName(QStringLiteral("relatedPortrait"));
    portraitButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    auto *portrait = new BrowsePictureView(theme, m_services.artwork, kPortrait, -1, portraitButton);
    // The picture covers its whole button, so the mouse has to pass through it to the button,
    // which has the click and the hand cursor.
    portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
    portrait->showPortrait(person, m_services.music);
    connect(portraitButton, &QPushButton::clicked, tile, open);
    row->addWidget(portraitButton);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    QAbstractButton *name =
        textLink(person.name, 14, QFont::DemiBold, PaletteColor::textPrimary, theme, tile);
    name->setObjectName(QStringLiteral("relatedName"));
    name->setProperty("fullName", person.name);
    // Its width is the tile's: relayout() shortens the name to it.
    name->setSizePolicy(QSizePolicy::Ignored, name->sizePolicy().verticalPolicy());
    connect(name, &QAbstractButton::clicked, tile, open);
    lines->addWidget(name);
    // When make() returns null the reason is still shown, as a plain label. Either way the tooltip
    // adds the source title, which the line itself leaves out.
    if (BrowseSourceLink *reason =
            BrowseSourceLink::make(related.source.toString(QUrl::FullyEncoded), related.reason, 12,
                                   PaletteColor::textSecondary, m_services, tile)) {
        reason->setToolTip(plainToolTip(relatedHelp(related)));
        lines->addWidget(reason);
    } else {
        QLabel *plain = label(related.reason, 12, QFont::Normal, PaletteColor::textSecondary, theme, tile);
        plain->setToolTip(plainToolTip(relatedHelp(related)));
        lines->addWidget(plain);
    }
    row->addLayout(lines, 1);
    return tile;
}

} // namespace lirn
