/*
 * Paints album tiles and answers their tooltips from one set of geometry helpers, so what is drawn
 * and what the pointer hits agree. The artists cited for a record decide how wide its portraits
 * are, and that width in turn limits the two caption lines. The owner sets the tile width, hovered
 * row, people and page kind beforehand, and these shape the later paint, size and tooltip calls.
 * Covers and faces come through a ScaledArtwork, with plain shapes drawn where no picture is at
 * hand.
 */
#include "ui/home/BrowseTileDelegate.h"

#include "core/NameKeys.h"
#include "ui/home/BrowseRecordModel.h"
#include "ui/home/ScaledArtwork.h"
#include "ui/window/PlainText.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace lirn {

namespace {

QFont sized(QFont font, int pixels, QFont::Weight weight) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Scaled pictures of the tiles, in kB.
constexpr int kScaledCostLimit = 32 * 1024;

/// A picture already scaled to the rectangle, with its corners rounded.
void drawRoundImage(QPainter *painter, const QRect &rect, const QImage &image, qreal radius) {
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    // Save and restore keep the clip to this one picture; without them everything painted later in
    // the tile would be cut to it.
    painter->save();
    painter->setClipPath(clip);
    painter->drawImage(QRectF(rect), image);
    painter->restore();
}

/// The record's own cover, else its catalog album's artwork.
std::optional<QString> coverOf(const BrowseRecord &record) {
    // An empty string counts as no cover, so the album's artwork still gets its turn.
    if (record.cover && !record.cover->isEmpty())
        return record.cover;
    if (record.album && record.album->artworkURLString && !record.album->artworkURLString->isEmpty())
        return record.album->artworkURLString;
    return std::nullopt;
}

// Gives null for an index that is invalid, out of range or from another kind of model. The pointer
// leads to the model's record, so use it before the records change.
const BrowseRecord *recordAt(const QModelIndex &index) {
    const auto *model = qobject_cast<const BrowseRecordModel *>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return nullptr;
    return &model->record(index.row());
}

} // namespace

BrowseTileDelegate::BrowseTileDelegate(Theme *theme, BrowseArtwork *artwork, QObject *parent)
    : QStyledItemDelegate(parent), m_theme(theme),
      m_pictures(artwork ? new ScaledArtwork(artwork, kScaledCostLimit, this) : nullptr) {}

QStringList BrowseTileDelegate::viaNames(const BrowseRecord &record) const {
    QStringList names;
    if (m_artistPage)
        return names;
    // Several sources may cite the same artist, who is listed once; names are compared exactly as
    // spelled.
    for (const EvidenceDTO &row : record.sources)
        if (!names.contains(row.subjectArtist))
            names.append(row.subjectArtist);
    // Plain character order: "Zed" before "abe".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a < b; });
    return names;
}

QRect BrowseTileDelegate::badgeRect(const QRect &tile, int tileWidth) {
    const QRect cover(tile.topLeft(), QSize(tileWidth, tileWidth));
    // QRect's right and bottom are the last pixels inside, hence the + 1. For a cover 180 wide at
    // 0, right is 179 and the badge starts at 179 - 9 - 34 + 1 = 137, ending at 170 with 9 pixels
    // left over.
    return QRect(cover.right() - kBadgeInset - kBadge + 1, cover.bottom() - kBadgeInset - kBadge + 1, kBadge,
                 kBadge);
}

QRect BrowseTileDelegate::portraitsRect(const QRect &tile, const BrowseRecord &record) const {
    const qsizetype count = std::min<qsizetype>(2, viaNames(record).size());
    if (count == 0)
        return {};
    // The second portrait starts 17 pixels after the first and overlaps it by 7: one needs 24
    // pixels, two need 24 + 17 = 41. They end at the tile's right edge, so in a tile 180 wide two
    // begin at 139.
    const int width = int(24 + (count - 1) * 17);
    return QRect(tile.left() + m_tileWidth - width, tile.top() + m_tileWidth + 10 + 6, width, 24);
}

BrowseTileDelegate::Caption BrowseTileDelegate::captionOf(const QRect &tile, const BrowseRecord &record,
                                                          const QFont &font) const {
    Caption caption;
    const QRect portraits = portraitsRect(tile, record);
    // The text stops 8 pixels short of the portraits: with two of them in a tile 180 wide at 0
    // that is 131, against 179 without any.
    const int textRight = portraits.isNull() ? tile.right() : portraits.left() - 8;
    caption.titleRect = QRect(tile.left(), tile.top() + m_tileWidth + 10, textRight - tile.left(), 18);
    caption.titleFont = sized(font, 13, QFont::DemiBold);
    // On an artist's page the year; a blank line keeps the height when there is none.
    caption.second = record.artist;
    if (m_artistPage)
        caption.second = record.album && record.album->releaseYear
                             ? QString::number(*record.album->releaseYear)
                             : QStringLiteral(" ");
    caption.secondFont = sized(font, 12, QFont::Normal);
    caption.secondRect = QRect(tile.left(), caption.titleRect.bottom() + 3, caption.titleRect.width(), 16);
    return caption;
}

void BrowseTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    const BrowseRecord *record = recordAt(index);
    if (!record)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The item's rectangle also holds the gap after the tile, so the tile is taken from its top
    // left corner.
    const QRect tile(option.rect.topLeft(), QSize(m_tileWidth, m_tileWidth + kCaptionHeight));
    const QRect cover(tile.topLeft(), QSize(m_tileWidth, m_tileWidth));

    std::optional<QImage> image;
    if (const std::optional<QString> url = coverOf(*record); url && m_pictures)
        image = m_pictures->cover(*url, QSizeF(cover.size()), ScaledArtwork::pixelRatio(painter));
    if (image) {
        drawRoundImage(painter, cover, *image, 4);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_theme->color(PaletteColor::controlFill));
        painter->drawRoundedRect(cover, 4, 4);
        const int mark = std::max(16, m_tileWidth / 4);
        SymbolImages::paint(
            *painter, QRectF(cover.center().x() - mark / 2.0, cover.center().y() - mark / 2.0, mark, mark),
            QStringLiteral("opticaldisc"), m_theme->color(PaletteColor::textTertiary));
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(m_theme->color(PaletteColor::accent), 2));
        painter->setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path; moving the path in by 1 keeps the ring inside
        // the cover.
        painter->drawRoundedRect(cover.adjusted(1, 1, -1, -1), 4, 4);
    }
    // Without a badgeOpacity callback the badge is either there or not: 1 on the hovered row, 0
    // elsewhere.
    if (const double shown = badgeOpacity ? badgeOpacity(index.row()) : double(index.row() == m_hoveredRow);
        shown > 0) {
        const QRect badge = badgeRect(tile, m_tileWidth);
        painter->save();
        painter->setOpacity(shown);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 166));
        painter->drawEllipse(badge);
        SymbolImages::paint(*painter, QRectF(badge).adjusted(10, 10, -10, -10), QStringLiteral("play.fill"),
                            Qt::white);
        painter->restore();
    }

    const QRect portraits = portraitsRect(tile, *record);
    const Caption caption = captionOf(tile, *record, option.font);
    painter->setFont(caption.titleFont);
    painter->setPen(m_theme->color(PaletteColor::textPrimary));
    painter->drawText(
        caption.titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(caption.titleFont).elidedText(record->title, Qt::ElideRight, caption.titleRect.width()));
    painter->setFont(caption.secondFont);
    painter->setPen(m_theme->color(PaletteColor::textSecondary));
    painter->drawText(caption.secondRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(caption.secondFont)
                          .elidedText(caption.second, Qt::ElideRight, caption.secondRect.width()));

    if (!portraits.isNull() && m_people) {
        const QStringList names = viaNames(*record);
        for (qsizetype i = 0; i < std::min<qsizetype>(2, names.size()); ++i) {
            // People are looked up by normalised name. A name without an entry leaves its place
            // empty, since the position follows i and the next portrait does not move up.
            const auto person = m_people->constFind(normaliseName(names.at(i)));
            if (person == m_people->cend())
                continue;
            const QRect spot(portraits.left() + int(i) * 17, portraits.top(), 24, 24);
            painter->setPen(Qt::NoPen);
            painter->setBrush(m_theme->color(PaletteColor::appBackground));
            // A circle in the background colour, 2 pixels larger all round, separates a portrait
            // from the one it overlaps.
            painter->drawEllipse(spot.adjusted(-2, -2, 2, 2));
            const std::optional<QImage> face =
                m_pictures ? m_pictures->portrait(*person, m_music, QSizeF(spot.size()),
                                                  ScaledArtwork::pixelRatio(painter))
                           : std::nullopt;
            if (face) {
                drawRoundImage(painter, spot, *face, 12);
            } else {
                painter->setBrush(m_theme->color(PaletteColor::controlFill));
                painter->drawEllipse(spot);
            }
        }
    }
    painter->restore();
}

QSize BrowseTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // The gap belongs to the item: a tile 180 wide asks for 204 by 252.
    return QSize(m_tileWidth + kGap, m_tileWidth + kCaptionHeight + kGap);
}

bool BrowseTileDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index) {
    const BrowseRecord *record = recordAt(index);
    if (!record || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QRect tile(option.rect.topLeft(), QSize(m_tileWidth, m_tileWidth + kCaptionHeight));
    // Only the hovered row offers this tip, as only there can the badge be pressed.
    if (index.row() == m_hoveredRow && badgeRect(tile, m_tileWidth).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Play album"), view);
        return true;
    }
    if (portraitsRect(tile, *record).contains(event->pos())) {
        QToolTip::showText(
            event->globalPos(),
            plainToolTip(QStringLiteral("Via ") + viaNames(*record).join(QStringLiteral(", "))), view);
        return true;
    }
    // A title or name cut short is read whole from its tip.
    const Caption caption = captionOf(tile, *record, option.font);
    // Measures with the fonts and widths that paint elides to, so the tip appears for a line that
    // is really shortened.
    const bool cut =
        QFontMetrics(caption.titleFont).horizontalAdvance(record->title) > caption.titleRect.width() ||
        QFontMetrics(caption.secondFont).horizontalAdvance(caption.second) > caption.secondRect.width();
    if (cut && caption.titleRect.united(caption.secondRect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           plainToolTip(record->title + QLatin1Char('\n') + caption.second.trimmed()), view);
        return true;
    }
    // Nothing to tell at this spot: a tip left from another one is closed, and true marks the
    // event as handled.
    QToolTip::hideText();
    return true;
}

} // namespace lirn
