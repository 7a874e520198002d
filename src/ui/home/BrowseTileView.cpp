/*
 * Shows album records as a sideways shelf or a grid, and turns pointer, key and menu input into
 * callbacks. The available width gives the columns and tile size; relayout passes these to the
 * delegate, and to the scroller on a shelf, and runs again after a resize or a new set of records.
 * The hovered row is kept in the delegate as a plain number, which the badge animations and the
 * prefetch timer read. Code that replaces the records must therefore clear the hovered and fading
 * rows, or they would point at other albums.
 */
#include "ui/home/BrowseTileView.h"

#include "browse/BrowseArtwork.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowseMotions.h"
#include "ui/home/BrowseRecordModel.h"
#include "ui/home/BrowseShelfScroller.h"
#include "ui/home/BrowseTileDelegate.h"
#include "ui/window/Motion.h"
#include "ui/window/Theme.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace lirn {

BrowseTileView::BrowseTileView(Mode mode, Theme *theme, MusicService *music, BrowseArtwork *artwork,
                               QWidget *parent)
    : QListView(parent), m_mode(mode), m_music(music), m_model(new BrowseRecordModel(this)),
      m_delegate(new BrowseTileDelegate(theme, artwork, this)), m_prefetch(new QTimer(this)),
      m_badgeIn(new AnimatedValue(0, theme->motion(), viewport(), this)),
      m_badgeOut(new AnimatedValue(0, theme->motion(), viewport(), this)) {
    m_delegate->setMusic(music);
    m_delegate->badgeOpacity = [this](int row) { return badgeOpacity(row); };
    setModel(m_model);
    setItemDelegate(m_delegate);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // One size hint serves all items, which holds because the delegate's hint depends only on the
    // tile width.
    setUniformItemSizes(true);
    // The current index still moves with the arrow keys, and keyPressEvent opens that tile.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held, and hover would not follow the
    // pointer.
    setMouseTracking(true);
    // The gap is part of each item, after the tile, so tiles line up with the titles above.
    setSpacing(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setFlow(QListView::LeftToRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWrapping(mode != Mode::shelf);
    if (mode != Mode::grid) {
        // A shelf scrolls only sideways; a page grid leaves scrolling to its page.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    if (mode == Mode::pageGrid)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (mode == Mode::shelf)
        m_scroller = new BrowseShelfScroller(this, theme->motion(), this);
    // Resting on a tile warms its album's tracks; sweeping across a shelf starts nothing.
    m_prefetch->setSingleShot(true);
    m_prefetch->setInterval(80);
    connect(m_prefetch, &QTimer::timeout, this, [this] {
        // The row is read when the timer fires, 80 ms after the last hover change, and checked
        // against the records held by then.
        const int row = m_delegate->hoveredRow();
        if (row < 0 || row >= m_model->rowCount() || !m_music)
            return;
        const BrowseRecord &record = m_model->record(row);
        if (!record.album)
            return;
        detach(m_music->catalog()->loadAlbumTracks(record.album->id));
    });
    // A badge fading in or out repaints its own circle, not every tile in view.
    m_badgeIn->setRepaintArea([this] { return badgeArea(m_delegate->hoveredRow()); });
    m_badgeOut->setRepaintArea([this] { return badgeArea(m_fadingRow); });
    connect(m_badgeOut, &AnimatedValue::finished, this, [this] {
        if (m_badgeOut->value() <= 0)
            m_fadingRow = -1;
    });
    if (artwork)
        connect(artwork, &BrowseArtwork::imageReady, viewport(), qOverload<>(&QWidget::update));
}

void BrowseTileView::setRecords(const QList<BrowseRecord> &records) {
    // A refresh with the same records keeps the tile under the pointer, its badge and its warm-up.
    if (records == m_model->records())
        return;
    m_model->setRecords(records);
    setHovered(-1);
    // This must follow setHovered, which has just made the old row the fading one; that number now
    // stands for another record.
    m_fadingRow = -1;
    relayout();
    if (m_scroller)
        m_scroller->reset();
    // The number of rows may change while the tile width does not, and relayout reports only a new
    // tile width.
    if (m_mode == Mode::pageGrid)
        updateGeometry();
}

const QList<BrowseRecord> &BrowseTileView::records() const {
    return m_model->records();
}

void BrowseTileView::setPeople(const QHash<QString, BrowseArtist> *people) {
    // The delegate keeps the pointer, not a copy: the hash must stay alive while it is set, and
    // changes made inside it show only at the next repaint.
    m_delegate->setPeople(people);
    viewport()->update();
}

void BrowseTileView::setArtistPage(bool artistPage) {
    m_delegate->setArtistPage(artistPage);
    viewport()->update();
}

int BrowseTileView::tileWidth() const {
    return m_delegate->tileWidth();
}

BrowseTileView::Fit BrowseTileView::fitFor(int width) const {
    width = std::max(1, width);
    Fit fit{};
    if (m_mode == Mode::shelf) {
        const BrowseShelfScroller::Fit shelf = BrowseShelfScroller::fit(width, kShelfStride, kGap);
        fit.columns = shelf.columns;
        fit.tile = shelf.tile;
    } else {
        // Each column's share holds a tile and its gap. A width too small for one still gets one
        // column, which also keeps the next line from dividing by zero.
        fit.columns = std::max(1, width / (kMinimumTile + kGap));
        fit.tile = std::min(kMaximumTile, width / fit.columns - kGap);
    }
    fit.tile = std::max(60, fit.tile);
    return fit;
}

void BrowseTileView::relayout() {
    const Fit fit = fitFor(viewport()->width());
    const bool columnsChanged = fit.columns != m_columns;
    m_columns = fit.columns;
    if (fit.tile != m_delegate->tileWidth()) {
        m_delegate->setTileWidth(fit.tile);
        scheduleDelayedItemsLayout();
        if (m_mode == Mode::pageGrid)
            updateGeometry();
    }
    if (m_mode == Mode::shelf) {
        // The height follows from the width alone, so a resize set off here arrives at the same
        // height while the width holds.
        setFixedHeight(fit.tile + BrowseTileDelegate::kCaptionHeight + kGap);
        // The scroll range follows the items' layout, which may still be pending.
        executeDelayedItemsLayout();
        m_scroller->setShape(int(m_model->rowCount()), m_columns, stride());
    }
    // Sent last, so a listener already finds the new tile width and, on a shelf, the new scroll
    // shape.
    if (columnsChanged)
        emit layoutChanged();
}

int BrowseTileView::heightForWidth(int width) const {
    const Fit fit = fitFor(width);
    // Rounds up: 7 records in 3 columns give (7 + 2) / 3 = 3 rows, while no records give 0 rows
    // and no height.
    const int rows = int((m_model->rowCount() + fit.columns - 1) / fit.columns);
    return rows * (fit.tile + BrowseTileDelegate::kCaptionHeight + kGap);
}

QSize BrowseTileView::sizeHint() const {
    if (m_mode != Mode::pageGrid)
        return QListView::sizeHint();
    return {QListView::sizeHint().width(), heightForWidth(width())};
}

QRect BrowseTileView::tileRect(int row) const {
    // The item's rectangle includes the gap; hit tests use the smaller tile, so the gap does not
    // react to hover or clicks.
    const QRect item = visualRect(m_model->index(row));
    return QRect(item.topLeft(), QSize(m_delegate->tileWidth(),
                                       m_delegate->tileWidth() + BrowseTileDelegate::kCaptionHeight));
}

QRect BrowseTileView::badgeRect(int row) const {
    return BrowseTileDelegate::badgeRect(tileRect(row), m_delegate->tileWidth());
}

QRect BrowseTileView::badgeArea(int row) const {
    if (row < 0 || row >= m_model->rowCount())
        return {};
    // The circle is drawn smoothed, so its edge may touch the pixels around it.
    return badgeRect(row).adjusted(-1, -1, 1, 1);
}

QRect BrowseTileView::portraitsRect(int row) const {
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_delegate->portraitsRect(tileRect(row), m_model->record(row));
}

void BrowseTileView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    relayout();
}

double BrowseTileView::badgeOpacity(int row) const {
    if (row < 0)
        return 0;
    // The hovered row is tested first: on returning to a tile that is still fading out, the
    // fade-in value counts, and it starts from 0.
    if (row == m_delegate->hoveredRow())
        return m_badgeIn->value();
    return row == m_fadingRow ? m_badgeOut->value() : 0;
}

void BrowseTileView::setHovered(int row) {
    const int previous = m_delegate->hoveredRow();
    if (row == previous)
        return;
    // The badge of the tile left behind fades from where it was; the new one fades in.
    if (previous >= 0) {
        // The row is set before the value because the repaint area is worked out from it. A tile
        // left at 0.4 fades out from 0.4. Only one row can fade, so a badge still fading from an
        // earlier tile disappears at once.
        m_fadingRow = previous;
        m_badgeOut->setValue(m_badgeIn->value());
        m_badgeOut->animateTo(0, browsemotion::tileHover());
    }
    m_delegate->setHoveredRow(row);
    // Reset only now: the fade-out above needed the old value, and the repaint area needs the new
    // row.
    m_badgeIn->setValue(0);
    if (row >= 0)
        m_badgeIn->animateTo(1, browsemotion::tileHover());
    m_prefetch->stop();
    if (row >= 0)
        m_prefetch->start();
    viewport()->update();
}

void BrowseTileView::mouseMoveEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Over the gap indexAt can still find an item, but the tile test fails and no row is hovered.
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
    // A copy, so the record stays valid if the callback replaces the list.
    const BrowseRecord record = m_model->record(index.row());
    // The badge can be pressed only while the pointer is over the tile.
    if (index.row() == m_delegate->hoveredRow() && badgeRect(index.row()).contains(at)) {
        // A click on the badge without onPlay does nothing; it does not fall through to opening
        // the album.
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
    // A row out of range gives an empty menu, not null.
    if (row < 0 || row >= m_model->rowCount())
        return menu;
    const BrowseRecord record = m_model->record(row);
    // The parent is the caller's choice, so the menu may outlive the view: its actions hold a
    // guarded pointer and their own copy of the record, and look up the callback when triggered.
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
    // popup returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace lirn
