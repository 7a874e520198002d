#include "ui/window/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>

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

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, contentsRect().width());
    if (shown != QLabel::text())
        setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}

} // namespace lirn
