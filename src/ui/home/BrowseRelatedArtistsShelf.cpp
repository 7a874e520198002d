#include "ui/home/BrowseRelatedArtistsShelf.h"

#include "music/MusicService.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowsePictureView.h"
#include "ui/home/BrowseSourceLink.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lirn {

namespace {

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
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(BrowsePageStyle::label(QStringLiteral("Related artists"), 18, QFont::DemiBold,
                                             PaletteColor::textPrimary, services.theme, this));
    auto *shelf = new QScrollArea(this);
    shelf->setFrameShape(QFrame::NoFrame);
    shelf->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shelf->setWidgetResizable(true);
    auto *strip = new QWidget(shelf);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (const BrowseRelatedArtist &one : related) {
        QWidget *tile = buildTile(one, strip);
        m_tiles.append(tile);
        row->addWidget(tile);
    }
    row->addStretch(1);
    shelf->setWidget(strip);
    shelf->setFixedHeight(strip->sizeHint().height() + 18);
    column->addWidget(shelf);
}

QMenu *BrowseRelatedArtistsShelf::makeMenu(const BrowseArtist &person, QWidget *parent) {
    auto *menu = new QMenu(parent);
    QAction *view = menu->addAction(QStringLiteral("View Artist"));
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
    tile->setFixedWidth(kStride - 16);
    const BrowseArtist person = related.person;
    tile->makeMenu = [this, person](QWidget *owner) { return makeMenu(person, owner); };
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

} // namespace lirn
