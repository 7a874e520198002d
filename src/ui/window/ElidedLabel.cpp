#include "ui/window/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace lirn {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Layout checks read it: a shortened text is meant, as long as the whole one does not fit.
    setProperty("elides", true);
}

void ElidedLabel::setFullText(const QString &text) {
    if (text == m_full && !QLabel::text().isEmpty())
        return;
    m_full = text;
    updateGeometry();
    elide();
}

void ElidedLabel::setMaximumLines(int lines) {
    lines = std::max(1, lines);
    if (lines == m_lines)
        return;
    m_lines = lines;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The text's width rounded up: eliding measures it unrounded, and a label given the rounded
    // width cut its last letters.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full)));
    return {text + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

QString ElidedLabel::shortened(int width) const {
    if (m_lines == 1)
        return fontMetrics().elidedText(m_full, Qt::ElideRight, width);
    // Lines broken as a wrapping label breaks them; the last one taken holds the rest, shortened.
    QTextLayout layout(m_full, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (int(lines.size()) == m_lines - 1) {
            lines.append(
                fontMetrics().elidedText(m_full.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(m_full.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(u'\n');
}

void ElidedLabel::elide() {
    const QString shown = shortened(contentsRect().width());
    const bool whole = shown == m_full || (m_lines > 1 && !shown.endsWith(QChar(0x2026)));
    if (shown != QLabel::text()) {
        const bool taller = shown.count(u'\n') != QLabel::text().count(u'\n');
        setText(shown);
        if (taller)
            updateGeometry();
    }
    setToolTip(whole ? QString() : m_full);
}

} // namespace lirn
