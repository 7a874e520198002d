#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "browse/BrowseRelatedArtist.h"
#include "knowledge/CreditLookupTarget.h"
#include "ui/home/BrowsePageHooks.h"

#include <QList>

class QWidget;

namespace lirn {

class BrowseArtistPage;
class BrowseView;

/// The places the browse screen opens besides its own section pages, one factory each. The
/// screen asks a factory for a fresh widget every time the place opens and owns what it gets.
/// Each place is the widget of its own screen, reporting back through the screen.
namespace BrowseDestinations {

/// What the screen's pages draw with: its music service, theme, the shared artwork and
/// citation caches, its boards.
BrowsePageServices pageServices(BrowseView &screen);
/// Where the screen's pages report: every hook ends in the screen (its navigation state, or
/// the window's board callbacks).
BrowsePageHooks pageHooks(BrowseView &screen);

/// The page of one open artist with its related artists; the screen gives it its sections.
BrowseArtistPage *artistPage(BrowseView &screen, const BrowseArtist &artist,
                             const QList<BrowseRelatedArtist> &related, QWidget *parent);
/// The page of one album, laid over the list.
QWidget *albumPage(BrowseView &screen, const BrowseRecord &record, QWidget *parent);
/// The strip of most cited writers and publications on the Discover page.
QWidget *writersAndPublications(BrowseView &screen, QWidget *parent);
/// The content of the connections sheet of one album.
QWidget *connectionsPanel(BrowseView &screen, const BrowseRecord &record, QWidget *parent);
/// The content of the credit explorer sheet.
QWidget *creditExplorer(BrowseView &screen, const CreditLookupTarget &target, QWidget *parent);

} // namespace BrowseDestinations

} // namespace lirn
