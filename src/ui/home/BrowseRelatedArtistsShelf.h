#pragma once

#include "browse/BrowseRelatedArtist.h"
#include "ui/home/BrowsePageHooks.h"

#include <QWidget>

class QMenu;
class QScrollArea;

namespace lirn {

class BrowseShelfHeader;
class BrowseShelfScroller;

/// "Related artists": one tile per artist related by cited evidence, in a shelf that pages
/// sideways like the album shelves; a tile shows the portrait and name (both open that artist's page) and the
/// reason, a link to the cited source. Its secondary click offers "View Artist" and the board entries.
///
/// Made by the artist page (or the browse screen's artist-page factory) with the open artist's
/// related artists. Reports: onOpenArtist (the person's name, no album) and the board hooks.
class BrowseRelatedArtistsShelf : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStride = 236;
    static constexpr int kGap = 24;
    /// The portrait's size and the room between it and the lines beside it.
    static constexpr int kPortrait = 44;
    static constexpr int kPortraitGap = 10;

    BrowseRelatedArtistsShelf(const QList<BrowseRelatedArtist> &related, const BrowsePageServices &services,
                              const BrowsePageHooks &hooks, QWidget *parent = nullptr);

    QList<QWidget *> tiles() const { return m_tiles; }
    BrowseShelfHeader *header() const { return m_header; }
    BrowseShelfScroller *scroller() const { return m_scroller; }
    QScrollArea *area() const { return m_area; }
    /// The menu of a tile: "View Artist" and the board entries (the caller owns it).
    QMenu *makeMenu(const BrowseArtist &person, QWidget *parent);
    /// "reason · sourceTitle", the non-empty ones.
    static QString relatedHelp(const BrowseRelatedArtist &related);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    QWidget *buildTile(const BrowseRelatedArtist &related, QWidget *parent);

    BrowsePageServices m_services;
    BrowsePageHooks m_hooks;
    QList<QWidget *> m_tiles;
    BrowseShelfHeader *m_header;
    QScrollArea *m_area;
    QWidget *m_strip;
    BrowseShelfScroller *m_scroller;
};

} // namespace lirn
