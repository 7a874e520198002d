/*
 * Paints one track row from the model's data and from two values the list pushes in: the hovered
 * row and the bar time. Those two are plain fields, so the list must set them and then ask for a
 * repaint itself. Widths are settled from the right edge inwards: duration first, then the menu
 * face on hover, and the title gets what is left. The static geometry functions are shared with
 * the list's click test, so the drawn face and the clickable area agree.
 */
#include "ui/home/BrowseTrackRowDelegate.h"

#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowseTrackRowModel.h"
#include "ui/nowplaying/PlayingBarsView.h"
#include "ui/window/SymbolImages.h"

#include <QPainter>
#include <QPainterPath>

namespace lirn {

namespace {

constexpr int kLeadingWidth = 24;
constexpr int kLabelSpacing = 10;
constexpr int kPartSpacing = 6;
constexpr double kBarWidth = 2.5;
constexpr double kBarMaxHeight = 12;
constexpr double kBarGap = 2;

QFont durationFont() {
    return BrowsePageStyle::font(12);
}

// The width is worked out for three bars: 3 * 2.5 + 2 * 2 = 11.5, centred in the cell. The bars
// stand on one baseline half the maximum height below the centre and grow upwards, so a different
// number of heights would sit off centre.
void paintBars(QPainter &painter, const QRectF &cell, const QColor &color, double time) {
    const QList<double> heights = PlayingBarsView::barHeights(time, kBarMaxHeight);
    const double total = 3 * kBarWidth + 2 * kBarGap;
    double x = cell.center().x() - total / 2;
    const double bottom = cell.center().y() + kBarMaxHeight / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (double height : heights) {
        painter.drawRoundedRect(QRectF(x, bottom - height, kBarWidth, height), kBarWidth / 2, kBarWidth / 2);
        x += kBarWidth + kBarGap;
    }
}

} // namespace

BrowseTrackRowDelegate::BrowseTrackRowDelegate(Theme *theme, QObject *parent)
    : QStyledItemDelegate(parent), m_theme(theme) {}

// Measures with the font that paint uses. An empty text gives 0, which menuRect and paint take as
// "no duration" and so drop the gap beside it.
int BrowseTrackRowDelegate::durationWidth(const QString &durationText) {
    return QFontMetrics(durationFont()).horizontalAdvance(durationText);
}

// QRect::right() is the last pixel inside, hence the + 1. For a row at 0,0 sized 400 x 37 and a
// duration 30 wide, right is 399 - 8 - 30 - 6 = 355, so the face spans x 332 to 355 and y 7 to 30.
QRect BrowseTrackRowDelegate::menuRect(const QRect &rowRect, int durationWidth) {
    const int right =
        rowRect.right() - kHorizontalPadding - durationWidth - (durationWidth > 0 ? kPartSpacing : 0);
    return {right - kMenuSide + 1, rowRect.center().y() - kMenuSide / 2 + 1, kMenuSide, kMenuSide};
}

QSize BrowseTrackRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width(), kRowHeight};
}

void BrowseTrackRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    // The view must use the row model directly: through a proxy model this cast fails and the row
    // stays blank.
    const auto *model = qobject_cast<const BrowseTrackRowModel *>(index.model());
    if (!model)
        return;
    const TrackPreviewItem &track = model->tracks().at(index.row());
    const bool current = index.data(BrowseTrackRowModel::currentRole).toBool();
    const bool playing = index.data(BrowseTrackRowModel::playingRole).toBool();
    const bool hovering = index.row() == m_hoveredRow;
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    const auto ink = [this](PaletteColor name) { return BrowsePageStyle::color(m_theme, name); };

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (current || hovering) {
        QPainterPath background;
        background.addRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->fillPath(background, ink(current ? PaletteColor::accentWash : PaletteColor::rowHoverFill));
    }

    const QRectF leading(row.left() + kHorizontalPadding, row.top(), kLeadingWidth, row.height());
    // Hover comes before the bars, so a playing row under the pointer shows its pause glyph. A
    // current but paused row falls to the second case and shows play. A track without a number
    // leaves the cell empty.
    if (playing && !hovering) {
        paintBars(*painter, leading, ink(PaletteColor::accent), m_barTime);
    } else if (hovering || focused || current) {
        const QRectF glyph(leading.center().x() - 6, leading.center().y() - 6, 12, 12);
        SymbolImages::paint(*painter, glyph,
                            playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                            ink(PaletteColor::accent));
    } else if (track.trackNumber) {
        painter->setFont(durationFont());
        painter->setPen(ink(PaletteColor::textTertiary));
        painter->drawText(leading, Qt::AlignCenter, QString::number(*track.trackNumber));
    }

    const QString duration = track.durationText();
    const int durationRoom = durationWidth(duration);
    int titleRight = row.right() - kHorizontalPadding - durationRoom - (durationRoom > 0 ? kPartSpacing : 0);
    if (hovering) {
        const QRect menu = menuRect(row, durationRoom);
        SymbolImages::paint(*painter, QRectF(menu).adjusted(6, 6, -6, -6),
                            QStringLiteral("plus.rectangle.on.rectangle"), ink(PaletteColor::textSecondary));
        // The title gives way to the face only while hovered. In the 400-wide example its limit
        // moves from 355 to 332 - 6 = 326.
        titleRight = menu.left() - kPartSpacing;
    }
    if (!duration.isEmpty()) {
        painter->setFont(durationFont());
        painter->setPen(ink(PaletteColor::textSecondary));
        painter->drawText(
            QRect(row.right() - kHorizontalPadding - durationRoom, row.top(), durationRoom, row.height()),
            Qt::AlignRight | Qt::AlignVCenter, duration);
    }

    const int titleLeft = int(leading.right()) + kLabelSpacing;
    const QFont titleFont = BrowsePageStyle::font(14, current ? QFont::Medium : QFont::Normal);
    painter->setFont(titleFont);
    painter->setPen(ink(current ? PaletteColor::accentInk : PaletteColor::textPrimary));
    // The title starts at 8 + 24 + 10 = 42 in a row at x 0. The lower bound of 0 keeps a very
    // narrow row from producing a negative width.
    const QRect titleRect(titleLeft, row.top(), std::max(0, titleRight - titleLeft), row.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(titleFont).elidedText(track.title, Qt::ElideRight, titleRect.width()));
    painter->restore();
}

} // namespace lirn
