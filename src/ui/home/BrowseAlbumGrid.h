#pragma once

#include "browse/BrowseRecord.h"
#include "ui/home/BrowsePageHooks.h"

#include <QAbstractListModel>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

class QMenu;

namespace lirn {

/// The records of one section as a list model (title and artist as text roles).
class BrowseAlbumGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRecords(const QList<BrowseRecord> &records);
    const QList<BrowseRecord> &records() const { return m_records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<BrowseRecord> m_records;
};

/// A section's albums as a wrapping grid of tiles (cover, title, artist), drawn only where
/// visible, covers loaded as they come into view. A click opens the album page, a secondary
/// click offers "Play" and the album's board entries. It grows to hold every tile, for the page
/// around it to scroll.
class BrowseAlbumGrid : public QListView {
    Q_OBJECT
public:
    static constexpr int kTileWidth = 168;
    static constexpr int kCoverSide = 152;
    static constexpr int kTileHeight = 214;

    BrowseAlbumGrid(const BrowsePageServices &services, const BrowsePageHooks &hooks,
                    QWidget *parent = nullptr);

    void setRecords(const QList<BrowseRecord> &records);
    BrowseAlbumGridModel *gridModel() const { return m_model; }
    /// The secondary-click menu of a tile (the caller owns it).
    QMenu *makeContextMenu(int row, QWidget *parent);

    /// Starts loading a cover once per grid; the view redraws when it arrives.
    void requestCover(const QString &url);
    const BrowsePageServices &services() const { return m_services; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BrowsePageServices m_services;
    BrowsePageHooks m_hooks;
    BrowseAlbumGridModel *m_model;
    QSet<QString> m_requested;
};

/// Draws one album tile of a BrowseAlbumGrid.
class BrowseAlbumGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BrowseAlbumGridDelegate(BrowseAlbumGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    BrowseAlbumGrid *m_grid;
};

} // namespace lirn
