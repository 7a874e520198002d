/*
 * Paints the rows of an artist list: a highlight behind the row, a round portrait or an initial in
 * its place, and the name cut to the space left. paint() asks ScaledArtwork for the portrait and
 * goes on without it when there is none at hand; the later arrived signal is passed on as
 * pictureArrived so that the list can redraw. paint() and helpEvent() both measure with
 * nameRect(), which keeps the shortened text and its tip in step. setCurrentKey() just stores the
 * key, so the list has to be redrawn before the highlight moves.
 */
#include "ui/home/BrowseArtistRowDelegate.h"

#include "browse/BrowseArtwork.h"
#include "ui/home/BrowseArtistModel.h"
#include "ui/home/PortraitInitial.h"
#include "ui/home/ScaledArtwork.h"
#include "ui/window/PlainText.h"
#include "ui/window/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace lirn {

namespace {

// Scaled portraits of the rows, in kB.
constexpr int kScaledCostLimit = 4 * 1024;

/// A row's own rectangle within the list's, and where its portrait goes in it.
QRect rowRect(const QRect &rect) {
    // One pixel off the top and the bottom keeps the highlights of neighbouring rows two pixels
    // apart; a row of 36 keeps 34.
    return rect.adjusted(0, 1, 0, -1);
}
// The offset is 11, not 12, because center() rounds down: for a row spanning y 1 to 34 it gives
// 17, so the portrait covers 6 to 29 with five pixels free above and below.
QRect faceRect(const QRect &row) {
    return QRect(row.left() + 7, row.center().y() - 11, 24, 24);
}

} // namespace

BrowseArtistRowDelegate::BrowseArtistRowDelegate(Theme *theme, MusicService *music, QObject *parent)
    : QStyledItemDelegate(parent), m_theme(theme), m_music(music),
      m_pictures(new ScaledArtwork(&BrowseArtwork::shared(), kScaledCostLimit, this)) {
    // Without this forwarding, a row first painted with its initial would keep it until something
    // else redrew the list.
    connect(m_pictures, &ScaledArtwork::arrived, this, &BrowseArtistRowDelegate::pictureArrived);
}

void BrowseArtistRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    const auto *model = qobject_cast<const BrowseArtistModel *>(index.model());
    // The model must be the view's own: with a proxy model in between the cast gives null and the
    // row stays blank.
    if (!model || index.row() >= model->rowCount())
        return;
    const BrowseArtist &artist = model->artist(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = rowRect(option.rect);
    // The open artist is tested first, so its row keeps the accent wash while the mouse is over
    // it.
    if (artist.id == m_currentKey) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_theme->color(PaletteColor::accentWash));
        painter->drawRoundedRect(row, 8, 8);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_theme->color(PaletteColor::rowHoverFill));
        painter->drawRoundedRect(row, 8, 8);
    }
    const QRect face = faceRect(row);
    const std::optional<QImage> portrait =
        m_pictures->portrait(artist, m_music, QSizeF(face.size()), ScaledArtwork::pixelRatio(painter));
    if (portrait) {
        QPainterPath circle;
        circle.addEllipse(QRectF(face));
        painter->setClipPath(circle);
        painter->drawImage(QRectF(face), *portrait);
        // The name lies outside the circle and would not show if the clip were still on.
        painter->setClipping(false);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_theme->color(PaletteColor::controlFill));
        painter->drawEllipse(face);
        paintPortraitInitial(*painter, QRectF(face), m_theme, artist.name);
    }
    painter->setPen(
        m_theme->color(artist.id == m_currentKey ? PaletteColor::accentInk : PaletteColor::textPrimary));
    painter->setFont(option.font);
    const QRect text = nameRect(option.rect);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(artist.name, Qt::ElideRight, text.width()));
    painter->restore();
}

QRect BrowseArtistRowDelegate::nameRect(const QRect &rect) {
    const QRect row = rowRect(rect);
    const int faceRight = faceRect(row).right();
    // For a list 200 wide the row ends at x 199 and the portrait at 30, so the name starts at 40
    // and is 153 wide, which leaves seven pixels free at the right.
    return QRect(faceRight + 10, row.top(), row.right() - faceRight - 16, row.height());
}

bool BrowseArtistRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                        const QStyleOptionViewItem &option, const QModelIndex &index) {
    const auto *model = qobject_cast<const BrowseArtistModel *>(index.model());
    if (event->type() != QEvent::ToolTip || !model || index.row() >= model->rowCount())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A name cut short by the column is read whole from its tip.
    const QString &name = model->artist(index.row()).name;
    if (option.fontMetrics.horizontalAdvance(name) > nameRect(option.rect).width())
        QToolTip::showText(event->globalPos(), plainToolTip(name), view);
    else
        QToolTip::hideText();
    // The event counts as handled in both cases, so the base class adds no tip of its own.
    return true;
}

// No width of its own: the list stretches each row to its viewport, so a row narrows with it
// when the scroll bar shows (a width taken from the first layout would stay as it was).
QSize BrowseArtistRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return QSize(0, 36);
}

} // namespace lirn
