/*
 * Shows album records as a wrapping grid of covers with title and artist, and reports the height
 * its rows need instead of offering scroll bars. Records go to the model, and the delegate paints
 * straight from them. Covers load on demand: painting a tile whose cover is not cached calls
 * requestCover, and the artwork's imageReady signal repaints the viewport, where the cached
 * picture is then found. A left click opens an album through the hooks, and the context menu plays
 * it or sends it to a board.
 */
#include "ui/home/BrowseAlbumGrid.h"

#include "browse/BrowseArtwork.h"
#include "music/MusicService.h"
#include "ui/home/BrowsePageStyle.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace lirn {

namespace {

// The record's own cover comes first, then its album's artwork address. Empty strings count as
// missing, so a caller never gets an empty address.
std::optional<QString> coverOf(const BrowseRecord &record) {
    if (record.cover && !record.cover->isEmpty())
        return record.cover;
    if (record.album && record.album->artworkURLString && !record.album->artworkURLString->isEmpty())
        return record.album->artworkURLString;
    return std::nullopt;
}

} // namespace

// Resets the whole model, so indexes and positions from the previous records do not carry over.
void BrowseAlbumGridModel::setRecords(const QList<BrowseRecord> &records) {
    beginResetModel();
    m_records = records;
    endResetModel();
}

int BrowseAlbumGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant BrowseAlbumGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const BrowseRecord &record = m_records.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return record.title;
    if (role == Qt::ToolTipRole)
        return QString(record.title + QStringLiteral(" · ") + record.artist);
    return {};
}

BrowseAlbumGrid::BrowseAlbumGrid(const BrowsePageServices &services, const BrowsePageHooks &hooks,
                                 QWidget *parent)
    : QListView(parent), m_services(services), m_hooks(hooks), m_model(new BrowseAlbumGridModel(this)) {
    setModel(m_model);
    setItemDelegate(new BrowseAlbumGridDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // The cover is centred across the tile and flush with its top; the remaining height below it
    // holds the two lines of text.
    setUniformItemSizes(true);
    setSpacing(6);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setMouseTracking(true);
    // Any picture that arrives repaints the whole viewport, since the signal is not matched to a
    // tile.
    if (m_services.artwork)
        connect(m_services.artwork, &BrowseArtwork::imageReady, viewport(), qOverload<>(&QWidget::update));
}

void BrowseAlbumGrid::setRecords(const QList<BrowseRecord> &records) {
    m_model->setRecords(records);
    // The number of rows may have changed, so the layout has to ask for the size hint again.
    updateGeometry();
}

// Each tile takes its width plus spacing on both sides. At least one tile per row is assumed,
// which also keeps a very narrow width from dividing by zero. The row count rounds up: 10 albums
// at 4 per row give (10 + 3) / 4 = 3 rows. With no albums the height is 0.
int BrowseAlbumGrid::heightForWidth(int width) const {
    const int cell = kTileWidth + 2 * spacing();
    const int perRow = std::max(1, width / cell);
    const int rows = int((m_model->rowCount() + perRow - 1) / perRow);
    return rows * (kTileHeight + 2 * spacing());
}

QSize BrowseAlbumGrid::sizeHint() const {
    // The height follows from the current width, so the hint goes stale on a resize; resizeEvent
    // calls updateGeometry for that reason.
    return {QListView::sizeHint().width(), heightForWidth(width())};
}

void BrowseAlbumGrid::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    updateGeometry();
}

void BrowseAlbumGrid::requestCover(const QString &url) {
    if (!m_services.artwork || m_requested.contains(url))
        return;
    // Marked before loading starts, because paint calls this again on each repaint until the
    // picture is cached, and those calls must not start further loads.
    m_requested.insert(url);
    QPointer<BrowseArtwork> artwork = m_services.artwork;
    // The coroutine starts with the call and runs on after its Task is dropped. The result is not
    // needed here, as the delegate reads the picture from the cache.
    QCoro::Task<std::optional<QImage>> loading = artwork->loadCover(QUrl(url));
    Q_UNUSED(loading);
}

