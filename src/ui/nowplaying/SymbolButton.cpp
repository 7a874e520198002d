/*
 * Paints a symbol with an optional count to its right as a clickable button. The setters for
 * symbol, colour and count do nothing when the value is unchanged and otherwise repaint. A new
 * count also changes the fixed size, because sizeHint() includes the width of the digits.
 */
#include "ui/nowplaying/SymbolButton.h"

#include "ui/window/KeyboardStop.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/TactilePress.h"
#include "ui/window/Theme.h"

#include <QPainter>

#include <cmath>

namespace lirn {

SymbolButton::SymbolButton(Theme *theme, const QString &symbolName, PaletteColor color, double glyphSize,
                           QSize frame, QWidget *parent)
    : QAbstractButton(parent), m_theme(theme), m_symbol(symbolName), m_color(color), m_glyphSize(glyphSize),
      m_frame(frame), m_press(new TactilePress(this, theme)), m_keyboard(new KeyboardStop(this, theme)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SymbolButton::setSymbolName(const QString &name) {
    if (m_symbol == name)
        return;
    m_symbol = name;
    update();
}

void SymbolButton::setSymbolColor(PaletteColor color) {
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void SymbolButton::setCount(int count) {
    if (m_count == count)
        return;
    m_count = count;
    // The size is fixed, so it must be set again when the digits get wider or narrower. A count of
    // 0 or less returns to the bare frame.
    setFixedSize(sizeHint());
    update();
}

void SymbolButton::setTakesKeyboard(bool takes) {
    m_keyboard->setTakesKeyboard(takes);
}

QSize SymbolButton::sizeHint() const {
    if (m_count <= 0)
        return m_frame;
    // The count follows the symbol: 4 apart, 11-point monospaced digits, inset 7 on the right.
    QFont font;
    font.setPixelSize(11);
    const int digits = QFontMetrics(font).horizontalAdvance(QString::number(m_count));
    return {m_frame.width() + 4 + digits, m_frame.height()};
}

void SymbolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Comes first, so that its effect on the painter covers symbol, count and ring.
    m_press->apply(painter);
    const QColor ink = paletteColor(m_color, m_theme && m_theme->isDark());
    const double g = m_glyphSize;
    // With a count the symbol is centred in the frame, not in the widened button, so it stays in
    // place when a count appears: a 16-wide symbol in a 28-wide frame starts at 6 either way.
    const double glyphLeft = m_count > 0 ? (m_frame.width() - g) / 2 : (width() - g) / 2;
    SymbolImages::paint(painter, QRectF(glyphLeft, (height() - g) / 2, g, g), m_symbol, ink);
    if (m_count > 0) {
        QFont font;
        font.setPixelSize(11);
        font.setStyleHint(QFont::Monospace);
        painter.setFont(font);
        painter.setPen(ink);
        // The text starts 3 before the frame's right edge. With a 28-wide frame and digits 14
        // wide, it runs from 25 to 39 in a 46-wide button, leaving 7 on the right.
        painter.drawText(QRect(m_frame.width() + 4 - 7, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_count));
    }
    // Drawn last, over the contents, and 1 pixel inside the widget's edges.
    m_keyboard->paintRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
}

} // namespace lirn
