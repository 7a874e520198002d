/*
 * Stacks a header above a tile view in shelf mode and fills the view from one album group, whose
 * id serves as the visible title. It keeps no scroll state of its own.
 */
#include "ui/home/BrowseShelf.h"

#include "ui/home/BrowseShelfHeader.h"
#include "ui/home/BrowseTileView.h"

#include <QVBoxLayout>

namespace lirn {

BrowseShelf::BrowseShelf(const BrowseAlbumGroup &group, Theme *theme, MusicService *music,
                         BrowseArtwork *artwork, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    m_header = new BrowseShelfHeader(group.id, theme, this);
    column->addWidget(m_header);
    m_tiles = new BrowseTileView(BrowseTileView::Mode::shelf, theme, music, artwork, this);
    m_tiles->setRecords(group.items);
    column->addWidget(m_tiles);
    // The tile view owns the scroller, so it must exist before the header can follow it.
    m_header->follow(m_tiles->scroller());
}

SymbolButton *BrowseShelf::previousButton() const {
    return m_header->previousButton();
}

SymbolButton *BrowseShelf::nextButton() const {
    return m_header->nextButton();
}

} // namespace lirn
