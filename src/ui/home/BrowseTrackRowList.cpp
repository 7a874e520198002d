/*
 * Turns pointer, key and menu input on the rows into play actions and menus, and keeps the level
 * bars moving. Input handlers find a row and pass it to playRow or a menu builder; playback
 * changes come back through the model's signals, which decide whether the bar timer runs. The
 * hovered row is held both here and in the delegate, and setHoveredRow keeps the two equal. The
 * timer runs only while the list is visible, a row is playing and motion is not reduced.
 */
#include "ui/home/BrowseTrackRowList.h"

#include "core/Clock.h"
#include "core/Detach.h"
#include "music/MusicService.h"
#include "ui/home/BrowsePageHooks.h"
#include "ui/home/BrowseTrackRowDelegate.h"
#include "ui/home/BrowseTrackRowModel.h"
#include "ui/window/Theme.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace lirn {

namespace {

// Integer division gives 41 ms, a little over 24 frames a second.
constexpr int kBarFrameMs = 1000 / 24;
/// The level bars' clock counts from 2001-01-01 00:00 UTC.
constexpr qint64 kBarEpochMs = 978307200000;

double barClock() {
    return double(Clock::now().toMSecsSinceEpoch() - kBarEpochMs) / 1000.0;
}

} // namespace

BrowseTrackRowList::BrowseTrackRowList(MusicService *music, const QString &album, Theme *theme,
                                       QWidget *parent)
    : QListView(parent), m_music(music), m_theme(theme), m_model(new BrowseTrackRowModel(music, album, this)),
      m_delegate(new BrowseTrackRowDelegate(theme, this)), m_bars(new QTimer(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    // Without tracking, move events arrive only while a button is held, and hover would not follow
    // the pointer.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed height policy goes with sizeHint, which asks for room for all rows, so no scroll
    // bars are needed.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    m_bars->setInterval(kBarFrameMs);
    connect(m_bars, &QTimer::timeout, this, &BrowseTrackRowList::advanceBars);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &BrowseTrackRowList::updateBarTimer);
    connect(m_model, &QAbstractItemModel::modelReset, this, &BrowseTrackRowList::updateBarTimer);
    if (m_theme)
        connect(m_theme, &Theme::reduceMotionChanged, this, &BrowseTrackRowList::updateBarTimer);
}

BrowseTrackRowList::~BrowseTrackRowList() = default;

// The hovered row number belongs to the old tracks, so it is cleared after the swap; setHoveredRow
// skips a row the new list no longer has. The size hint depends on the row count, so the layout is
// told as well.
void BrowseTrackRowList::setTracks(const QList<TrackPreviewItem> &tracks) {
    m_model->setTracks(tracks);
    setHoveredRow(-1);
    updateGeometry();
}

// Twelve tracks ask for 12 * 37 = 444 pixels of height, and an empty list for 0.
QSize BrowseTrackRowList::sizeHint() const {
    return {QListView::sizeHint().width(), m_model->rowCount() * BrowseTrackRowDelegate::kRowHeight};
}

// The minimum height equals the hint, so a layout does not squeeze rows out of sight, while the
// width may shrink freely.
QSize BrowseTrackRowList::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

// Rows out of range are ignored, which callers rely on when a lookup yields -1.
void BrowseTrackRowList::playRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    detach(play(m_model->tracks().at(row), m_model->album(), m_music));
}

// A detached coroutine can outlive the call and the list, so it is static and takes its arguments
// by value; references could dangle after the first suspension.
QCoro::Task<void> BrowseTrackRowList::play(TrackPreviewItem track, QString album,
                                           QPointer<MusicService> music) {
    const TrackPreviewItem wanted = track;
    const QString albumTitle = album;
    const QPointer<MusicService> service = music;
    if (!service)
        co_return;
    if (service->playback()->isNowPlaying(wanted, albumTitle)) {
        QCoro::Task<void> toggling = service->playback()->togglePlayPause();
        co_await toggling;
        co_return;
    }
    // Only a newly started song clears the origin; pausing or resuming the current one returns
    // above and leaves it alone.
    clearPlaybackOrigin(*service);
    QCoro::Task<void> playing = service->playback()->playSongByID(wanted.id);
    co_await playing;
}

