/*
 * Creates the pages and sheets of the browse screen and ties them to it. pageServices() gathers
 * what a page reads from, pageHooks() turns what a page reports into calls on the screen, and the
 * functions after them pass both, or the services alone for the credit sheet, to a new widget.
 * What is open is kept by the screen, so closing a sheet means clearing the screen's state and not
 * touching the widget. The callbacks hold the screen through a QPointer and do nothing once it is
 * gone. The new widgets belong to the parent passed in.
 */
#include "ui/home/BrowseDestinations.h"

#include "browse/BrowseArtwork.h"
#include "browse/CitationDestination.h"
#include "music/MusicService.h"
#include "ui/home/BrowseAlbumPage.h"
#include "ui/home/BrowseArtistPage.h"
#include "ui/home/BrowseConnectionsPanel.h"
#include "ui/home/BrowsePageHooks.h"
#include "ui/home/BrowseView.h"
#include "ui/home/BrowseWritersStrip.h"
#include "ui/home/CreditExplorerSheet.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

namespace lirn {

namespace BrowseDestinations {

// The artwork and citation stores are shared by the whole application, while the music service,
// theme and boards are the screen's own.
BrowsePageServices pageServices(BrowseView &screen) {
    BrowsePageServices with;
    with.music = screen.music();
    with.theme = screen.theme();
    with.artwork = &BrowseArtwork::shared();
    with.citations = &CitationDestination::shared();
    with.boards = screen.boards();
    return with;
}

// The board hooks look up the screen's callback at the moment of the click, so one that is set or
// changed after the page was made still takes effect.
BrowsePageHooks pageHooks(BrowseView &screen) {
    QPointer<BrowseView> view(&screen);
    BrowsePageHooks to;
    to.onNewBoardWithItem = [view](const MusicItemSummary &item, bool research) {
        if (view && view->onNewBoardWithItem)
            view->onNewBoardWithItem(item, research);
    };
    to.onAddItemToBoard = [view](const MusicItemSummary &item, const CanvasBoard &board, bool research) {
        if (view && view->onAddItemToBoard)
            view->onAddItemToBoard(item, board, research);
    };
    to.onOpenBoard = [view](const CanvasBoard &board) {
        if (view && view->onOpenBoard)
            view->onOpenBoard(board);
    };
    // The record the user came from is handed on, so the screen can know where going back should
    // lead.
    to.onOpenArtist = [view](const QString &name, const std::optional<BrowseRecord> &from) {
        if (view)
            view->openArtist(name, from);
    };
    to.onOpenAlbum = [view](const BrowseRecord &record) {
        if (view)
            view->openRecord(record);
    };
    to.onShowConnections = [view](const BrowseRecord &record) {
        if (view)
            view->setConnections(record);
    };
    // The connections sheet closes first; the credit sheet follows once it has gone.
    to.onOpenCredit = [view](const CreditLookupTarget &target) {
        if (!view)
            return;
        // From the connections panel this is a second request to close, since the panel already
        // made one and waited 150 ms. With the wait below, a credit clicked there opens about 300
        // ms after the click, against 150 ms from a page.
        view->setConnections(std::nullopt);
        // The screen is also the timer's context, so a screen destroyed during the wait cancels
        // the call.
        QTimer::singleShot(150, view, [view, target] {
            if (view)
                view->setCreditTarget(target);
        });
    };
    to.onAlbumItemFound = [view](const BrowseRecord &record) {
        if (view)
            view->noteAlbumFound(record);
    };
    to.onBack = [view] {
        if (view)
            view->goBack();
    };
    return to;
}

// The page comes back with no sections; the caller has to follow with setSections() for albums to
// show.
BrowseArtistPage *artistPage(BrowseView &screen, const BrowseArtist &artist,
                             const QList<BrowseRelatedArtist> &related, QWidget *parent) {
    auto *page = new BrowseArtistPage(artist, related, pageServices(screen), pageHooks(screen), parent);
    page->setObjectName(QStringLiteral("browseArtistPage"));
    QPointer<BrowseView> view(&screen);
    // Clearing goes through the screen's query and not the page, since the page is given sections
    // that were already filtered.
    page->onClearSearch = [view] {
        if (view)
            view->setQuery(QString());
    };
    return page;
}

QWidget *albumPage(BrowseView &screen, const BrowseRecord &record, QWidget *parent) {
    auto *page = new BrowseAlbumPage(record, screen.library().artists, pageServices(screen),
                                     pageHooks(screen), parent);
    page->setObjectName(QStringLiteral("browseAlbumPage"));
    return page;
}

// Authors come before publishers in the one list that the strip receives.
QWidget *writersAndPublications(BrowseView &screen, QWidget *parent) {
    auto *strip = new BrowseWritersStrip(screen.topAuthors() + screen.topPublishers(), pageServices(screen),
                                         pageHooks(screen), parent);
    strip->setObjectName(QStringLiteral("browseWriters"));
    return strip;
}

// The artists let the rows look up portraits by name key.
QWidget *connectionsPanel(BrowseView &screen, const BrowseRecord &record, QWidget *parent) {
    auto *panel = new BrowseConnectionsPanel(record, screen.library().artists, pageServices(screen),
                                             pageHooks(screen), parent);
    panel->setObjectName(QStringLiteral("browseConnections"));
    QPointer<BrowseView> view(&screen);
    // The panel relies on this to close: its button, Escape and its links call it, and clearing
    // the state here is what ends the sheet.
    panel->onClose = [view] {
        if (view)
            view->setConnections(std::nullopt);
    };
    return panel;
}

// This sheet gets no page hooks, so its two callbacks below are its ways back to the screen. It is
// also handed the process environment as it is at this moment.
QWidget *creditExplorer(BrowseView &screen, const CreditLookupTarget &target, QWidget *parent) {
    auto *sheet = new CreditExplorerSheet(target, pageServices(screen),
                                          QProcessEnvironment::systemEnvironment(), parent);
    sheet->setObjectName(QStringLiteral("browseCreditExplorer"));
    QPointer<BrowseView> view(&screen);
    // Starting a board with an artist from here researches its influences; there is no adding
    // to an existing board from this sheet.
    sheet->onStartBoardWithArtist = [view](const MusicItemSummary &item) {
        if (view && view->onNewBoardWithItem)
            view->onNewBoardWithItem(item, true);
    };
    // Clearing the credit target ends the sheet, in the same way as clearing the connections ends
    // the panel.
    sheet->onDismiss = [view] {
        if (view)
            view->setCreditTarget(std::nullopt);
    };
    return sheet;
}

} // namespace BrowseDestinations

} // namespace lirn
