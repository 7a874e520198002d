#include "ui/home/BrowseTileView.h"

#include "browse/BrowseArtwork.h"
#include "music/MusicService.h"
#include "ui/home/BrowseRecordModel.h"
#include "ui/home/BrowseTileDelegate.h"
#include "ui/window/Theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lirn {

BrowseTileView::BrowseTileView(Mode mode, Theme *theme, MusicService *music, QWidget *parent)
    : QListView(parent), m_mode(mode), m_music(music), m_model(new BrowseRecordModel(this)),
      m_delegate(new BrowseTileDelegate(theme, &BrowseArtwork::shared(), this)),
      m_prefetch(new QTimer(this)) {
    m_delegate->setMusic(music);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // The gap is part of each item, after the tile, so tiles line up with the titles above.
    setSpacing(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    if (mode == Mode::shelf) {
        setFlow(QListView::LeftToRight);
        setWrapping(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Resting on a tile warms its album's tracks; sweeping across a shelf starts nothing.
    m_prefetch->setSingleShot(true);
    m_prefetch->setInterval(80);
    connect(m_prefetch, &QTimer::timeout, this, [this] {
        const int row = m_delegate->hoveredRow();
        if (row < 0 || row >= m_model->rowCount() || !m_music)
            return;
        const BrowseRecord &record = m_model->record(row);
        if (!record.album)
            return;
        QCoro::Task<void> warm = m_music->loadAlbumTracks(record.album->id);
        Q_UNUSED(warm);
    });
    connect(&BrowseArtwork::shared(), &BrowseArtwork::imageReady, viewport(),
            [this] { viewport()->update(); });
}

void BrowseTileView::setRecords(const QList<BrowseRecord> &records) {
    m_model->setRecords(records);
    setHovered(-1);
    relayout();
}

const QList<BrowseRecord> &BrowseTileView::records() const {
    return m_model->records();
}

void BrowseTileView::setPeople(const QHash<QString, BrowseArtist> *people) {
    m_delegate->setPeople(people);
    viewport()->update();
}

int BrowseTileView::tileWidth() const {
    return m_delegate->tileWidth();
}

void BrowseTileView::relayout() {
    const int width = std::max(1, viewport()->width());
    int tile = 0;
    if (m_mode == Mode::shelf) {
        const int columns = std::max(2, (width + kGap) / kShelfStride);
        if (columns != m_columns) {
            m_columns = columns;
            emit layoutChanged();
        }
        tile = width / m_columns - kGap;
    } else {
        const int columns = std::max(1, width / (kMinimumTile + kGap));
        m_columns = columns;
        tile = std::min(kMaximumTile, width / columns - kGap);
    }
    tile = std::max(60, tile);
    if (tile != m_delegate->tileWidth()) {
        m_delegate->setTileWidth(tile);
        scheduleDelayedItemsLayout();
    }
    const int tileHeight = tile + BrowseTileDelegate::kCaptionHeight + kGap;
    if (m_mode == Mode::shelf)
        setFixedHeight(tileHeight);
}

int BrowseTileView::leadingIndex() const {
    const int stride = m_delegate->tileWidth() + kGap;
    return stride > 0 ? int(std::lround(double(horizontalScrollBar()->value()) / stride)) : 0;
}

void BrowseTileView::page(int direction) {
    const int count = m_model->rowCount();
    int target = leadingIndex() + direction * m_columns;
    target = std::min(target, count - m_columns);
    target = std::max(target, 0);
    horizontalScrollBar()->setValue(target * (m_delegate->tileWidth() + kGap));
    emit layoutChanged();
}

QRect BrowseTileView::tileRect(int row) const {
    const QRect item = visualRect(m_model->index(row));
    return QRect(item.topLeft(), QSize(m_delegate->tileWidth(),
                                       m_delegate->tileWidth() + BrowseTileDelegate::kCaptionHeight));
}

QRect BrowseTileView::badgeRect(int row) const {
    return BrowseTileDelegate::badgeRect(tileRect(row), m_delegate->tileWidth());
}

void BrowseTileView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    relayout();
}

void BrowseTileView::setHovered(int row) {
    if (row == m_delegate->hoveredRow())
        return;
    m_delegate->setHoveredRow(row);
    m_prefetch->stop();
    if (row >= 0)
        m_prefetch->start();
    viewport()->update();
}

void BrowseTileView::mouseMoveEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onTile = index.isValid() && tileRect(index.row()).contains(event->position().toPoint());
    setHovered(onTile ? index.row() : -1);
    QListView::mouseMoveEvent(event);
}

void BrowseTileView::leaveEvent(QEvent *event) {
    setHovered(-1);
    QListView::leaveEvent(event);
}

void BrowseTileView::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || !tileRect(index.row()).contains(at))
        return;
    const BrowseRecord record = m_model->record(index.row());
    // The badge exists only while the pointer is over the tile.
    if (index.row() == m_delegate->hoveredRow() && badgeRect(index.row()).contains(at)) {
        if (onPlay)
            onPlay(record);
    } else if (onOpen) {
        onOpen(record);
    }
}

void BrowseTileView::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid() &&
        onOpen) {
        onOpen(m_model->record(currentIndex().row()));
        return;
    }
    QListView::keyPressEvent(event);
}

QMenu *BrowseTileView::makeContextMenu(int row, QWidget *parent) {
    auto *menu = new QMenu(parent);
    if (row < 0 || row >= m_model->rowCount())
        return menu;
    const BrowseRecord record = m_model->record(row);
    QPointer<BrowseTileView> self(this);
    connect(menu->addAction(QStringLiteral("Play Album")), &QAction::triggered, menu, [self, record] {
        if (self && self->onPlay)
            self->onPlay(record);
    });
    connect(menu->addAction(QStringLiteral("Album Details")), &QAction::triggered, menu, [self, record] {
        if (self && self->onOpen)
            self->onOpen(record);
    });
    menu->addSeparator();
    if (onBoardMenu)
        onBoardMenu(menu, record);
    return menu;
}

void BrowseTileView::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu *menu = makeContextMenu(index.row(), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace lirn
