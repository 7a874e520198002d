#pragma once

#include "browse/BrowseArtist.h"
#include "browse/BrowseRecord.h"
#include "ui/home/BrowseTileDelegate.h"

#include <QHash>
#include <QListView>

#include <functional>

class QMenu;
class QTimer;

namespace lirn {

class AnimatedValue;
class BrowseArtwork;
class BrowseRecordModel;
class BrowseShelfScroller;
class MusicService;
class Theme;

/// An item view of album tiles: a grid that wraps, or one row paged sideways (a shelf). Only
/// the visible tiles are drawn, so a grid of thousands of albums scrolls smoothly. Clicking a
/// tile opens it, its play badge (shown while the pointer is over the tile) plays it, its
/// context menu offers "Play Album", "Album Details" and the board entries; resting on a tile
/// for 80 ms warms its album's tracks.
///
/// A shelf's tiles fill its width exactly; its scroller turns pages and brings a shelf
/// scrolled by hand to rest with a tile at its leading edge.
class BrowseTileView : public QListView {
    Q_OBJECT
public:
    enum class Mode {
        /// A grid that scrolls itself.
        grid,
        /// A grid as tall as its tiles, for a page that scrolls around it.
        pageGrid,
        shelf,
    };
    static constexpr int kGap = BrowseTileDelegate::kGap;
    static constexpr int kMinimumTile = 158;
    static constexpr int kMaximumTile = 230;
    static constexpr int kShelfStride = 192;

    /// theme: required, for the colours and the badge's motion. artwork: where covers and
    /// portraits come from; none draws placeholders.
    BrowseTileView(Mode mode, Theme *theme, MusicService *music, BrowseArtwork *artwork,
                   QWidget *parent = nullptr);

    void setRecords(const QList<BrowseRecord> &records);
    const QList<BrowseRecord> &records() const;
    /// The artists whose portraits tiles may show (by name key); must outlive the view.
    void setPeople(const QHash<QString, BrowseArtist> *people);
    /// Tiles on an artist's page show the release year and no portraits.
    void setArtistPage(bool artistPage);

    /// How many tiles fit side by side.
    int columns() const { return m_columns; }
    /// Shelf: its sideways scrolling (page turns, the leading tile); null in a grid.
    BrowseShelfScroller *scroller() const { return m_scroller; }
    /// The width of one column: a tile and the gap after it.
    int stride() const { return tileWidth() + kGap; }
    int tileWidth() const;
    /// Where the tile of a row is drawn, in viewport coordinates.
    QRect tileRect(int row) const;
    QRect badgeRect(int row) const;
    /// Where the via portraits of a row sit (empty without via names).
    QRect portraitsRect(int row) const;

    std::function<void(const BrowseRecord &)> onOpen;
    std::function<void(const BrowseRecord &)> onPlay;
    /// Adds the board entries of a record to its context menu.
    std::function<void(QMenu *, const BrowseRecord &)> onBoardMenu;

    /// The context menu of a row as it would open (tests read its entries).
    QMenu *makeContextMenu(int row, QWidget *parent);

    bool hasHeightForWidth() const override { return m_mode == Mode::pageGrid; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    /// The number of columns changed.
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Columns and tile width for a width of the view.
    struct Fit {
        int columns;
        int tile;
    };
    Fit fitFor(int width) const;
    void relayout();
    void setHovered(int row);
    double badgeOpacity(int row) const;
    /// What a badge change on the row repaints (empty for no row).
    QRect badgeArea(int row) const;

    Mode m_mode;
    MusicService *m_music;
    BrowseRecordModel *m_model;
    BrowseTileDelegate *m_delegate;
    QTimer *m_prefetch;
    int m_columns = 5;

    // The play badge fading in on the hovered tile and out on the one before.
    AnimatedValue *m_badgeIn;
    AnimatedValue *m_badgeOut;
    int m_fadingRow = -1;

    BrowseShelfScroller *m_scroller = nullptr;
};

} // namespace lirn
