/*
 * Lays a palette's rows out into rectangles once, then paints and hit-tests from those rectangles.
 * refresh() copies the rows from the model and files cards and items under their sections; the
 * number stored with a rectangle is the row's index in that copy, and rowClicked() and rowRect()
 * use the same number. Painting takes the rows from the copy but asks the model for the selected
 * index and the on-board mark, so a moved selection needs only a repaint, while changed rows need
 * refresh(). Images arrive by link through setArtwork() and outlive a new layout.
 */
#include "ui/window/PaletteRowsView.h"

#include "ui/window/SymbolImages.h"
#include "ui/window/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirn {

namespace {

constexpr int padding = 10;
constexpr int sectionSpacing = 10;
constexpr int rowHeight = 44; // 32-point artwork and 6 points above and below
constexpr int rowSpacing = 1;
constexpr int headerHeight = 14;

QFont sized(QFont font, double pixels, QFont::Weight weight) {
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

} // namespace

PaletteRowsView::PaletteRowsView(Theme *theme, const CommandPaletteModel *model, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_model(model) {
    setObjectName(QStringLiteral("paletteRows"));
    // The rectangles do not depend on the theme, so a change of it needs a repaint but no new
    // layout.
    connect(theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void PaletteRowsView::refresh(bool showLibrarySection) {
    // The numbers in m_placed are indexes into this copy, so the rows and their rectangles have to
    // be replaced together.
    m_rows = m_model->rows();
    m_placed.clear();
    m_headers.clear();
    // A widget narrower than 100 is laid out as if it were 100 wide, which leaves rows of at least
    // 80.
    const int width = qMax(this->width(), 100) - 2 * padding;
    int y = padding;
    // Places the rows of one kind under one header, in the model's order, and moves y down past
    // them. The header comes with the first match, so a section without rows leaves neither a
    // header nor a gap.
    auto section = [&](const QString &header, CommandPaletteModel::Row::Kind kind) {
        bool any = false;
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).kind != kind)
                continue;
            if (!any) {
                m_headers.append({header, QRect(padding, y, width, headerHeight)});
                y += headerHeight + sectionSpacing;
                any = true;
            }
            m_placed.append({i, QRect(padding, y, width, rowHeight)});
            y += rowHeight + rowSpacing;
        }
        // The last row has already added its 1-point spacing, so 9 more make the gap to the next
        // section exactly 10.
        if (any)
            y += sectionSpacing - rowSpacing;
    };
    section(tr("ON BOARD"), CommandPaletteModel::Row::Kind::card);
    if (showLibrarySection)
        section(tr("LIBRARY & APPLE MUSIC"), CommandPaletteModel::Row::Kind::item);
    // The gap after the last section gives way to the bottom padding. With two cards and no items
    // the rows start at 34 and 79, the last one ends at 123, y stands at 133, and the height is
    // 133 - 10 + 10 = 133.
    m_height = m_placed.isEmpty() ? 0 : y - sectionSpacing + padding;
    setFixedHeight(m_height);
    updateGeometry();
    update();
}

// The height is the one the last refresh() worked out, and 0 before the first.
QSize PaletteRowsView::sizeHint() const {
    return {520, m_height};
}

// Goes through the placed rows from top to bottom, so the links of a library section that
// refresh() left out are not listed.
QStringList PaletteRowsView::artworkLinks() const {
    QStringList links;
    for (const Placed &placed : m_placed) {
        const CommandPaletteModel::Row &row = m_rows.at(placed.number);
        const std::optional<QString> link = row.kind == CommandPaletteModel::Row::Kind::card
                                                ? row.card.artworkURL
                                                : row.item.artworkURLString;
        if (link && !link->isEmpty() && !links.contains(*link))
            links.append(*link);
    }
    return links;
}

// Images are kept by link and not by row number, so one image serves several rows and still fits
// after the rows change.
void PaletteRowsView::setArtwork(const QString &link, const QImage &image) {
    m_artwork.insert(link, image);
    update();
}

// Searches the placed rows, since a row of a section left out is in m_rows but has no rectangle.
QRect PaletteRowsView::rowRect(int number) const {
    for (const Placed &placed : m_placed)
        if (placed.number == number)
            return placed.rect;
    return {};
}

void PaletteRowsView::mouseReleaseEvent(QMouseEvent *event) {
    for (const Placed &placed : std::as_const(m_placed))
        if (placed.rect.contains(event->position().toPoint())) {
            // The loop ends with the signal: a slot may call refresh(), which rebuilds the list
            // being walked here.
            emit rowClicked(placed.number);
            return;
        }
}

void PaletteRowsView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont base = font();
    for (const Header &header : std::as_const(m_headers)) {
        QFont font = sized(base, 11, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        painter.setFont(font);
        painter.setPen(m_theme->color(PaletteColor::textTertiary));
        painter.drawText(header.rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, header.text);
    }
    for (const Placed &placed : std::as_const(m_placed)) {
        const CommandPaletteModel::Row &row = m_rows.at(placed.number);
        const QRect r = placed.rect;
        if (placed.number == m_model->index()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_theme->color(PaletteColor::accentWash));
            painter.drawRoundedRect(QRectF(r), 6, 6);
        }
        // The artwork, filling its frame; while it loads, when it fails and when there is
        // none, the note symbol stands in its place.
        const QRectF art(r.left() + 10, r.top() + 6, 32, 32);
        QPainterPath clip;
        clip.addRoundedRect(art, 5, 5);
        const std::optional<QString> link = row.kind == CommandPaletteModel::Row::Kind::card
                                                ? row.card.artworkURL
                                                : row.item.artworkURLString;
        const QImage image = link ? m_artwork.value(*link) : QImage();
        if (!image.isNull()) {
            // The clip must end with this row, or it would cut off the texts and the rows painted
            // after it.
            painter.save();
            painter.setClipPath(clip);
            // Scaled to cover the frame and centred, the overhang clipped: a 300 by 200 image
            // becomes 48 by 32 and loses 8 on the left and on the right.
            const QSizeF filled = QSizeF(image.size()).scaled(art.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(art.center() - QPointF(filled.width() / 2, filled.height() / 2), filled),
                              image);
            painter.restore();
        } else {
            painter.fillPath(clip, m_theme->color(PaletteColor::controlFill));
            SymbolImages::paint(painter, art.adjusted(9, 9, -9, -9), QStringLiteral("music.note"),
                                m_theme->color(PaletteColor::textTertiary));
        }
        // The row is filled from both ends: x moves right past what is drawn, right moves left
        // past the trailing marks, and the text gets what lies between.
        int x = int(art.right()) + 8;
        int right = r.right() - 10;
        if (row.kind == CommandPaletteModel::Row::Kind::card) {
            painter.setFont(sized(base, 10.5, QFont::Normal));
            painter.setPen(m_theme->color(PaletteColor::textTertiary));
            const QString focus = tr("Focus");
            const int focusWidth = painter.fontMetrics().horizontalAdvance(focus);
            painter.drawText(QRect(right - focusWidth, r.top(), focusWidth, r.height()), Qt::AlignVCenter,
                             focus);
            right -= focusWidth + 8;
            painter.setFont(sized(base, 13, QFont::Medium));
            painter.setPen(m_theme->color(PaletteColor::textPrimary));
            // The title may take two thirds of the room so that a long one leaves space for the
            // subtitle: with x at 60 and right at 461 it is cut at 267.
            const QString title =
                painter.fontMetrics().elidedText(row.card.title, Qt::ElideRight, (right - x) * 2 / 3);
            painter.drawText(QRect(x, r.top(), right - x, r.height()), Qt::AlignVCenter, title);
            // Measured while the title's font is still set; a short title lets the subtitle start
            // further left.
            x += painter.fontMetrics().horizontalAdvance(title) + 8;
            painter.setFont(sized(base, 12, QFont::Normal));
            painter.setPen(m_theme->color(PaletteColor::textSecondary));
            painter.drawText(
                QRect(x, r.top(), qMax(right - x, 0), r.height()), Qt::AlignVCenter,
                painter.fontMetrics().elidedText(row.card.subtitle, Qt::ElideRight, qMax(right - x, 0)));
            continue;
        }
        const MusicItemSummary &item = row.item;
        // Trailing: plus, then the badge, then "On board".
        SymbolImages::paint(painter, QRectF(right - 11, r.center().y() - 5.5, 11, 11), QStringLiteral("plus"),
                            m_theme->color(PaletteColor::accent));
        right -= 11 + 8;
        // The star wins over the badge: a favourite that is also a library item shows only the
        // star.
        if (item.isFavorite) {
            SymbolImages::paint(painter, QRectF(right - 10, r.center().y() - 5, 10, 10),
                                QStringLiteral("star.fill"), QColor::fromRgbF(0.96f, 0.72f, 0.26f));
            right -= 10 + 8;
        } else if (item.isLibraryItem) {
            const QFont badgeFont = sized(base, 9.5, QFont::DemiBold);
            painter.setFont(badgeFont);
            const QString text = tr("Library");
            const int w = painter.fontMetrics().horizontalAdvance(text) + 10;
            const QRectF capsule(right - w, r.center().y() - 7, w, 14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_theme->color(PaletteColor::accentWash));
            painter.drawRoundedRect(capsule, 7, 7);
            painter.setPen(m_theme->color(PaletteColor::accentInk));
            painter.drawText(capsule, Qt::AlignCenter, text);
            right -= w + 8;
        }
        if (m_model->isOnBoard(item)) {
            painter.setFont(sized(base, 11, QFont::Normal));
            painter.setPen(m_theme->color(PaletteColor::textPrimary));
            const QString text = tr("On board");
            const int w = painter.fontMetrics().horizontalAdvance(text);
            painter.drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter, text);
            right -= w + 8;
        }
        // The trailing marks can use up a narrow row, and the width then stops at 0 instead of
        // turning negative.
        const int textWidth = qMax(right - x, 0);
        painter.setFont(sized(base, 13, QFont::Medium));
        painter.setPen(m_theme->color(PaletteColor::textPrimary));
        painter.drawText(QRect(x, r.top() + 6, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(item.title, Qt::ElideRight, textWidth));
        painter.setFont(sized(base, 12, QFont::Normal));
        painter.setPen(m_theme->color(PaletteColor::textSecondary));
        // 6 above, 17 for the title, 3 between and 15 for this line take 41 of the row's 44
        // points.
        painter.drawText(QRect(x, r.top() + 6 + 17 + 3, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(CommandPaletteModel::detailLine(item),
                                                          Qt::ElideRight, textWidth));
    }
}

} // namespace lirn
