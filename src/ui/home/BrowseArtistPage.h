#pragma once

#include "browse/BrowseAlbumGroup.h"
#include "browse/BrowseArtist.h"
#include "browse/BrowseRelatedArtist.h"
#include "ui/home/BrowsePageHooks.h"

#include <QScrollArea>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace lirn {

class BrowseRelatedArtistsShelf;
class BrowseTileView;

/// The artist page of the browse screen: portrait, name and an "Explore on Board" menu, the
/// artists related by cited evidence (while no search text is typed) and the artist's albums in
/// profile sections. With nothing to show it says "No albums available" once the profile
/// refresh has ended, and "No matching albums" with "Clear Search" under a search text.
///
/// Made by the browse screen for the open artist with its related artists; setSections() gives
/// the (filtered) profile sections whenever they change. Reports: related artists to
/// onOpenArtist (no album), album tiles to onOpenAlbum, board actions to onNewBoardWithItem /
/// onAddItemToBoard, "Clear Search" to onClearSearch; plays go to the music service.
class BrowseArtistPage : public QScrollArea {
    Q_OBJECT
public:
    BrowseArtistPage(const BrowseArtist &artist, const QList<BrowseRelatedArtist> &related,
                     const BrowsePageServices &services, const BrowsePageHooks &hooks,
                     QWidget *parent = nullptr);

    std::function<void()> onClearSearch;

    /// The sections to show, the search text they were filtered with, and whether the profile
    /// refresh (or the collection rebuild) has ended, so that an empty page may say so.
    void setSections(const QList<BrowseAlbumGroup> &sections, const QString &query, bool settled);
    /// The space on either side of the page's content (38 on its own; none inside a screen
    /// that keeps its own margins, though the right side always keeps clear of the scroll bar).
    void setSideMargins(int side);

    const BrowseArtist &artist() const { return m_artist; }
    /// The related-artists shelf shown now (none under a search text).
    BrowseRelatedArtistsShelf *relatedShelf() const { return m_shelf; }
    QList<BrowseTileView *> grids() const { return m_grids; }
    /// The empty-state text shown, or empty.
    QString emptyText() const;

    /// The header's board menu (the caller owns it).
    QMenu *makeArtistBoardMenu(QWidget *parent);

private:
    QWidget *buildHeader();
    void rebuildBody();
    /// Album tiles open through the hooks, play through the music service.
    void connectTiles(BrowseTileView *tiles) const;

    QVBoxLayout *m_column = nullptr;

    BrowseArtist m_artist;
    QList<BrowseRelatedArtist> m_related;
    BrowsePageServices m_services;
    BrowsePageHooks m_hooks;
    QList<BrowseAlbumGroup> m_sections;
    QString m_query;
    bool m_settled = false;

    QVBoxLayout *m_body = nullptr;
    BrowseRelatedArtistsShelf *m_shelf = nullptr;
    QList<BrowseTileView *> m_grids;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyDetail = nullptr;
};

} // namespace lirn
