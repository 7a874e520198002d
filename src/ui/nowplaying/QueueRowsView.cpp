/*
 * Paints all queue entries in one widget instead of giving each row its own. setItems() fixes the
 * height at row count times rowHeight(), and paintEvent() divides by the same height to find the
 * rows to draw, so the two must agree. m_marksCurrent selects between two layouts, which differ in
 * row height, insets, title weight and the column for the dot.
 */
#include "ui/nowplaying/QueueRowsView.h"

#include "ui/window/Theme.h"

#include <QPaintEvent>
#include <QPainter>

namespace lirn {

QueueRowsView::QueueRowsView(Theme *theme, bool marksCurrent, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_marksCurrent(marksCurrent) {
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

int QueueRowsView::rowHeight() const {
    // Popover rows: 7 + 13-point title + 1 + 12-point subtitle + 7; up-next rows: 8 + … + 8, 2 apart.
    return m_marksCurrent ? 46 : 54;
}

void QueueRowsView::setItems(const QList<QueueDisplayItem> &items) {
    // An equal list costs no resize or repaint, which helps callers that set the whole queue on
    // each signal.
    if (m_items == items)
        return;
    m_items = items;
    setFixedHeight(int(m_items.size()) * rowHeight());
    update();
}

void QueueRowsView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_theme && m_theme->isDark();
    const int h = rowHeight();
    // Only the rows in view are drawn, so a long queue costs its visible rows.
    const int first = std::max(0, event->rect().top() / h);
    // With 46-high rows, an exposed area from 100 to 299 covers rows 2 to 6. An empty list makes
    // last -1, so the loop does not run.
    const int last = std::min(int(m_items.size()) - 1, event->rect().bottom() / h);
    QFont title;
    title.setPixelSize(13);
    QFont subtitle;
    subtitle.setPixelSize(12);
    const int inset = m_marksCurrent ? 12 : 10;
    for (int i = first; i <= last; ++i) {
        const QueueDisplayItem &item = m_items.at(i);
        const int top = i * h;
        int left = inset;
        const bool current = m_marksCurrent && item.isCurrent;
        if (m_marksCurrent) {
            if (current) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(paletteColor(PaletteColor::accent, dark));
                painter.drawEllipse(QRectF(left, top + h / 2.0 - 3, 6, 6));
            }
            // Space for the dot is kept in rows without one too, so the titles line up at 12 + 14
            // = 26.
            left += 6 + 8;
        }
        QFont titleFont = title;
        titleFont.setWeight(current ? QFont::DemiBold : (m_marksCurrent ? QFont::Normal : QFont::Medium));
        painter.setFont(titleFont);
        painter.setPen(paletteColor(current ? PaletteColor::accentInk : PaletteColor::textPrimary, dark));
        const int textWidth = width() - left - inset;
        const int pad = m_marksCurrent ? 7 : 8;
        // With a pad of 7 the title box spans 7 to 25 and the subtitle box 26 to 42 of the row's
        // 46. Eliding measures with the painter's current font, so each setFont() must come before
        // its text.
        painter.drawText(QRect(left, top + pad, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(item.title, Qt::ElideRight, textWidth));
        painter.setFont(subtitle);
        painter.setPen(paletteColor(PaletteColor::textSecondary, dark));
        painter.drawText(QRect(left, top + pad + 19, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(item.subtitle, Qt::ElideRight, textWidth));
    }
}

} // namespace lirn
