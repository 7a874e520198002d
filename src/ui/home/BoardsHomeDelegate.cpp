/*
 * Paints the tiles of the boards page: a square as wide as the item, with the caption below it, or
 * the "New Board" tile. Painting is split between cheap copies and costly drawing that is kept:
 * collage composes a board's covers into one pixmap, and decoration does the same for shadows and
 * borders. Covers come from the scaled picture store, whose arrivals are passed on as
 * pictureArrived; until they are all in or have failed, the collage is composed again on each
 * paint. The geometry functions share their constants with the painting code, so layout and
 * drawing have to change together.
 */
#include "ui/home/BoardsHomeDelegate.h"

#include "ui/home/BoardCollage.h"
#include "ui/home/BoardsHomeModel.h"
#include "ui/home/ScaledArtwork.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/TactileChromeButtonStyle.h"
#include "ui/window/Theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace lirn {

namespace {

constexpr double kCorner = 4;
constexpr double kCaptionTop = 10;
constexpr double kCaptionSpacing = 3;
// Pictures scaled to their cells, in kB.
constexpr int kScaledCostLimit = 32 * 1024;
// Composed collages and shadows, in kB.
constexpr int kCollageCostLimit = 48 * 1024;
// The widest shadow spreads 6 / 2 = 3 and lies 2 lower, so it reaches 5 below the square and fits.
// A larger blur or offset must stay within this margin, or the pixmap's edge cuts it off.
constexpr double kShadowMargin = 8;
// The keyboard focus ring: 2 wide like the other controls' rings, 3 clear of the square so that
// it stays apart from the hover border inside the square's edge.
constexpr double kFocusRingWidth = 2;
constexpr double kFocusRingGap = 3;

QFont sized(double pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(int(std::lround(pixels)));
    font.setWeight(weight);
    return font;
}

/// A border drawn inside the rectangle's edge.
void strokeInside(QPainter &painter, const QRectF &rect, double width, const QColor &color) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    // A pen straddles its path, so the path moves in by half the width: a border 2 wide runs 1
    // inside the edge and covers 0 to 2. The radius shrinks by the same amount, which keeps the
    // outer corner at kCorner.
    const double inset = width / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kCorner - inset, kCorner - inset);
    painter.restore();
}

/// A soft shadow under the rectangle, 2 down: layers that fade out over the blur radius.
void drawShadow(QPainter &painter, const QRectF &rect, double blur, double opacity) {
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = rect.translated(0, 2);
    // One layer per unit of blur, the largest first; at least one, so that the division by steps
    // holds for a blur of 0.
    const int steps = std::max(1, int(std::ceil(blur)));
    for (int i = steps; i >= 1; --i) {
        const double spread = blur * i / steps;
        QColor color(0, 0, 0);
        // All layers have the same faint alpha, and the fade comes from their overlap: only the
        // largest reaches the outer rim, while all of them lie near the square. With blur 6 and
        // opacity 0.16 each has 0.16 * 2 / 7, about 0.046.
        color.setAlphaF(std::clamp(opacity * 2.0 / (steps + 1), 0.0, 1.0));
        painter.setBrush(color);
        painter.drawRoundedRect(base.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                kCorner + spread / 2, kCorner + spread / 2);
    }
    painter.restore();
}

} // namespace

// The picture store is a child of the delegate and goes with it. Its arrived signal is forwarded
// as it is, so that whoever shows the tiles can paint them again.
BoardsHomeDelegate::BoardsHomeDelegate(Theme *theme, BrowseArtwork *artwork, QObject *parent)
    : QAbstractItemDelegate(parent), m_theme(theme),
      m_pictures(new ScaledArtwork(artwork, kScaledCostLimit, this)) {
    m_collages.setMaxCost(kCollageCostLimit);
    connect(m_pictures, &ScaledArtwork::arrived, this, &BoardsHomeDelegate::pictureArrived);
}

BoardsHomeDelegate::~BoardsHomeDelegate() = default;

// Both steps are needed: a collage with a failed cover counts as complete, so if it stayed cached
// the store would not be asked for that cover again.
void BoardsHomeDelegate::forgetFailedPictures() {
    m_pictures->forgetFailed();
    m_collages.clear();
}

QFont BoardsHomeDelegate::nameFont() {
    return sized(14, QFont::DemiBold);
}

QFont BoardsHomeDelegate::countFont() {
    return sized(12, QFont::Normal);
}

QFont BoardsHomeDelegate::renameFont() {
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

// The name line is as tall as the rename field, its font's height plus 4, so the caption does not
// move when an editor opens. This sum must match nameLineRect and the count line in paintBoard:
// with fonts 17 and 15 high it is 10 + 21 + 3 + 15 = 49.
double BoardsHomeDelegate::captionHeight() {
    const double field = QFontMetricsF(renameFont()).height() + 4;
    const double name = std::max(QFontMetricsF(nameFont()).height(), field);
    return kCaptionTop + name + kCaptionSpacing + QFontMetricsF(countFont()).height();
}

QRectF BoardsHomeDelegate::nameLineRect(const QRectF &square) {
    const double field = QFontMetricsF(renameFont()).height() + 4;
    const double name = std::max(QFontMetricsF(nameFont()).height(), field);
    return {square.left(), square.bottom() + kCaptionTop, square.width(), name};
}

// How far painting reaches beyond the square: the shadow's 8 outweighs the ring's 3 + 2 = 5.
double BoardsHomeDelegate::overhang() {
    return std::max(kShadowMargin, kFocusRingGap + kFocusRingWidth);
}

bool BoardsHomeDelegate::dark() const {
    return m_theme && m_theme->isDark();
}

// The tile's size is decided by whoever fills in the option; the delegate only hands it back.
QSize BoardsHomeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return option.rect.size();
}

void BoardsHomeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(option.rect.topLeft(), QSizeF(option.rect.width(), option.rect.width()));
    if (index.data(BoardsHomeModel::isNewBoardRole).toBool())
        paintNewBoard(*painter, square, option.state.testFlag(QStyle::State_MouseOver));
    else
        paintBoard(*painter, option, index);
    // The tile painters change opacity, transform and render hints without undoing them. Restoring
    // here, before the ring, keeps it at full strength and in place while the new-board tile is
    // pressed.
    painter->restore();
    if (option.state.testFlag(QStyle::State_HasFocus))
        paintFocusRing(*painter, square);
}

void BoardsHomeDelegate::paintFocusRing(QPainter &painter, const QRectF &square) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(paletteColor(PaletteColor::accent, dark()), kFocusRingWidth));
    // The pen's middle line, so that the ring covers whole pixels round a square on whole pixels.
    const double middle = kFocusRingGap + kFocusRingWidth / 2;
    // The middle line lies 3 + 1 = 4 outside the square, so the ring covers 3 to 5, and its radius
    // of 4 + 4 = 8 keeps it parallel to the square's corner.
    painter.drawRoundedRect(square.adjusted(-middle, -middle, middle, middle), kCorner + middle,
                            kCorner + middle);
    painter.restore();
}

void BoardsHomeDelegate::paintNewBoard(QPainter &painter, const QRectF &square, bool hovered) const {
    const TactileChromeButtonStyle style{m_theme && m_theme->reduceMotion()};
    painter.setOpacity(style.opacityAt(m_pressAmount));
    // Moving the origin to the centre and back makes the press scale the tile about its middle
    // instead of the painter's origin.
    const QPointF centre = square.center();
    painter.translate(centre);
    painter.scale(style.scaleAt(m_pressAmount), style.scaleAt(m_pressAmount));
    painter.translate(-centre);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Asked for at the unscaled size, so a press animation reuses one cached border instead of
    // adding one for each step.
    painter.drawPixmap(square.topLeft(),
                       decoration(hovered ? Decoration::hoveredNewBoardBorder : Decoration::newBoardBorder,
                                  square.size(), ratio));

    QColor ink = paletteColor(PaletteColor::textPrimary, dark());
    ink.setAlphaF(hovered ? 0.95 : 0.65);
    const QFont label = sized(13, QFont::Medium);
    const double labelHeight = QFontMetricsF(label).height();
    const double glyph = 22;
    // Glyph, gap and label are centred as one block: with a label 16 high the stack is 48, so it
    // starts 24 above the centre.
    const double stack = glyph + 10 + labelHeight;
    const double top = centre.y() - stack / 2;
    SymbolImages::paint(painter, QRectF(centre.x() - glyph / 2, top, glyph, glyph), QStringLiteral("plus"),
                        ink);
    painter.setFont(label);
    painter.setPen(ink);
    painter.drawText(QRectF(square.left(), top + glyph + 10, square.width(), labelHeight), Qt::AlignCenter,
                     QStringLiteral("New Board"));
}

void BoardsHomeDelegate::paintBoard(QPainter &painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const {
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool renaming = option.state.testFlag(QStyle::State_Editing);
    const QRectF square(option.rect.topLeft(), QSizeF(option.rect.width(), option.rect.width()));

    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The shadow, collage and border are made at the tile's size and pixel ratio, so they are
    // copied pixel for pixel: smoothing changes nothing there, yet it keeps the raster engine
    // off its plain blend and makes it hand every picture to worker threads, which costs a
    // scroll more than the copy itself.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Shadow first, then collage, then border, each over the one before. The shadow's pixmap is
    // larger than the square by the margin on every side, hence the shift up and left.
    painter.drawPixmap(
        square.topLeft() - QPointF(kShadowMargin, kShadowMargin),
        decoration(hovered ? Decoration::hoveredShadow : Decoration::shadow, square.size(), ratio));
    painter.drawPixmap(square.topLeft(), collage(index.data(BoardsHomeModel::artURLsRole).toStringList(),
                                                 square.size(), ratio));
    painter.drawPixmap(square.topLeft(), decoration(hovered ? Decoration::hoveredBorder : Decoration::border,
                                                    square.size(), ratio));

    const QRectF nameLine = nameLineRect(square);
    // While the name is being edited its line is left blank for the editor; the count below is
    // still drawn.
    if (!renaming) {
        painter.setFont(nameFont());
        painter.setPen(paletteColor(hovered ? PaletteColor::accentInk : PaletteColor::textPrimary, dark()));
        const QString name =
            QFontMetricsF(nameFont())
                .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameLine.width());
        painter.drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }
    const QRectF countLine(square.left(), nameLine.bottom() + kCaptionSpacing, square.width(),
                           QFontMetricsF(countFont()).height());
    painter.setFont(countFont());
    painter.setPen(paletteColor(PaletteColor::textTertiary, dark()));
    painter.drawText(countLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(countFont())
                         .elidedText(index.data(BoardsHomeModel::cardCountTextRole).toString(),
                                     Qt::ElideRight, countLine.width()));
}