// A row out of range gives an empty menu, not null.
QMenu *BrowseTrackRowList::makeContextMenu(int row, QWidget *parent) {
    auto *menu = new QMenu(parent);
    if (row < 0 || row >= m_model->rowCount())
        return menu;
    QAction *play = menu->addAction(m_model->isPlaying(row) ? QStringLiteral("Pause Track")
                                                            : QStringLiteral("Play Track"));
    QPointer<BrowseTrackRowList> self(this);
    const TrackPreviewItem track = m_model->tracks().at(row);
    // The tracks may be replaced while the menu is open, so the row is looked up again when the
    // action fires. If the track is gone, indexOf returns -1 and playRow does nothing.
    connect(play, &QAction::triggered, menu, [self, track] {
        if (!self)
            return;
        const int current = int(self->m_model->tracks().indexOf(track));
        self->playRow(current);
    });
    menu->addSeparator();
    if (boardMenu)
        boardMenu(*menu, track);
    return menu;
}

QMenu *BrowseTrackRowList::makeBoardMenu(int row, QWidget *parent) {
    auto *menu = new QMenu(parent);
    if (row >= 0 && row < m_model->rowCount() && boardMenu)
        boardMenu(*menu, m_model->tracks().at(row));
    return menu;
}

void BrowseTrackRowList::showMenu(QMenu *menu, const QPoint &globalPosition) {
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void BrowseTrackRowList::mouseMoveEvent(QMouseEvent *event) {
    // Over empty space indexAt gives an invalid index whose row is -1, which clears the hover.
    setHoveredRow(indexAt(event->position().toPoint()).row());
    QListView::mouseMoveEvent(event);
}

void BrowseTrackRowList::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return;
    const QRect rowRect = visualRect(index);
    const int durationWidth =
        BrowseTrackRowDelegate::durationWidth(m_model->tracks().at(index.row()).durationText());
    // The menu face is drawn only on the hovered row, so only there does its area open the menu;
    // elsewhere the same spot plays the row.
    if (index.row() == m_hoveredRow &&
        BrowseTrackRowDelegate::menuRect(rowRect, durationWidth).contains(position)) {
        showMenu(makeBoardMenu(index.row(), this), viewport()->mapToGlobal(rowRect.bottomRight()));
        return;
    }
    playRow(index.row());
}

void BrowseTrackRowList::leaveEvent(QEvent *event) {
    setHoveredRow(-1);
    QListView::leaveEvent(event);
}

void BrowseTrackRowList::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    showMenu(makeContextMenu(index.row(), this), event->globalPos());
}

void BrowseTrackRowList::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        playRow(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

void BrowseTrackRowList::showEvent(QShowEvent *event) {
    QListView::showEvent(event);
    updateBarTimer();
}

void BrowseTrackRowList::hideEvent(QHideEvent *event) {
    QListView::hideEvent(event);
    updateBarTimer();
}

void BrowseTrackRowList::setHoveredRow(int row) {
    if (row == m_hoveredRow)
        return;
    const int previous = m_hoveredRow;
    m_hoveredRow = row;
    m_delegate->setHoveredRow(row);
    // The row that lost the pointer must be repainted too, or its hover fill would remain.
    for (int changed : {previous, row})
        if (changed >= 0 && changed < m_model->rowCount())
            viewport()->update(visualRect(m_model->index(changed)));
}

void BrowseTrackRowList::updateBarTimer() {
    const bool still = m_theme && m_theme->reduceMotion();
    const bool animate = isVisible() && !still && m_model->playingRow() >= 0;
    // Starting an active timer would restart its interval, so frequent model changes could keep
    // putting off the next frame.
    if (animate && !m_bars->isActive())
        m_bars->start();
    else if (!animate)
        m_bars->stop();
    m_delegate->setBarTime(still ? 0 : barClock());
    // The playing row may have changed, so the whole viewport is repainted here; advanceBars
    // repaints a single row per frame.
    viewport()->update();
}

void BrowseTrackRowList::advanceBars() {
    const int row = m_model->playingRow();
    if (row < 0)
        return;
    m_delegate->setBarTime(barClock());
    viewport()->update(visualRect(m_model->index(row)));
}

} // namespace lirn
