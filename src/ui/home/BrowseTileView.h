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

class BrowseArtwork;
class BrowseRecordModel;
class MusicService;
class Theme;

/// An item view of album tiles, as a grid that wraps or as one paged row (a shelf). Only the
/// visible tiles are drawn, so a grid of thousands of albums scrolls smoothly. Clicking a
/// tile opens it, its play badge plays it, its context menu offers "Play Album", "Album
/// Details" and the board entries; resting on a tile for 80 ms warms its album's tracks.
class BrowseTileView : public QListView {
    Q_OBJECT
public:
    enum class Mode { grid, shelf };
    static constexpr int kGap = BrowseTileDelegate::kGap;
    static constexpr int kMinimumTile = 158;
    static constexpr int kMaximumTile = 230;
    static constexpr int kShelfStride = 192;

    BrowseTileView(Mode mode, Theme *theme, MusicService *music, QWidget *parent = nullptr);

    void setRecords(const QList<BrowseRecord> &records);
    const QList<BrowseRecord> &records() const;
    /// The artists whose portraits tiles may show (by name key); must outlive the view.
    void setPeople(const QHash<QString, BrowseArtist> *people);

    /// Shelf: how many tiles fit side by side, and the tile at the leading edge.
    int columns() const { return m_columns; }
    int leadingIndex() const;
    void page(int direction);
    int tileWidth() const;
    /// Where the tile of a row is drawn, in viewport coordinates.
    QRect tileRect(int row) const;
    QRect badgeRect(int row) const;

    std::function<void(const BrowseRecord &)> onOpen;
    std::function<void(const BrowseRecord &)> onPlay;
    /// Adds the board entries of a record to its context menu.
    std::function<void(QMenu *, const BrowseRecord &)> onBoardMenu;

    /// The context menu of a row as it would open (tests read its entries).
    QMenu *makeContextMenu(int row, QWidget *parent);

signals:
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    void setHovered(int row);

    Mode m_mode;
    MusicService *m_music;
    BrowseRecordModel *m_model;
    BrowseTileDelegate *m_delegate;
    QTimer *m_prefetch;
    int m_columns = 5;
};

} // namespace lirn
