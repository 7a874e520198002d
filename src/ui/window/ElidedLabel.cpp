/*
 * Keeps the whole text in m_full and hands QLabel only what fits. A new text, line limit, size,
 * font or style leads to elide(), which has shortened() choose between one elided line, wrapped
 * lines and a text whose reason is kept whole. Width is asked for from the whole text, not the
 * shown one, so a shortened label can grow back. Text must be set through setFullText, because one
 * given to setText directly is replaced at the next eliding.
 */
#include "ui/window/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace lirn {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // Line breaks are put into the text by shortened(), so QLabel must not wrap it again.
    setWordWrap(false);
    // Layout checks read it: a shortened text is meant, as long as the whole one does not fit.
    setProperty("elides", true);
}

void ElidedLabel::setFullText(const QString &text) {
    // An unchanged text is still elided again when nothing is shown, as may happen after a pass
    // without room.
    if (text == m_full && !QLabel::text().isEmpty())
        return;
    m_full = text;
    updateGeometry();
    elide();
}

void ElidedLabel::setMaximumLines(int lines) {
    // Zero or a negative count becomes one line, so the code below can rely on m_lines being at
    // least 1.
    lines = std::max(1, lines);
    if (lines == m_lines)
        return;
    m_lines = lines;
    updateGeometry();
    elide();
}

void ElidedLabel::setKeepsReason(bool keeps) {
    if (keeps == m_keepsReason)
        return;
    m_keepsReason = keeps;
    elide();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The text's width rounded up: eliding measures it unrounded, and a label given the rounded
    // width cut its last letters.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full)));
    // The width is that of the whole text, the height that of the text now shown, with its line
    // breaks.
    return {text + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

// Room for one letter and the ellipsis, so that a layout may squeeze the label far below its text.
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

QStringList ElidedLabel::wrapped(const QString &text, int width) const {
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it is set before the line's length is
        // read or the next line is created.
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QString ElidedLabel::shortenedBeforeReason(int width) const {
    // In "Could not save: disk: full" the last colon counts: "Could not save: disk" may be
    // shortened, ": full" stays. No colon, or one at the very start, leaves nothing to shorten.
    const qsizetype colon = m_full.lastIndexOf(QStringLiteral(": "));
    if (colon <= 0)
        return {};
    const QString what = m_full.left(colon);
    const QString why = m_full.mid(colon);
    const auto shownWith = [&](qsizetype kept) -> QString {
        return what.left(kept).trimmed() + QChar(0x2026) + why;
    };
    // The most of what failed that still leaves the reason whole within the lines; at least a
    // word's start of it, or the reason is no answer to anything.
    constexpr qsizetype fewest = 4;
    // A binary search over how many characters to keep. For 20 characters it tries 11 first, then
    // looks in 12 to 19 if that fits and in 4 to 10 if not. With 4 characters or fewer the range
    // is empty and the result is too.
    qsizetype low = fewest, high = what.size() - 1, best = -1;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        if (wrapped(shownWith(middle), width).size() <= m_lines) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best < 0 ? QString() : wrapped(shownWith(best), width).join(u'\n');
}

QString ElidedLabel::shortened(int width, bool *cut) const {
    *cut = false;
    if (m_lines == 1) {
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width);
        *cut = shown != m_full;
        return shown;
    }
    const QStringList all = wrapped(m_full, width);
    if (all.size() <= m_lines)
        return all.join(u'\n');
    *cut = true;
    // An empty result means the reason could not be kept whole, and the text is cut at its end as
    // usual.
    if (m_keepsReason) {
        if (const QString kept = shortenedBeforeReason(width); !kept.isEmpty())
            return kept;
    }
    // The last line taken holds the rest, shortened.
    QStringList lines = all.mid(0, m_lines - 1);
    // The wrapped lines were trimmed, so each is looked up in the whole text to find where the
    // rest begins. With two lines, "one two three four" wrapped after "two" gives start 7, and
    // "three four" is elided into the last line.
    qsizetype start = 0;
    for (const QString &line : std::as_const(lines))
        start = m_full.indexOf(line, start) + line.size();
    lines.append(fontMetrics().elidedText(m_full.mid(start).trimmed(), Qt::ElideRight, width));
    return lines.join(u'\n');
}

void ElidedLabel::elide() {
    bool cut = false;
    const QString shown = shortened(contentsRect().width(), &cut);
    if (shown != QLabel::text()) {
        // True for fewer lines as well as more: either changes the height that sizeHint reports.
        const bool taller = shown.count(u'\n') != QLabel::text().count(u'\n');
        setText(shown);
        if (taller)
            updateGeometry();
    }
    setToolTip(cut ? m_full : QString());
}

} // namespace lirn