// A row out of range gives an empty menu, not null. The caller decides when the menu is shown and
// deleted.
QMenu *BrowseAlbumGrid::makeContextMenu(int row, QWidget *parent) {
    auto *menu = new QMenu(parent);
    if (row < 0 || row >= m_model->rowCount())
        return menu;
    // The record is copied and the service held by a QPointer, so the actions do not depend on the
    // model keeping its rows, and the pointer becomes null if the service is destroyed.
    const BrowseRecord record = m_model->records().at(row);
    const QPointer<MusicService> music = m_services.music;
    QAction *play = menu->addAction(QStringLiteral("Play"));
    connect(play, &QAction::triggered, menu, [record, music] {
        QCoro::Task<void> playing = playRecordAlbum(record, music);
        Q_UNUSED(playing);
    });
    menu->addSeparator();
    // The hooks are copied too, so the entries' callback does not reach back into the grid.
    const BrowsePageHooks hooks = m_hooks;
    addBoardEntries(*menu, QStringLiteral("Album"), m_services.boards,
                    [record, music, hooks](const std::optional<CanvasBoard> &board, bool research) {
                        QCoro::Task<void> adding = sendAlbumToBoard(hooks, record, music, board, research);
                        Q_UNUSED(adding);
                    });
    return menu;
}

void BrowseAlbumGrid::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // Gaps between tiles give an invalid index, so a click there opens nothing.
    if (index.isValid() && m_hooks.onOpenAlbum)
        m_hooks.onOpenAlbum(m_model->records().at(index.row()));
}

void BrowseAlbumGrid::contextMenuEvent(QContextMenuEvent *event) {
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu *menu = makeContextMenu(index.row(), this);
    // Set here and not in makeContextMenu, whose other callers may manage the menu's lifetime
    // themselves.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

BrowseAlbumGridDelegate::BrowseAlbumGridDelegate(BrowseAlbumGrid *grid)
    : QStyledItemDelegate(grid), m_grid(grid) {}

// The size is the same for each index, as setUniformItemSizes requires, and heightForWidth counts
// with the same constants.
QSize BrowseAlbumGridDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return {BrowseAlbumGrid::kTileWidth, BrowseAlbumGrid::kTileHeight};
}

void BrowseAlbumGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    // Painting needs the full record, which the roles do not offer, so another kind of model, such
    // as a proxy, paints nothing.
    const auto *model = qobject_cast<const BrowseAlbumGridModel *>(index.model());
    if (!model)
        return;
    const BrowseRecord &record = model->records().at(index.row());
    const Theme *theme = m_grid->services().theme;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect tile = option.rect;
    const QRectF cover(tile.left() + (tile.width() - BrowseAlbumGrid::kCoverSide) / 2.0, tile.top(),
                       BrowseAlbumGrid::kCoverSide, BrowseAlbumGrid::kCoverSide);
    QPainterPath clip;
    clip.addRoundedRect(cover, 5, 5);
    // The fill stays visible as a placeholder while there is no picture, and behind any
    // transparent parts of one.
    painter->fillPath(clip, BrowsePageStyle::color(theme, PaletteColor::controlFill));
    if (const std::optional<QString> url = coverOf(record); url && m_grid->services().artwork) {
        if (const std::optional<QImage> image = m_grid->services().artwork->cachedCover(QUrl(*url))) {
            painter->setClipPath(clip);
            // Scales the picture to cover the square and centres it, leaving the clip to cut the
            // excess. In a square of side 100, a 300 by 200 picture becomes 150 by 100 and loses
            // 25 at the left and right.
            const QSizeF scaled = QSizeF(image->size()).scaled(cover.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawImage(QRectF(cover.center().x() - scaled.width() / 2,
                                      cover.center().y() - scaled.height() / 2, scaled.width(),
                                      scaled.height()),
                               *image);
            // Lifted at once, or the text below the cover would be clipped away.
            painter->setClipping(false);
        } else {
            m_grid->requestCover(*url);
        }
    }
    const int textLeft = int(cover.left());
    const int textWidth = int(cover.width());
    const QFont titleFont = BrowsePageStyle::font(12.5, QFont::Medium);
    painter->setFont(titleFont);
    painter->setPen(BrowsePageStyle::color(theme, PaletteColor::textPrimary));
    const QRect titleRect(textLeft, int(cover.bottom()) + 8, textWidth, QFontMetrics(titleFont).height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::TextSingleLine,
                      QFontMetrics(titleFont).elidedText(record.title, Qt::ElideRight, textWidth));
    const QFont artistFont = BrowsePageStyle::font(11.5);
    painter->setFont(artistFont);
    painter->setPen(BrowsePageStyle::color(theme, PaletteColor::textSecondary));
    // QRect::bottom() is the last row inside the rectangle, so + 3 leaves two free pixels: a title
    // at 100 with height 16 ends at 115 and the artist starts at 118.
    const QRect artistRect(textLeft, titleRect.bottom() + 3, textWidth, QFontMetrics(artistFont).height());
    painter->drawText(artistRect, Qt::AlignLeft | Qt::TextSingleLine,
                      QFontMetrics(artistFont).elidedText(record.artist, Qt::ElideRight, textWidth));
    painter->restore();
}

} // namespace lirn
