/*
 * Opens the board entries for a record or an artist in a menu the caller supplies; both methods
 * take services and hooks from this view through BrowseDestinations.
 */
#include "ui/home/BrowseView.h"

#include "ui/home/BrowseDestinations.h"
#include "ui/home/BrowsePageHooks.h"

#include <QMenu>

namespace lirn {

void BrowseView::recordMenu(QMenu *menu, const BrowseRecord &record) {
    addAlbumBoardEntries(*menu, record, BrowseDestinations::pageServices(*this),
                         BrowseDestinations::pageHooks(*this));
}

void BrowseView::artistMenu(QMenu *menu, const BrowseArtist &artist) {
    addArtistBoardEntries(*menu, artist, BrowseDestinations::pageServices(*this),
                          BrowseDestinations::pageHooks(*this));
}

} // namespace lirn