// Counts 4 bytes a pixel, rounded up to whole kB: 200 by 200 pixels is 160000 bytes, so 157. The
// product is taken in 64 bits so that large sizes do not overflow, and even an empty pixmap costs
// 1.
int BoardsHomeDelegate::costOf(const QPixmap &pixmap) {
    return std::max(1, int((qint64(pixmap.width()) * pixmap.height() * 4 + 1023) / 1024));
}

QPixmap BoardsHomeDelegate::collage(const QStringList &urls, const QSizeF &size, qreal pixelRatio) const {
    // Everything that changes the result has to be in the key. Height is left out because the size
    // passed in is a square; a caller with another shape would be given the wrong pixmap.
    const QString key = QString::number(int(dark())) + QLatin1Char('|') + QString::number(size.width()) +
                        QLatin1Char('|') + QString::number(pixelRatio) + QLatin1Char('|') +
                        urls.join(QLatin1Char('\n'));
    if (const Collage *cached = m_collages.object(key); cached && cached->complete)
        return cached->pixmap;
    // Composed once into a picture of its own with the corners cut, so that a scroll only
    // copies it; recomposed while some of its pictures are still on their way.
    QPixmap pixmap((size * pixelRatio).toSize());
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    bool complete = true;
    {
        // The painter lives in its own block so that it has finished before the pixmap is copied
        // into the cache.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF square(QPointF(0, 0), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paletteColor(PaletteColor::controlFill, dark()));
        painter.drawRoundedRect(square, kCorner, kCorner);
        // From here on colour lands only where the rounded base is already opaque, which cuts the
        // covers to its corners with smooth edges.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        BoardCollage::paint(
            painter, square, urls,
            [this, pixelRatio, &complete](const QString &url, const QSizeF &cell) {
                // Only a cover that is missing and has not failed leaves the collage incomplete; a
                // failed one would otherwise force a new composition on every paint. The flag may
                // be captured by reference because the lookup is used only during this call.
                std::optional<QImage> image = m_pictures->cover(url, cell, pixelRatio);
                if (!image && !m_pictures->coverFailed(url))
                    complete = false;
                return image;
            },
            dark());
    }
    // Replaces an incomplete collage under the same key. The cache owns the new entry and may
    // delete it at once if it exceeds the whole limit, so the local pixmap is returned, not the
    // cached one.
    m_collages.insert(key, new Collage{pixmap, complete}, costOf(pixmap));
    return pixmap;
}

// The reference points into m_decorations and holds only until a later call inserts or clears, so
// draw it at once, as the callers here do.
const QPixmap &BoardsHomeDelegate::decoration(Decoration kind, const QSizeF &size, qreal pixelRatio) const {
    const QString key = QString::number(int(kind)) + QLatin1Char('|') + QString::number(int(dark())) +
                        QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('|') +
                        QString::number(pixelRatio);
    auto found = m_decorations.find(key);
    if (found != m_decorations.end())
        return *found;
    // Limited by number, not by cost: the entry after the 33rd empties the whole store first, and
    // what is still in use is drawn again when next asked for.
    if (m_decorations.size() > 32)
        m_decorations.clear();
    // Shadows and rounded borders are costly to stroke: each is drawn once per size and kept.
    const bool shadow = kind == Decoration::shadow || kind == Decoration::hoveredShadow;
    const double margin = shadow ? kShadowMargin : 0;
    // Only shadows need room outside the square; borders are drawn inside its edge, so their
    // pixmap has exactly its size.
    const QSizeF whole = size + QSizeF(2 * margin, 2 * margin);
    QPixmap pixmap((whole * pixelRatio).toSize());
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(QPointF(margin, margin), size);
        switch (kind) {
        case Decoration::shadow:
            drawShadow(painter, square, 2, 0.09);
            break;
        case Decoration::hoveredShadow:
            drawShadow(painter, square, 6, 0.16);
            break;
        case Decoration::border:
            strokeInside(painter, square, 1, paletteColor(PaletteColor::hairline, dark()));
            break;
        case Decoration::hoveredBorder:
            strokeInside(painter, square, 2, paletteColor(PaletteColor::accent, dark()));
            break;
        case Decoration::newBoardBorder:
            strokeInside(painter, square, 1, paletteColor(PaletteColor::hairline, dark()));
            break;
        case Decoration::hoveredNewBoardBorder:
            strokeInside(painter, square, 1, paletteColor(PaletteColor::hairlineStrong, dark()));
            break;
        }
    }
    return *m_decorations.insert(key, pixmap);
}

} // namespace lirn
