/*
 * Paints a small symbol button whose look is worked out afresh on every paint from the selected
 * and hover flags, the theme and three helpers for background, press and keyboard. Setters and
 * hover events store state, pass it to the background helper where it matters, and ask for a
 * repaint. Nothing is drawn outside the paint handler.
 */
#include "ui/window/ChromeButton.h"

#include "ui/window/KeyboardStop.h"
#include "ui/window/SymbolImages.h"
#include "ui/window/TabBackground.h"
#include "ui/window/TactilePress.h"
#include "ui/window/Theme.h"

#include <QPainter>

namespace lirn {

ChromeButton::ChromeButton(Theme *theme, const QString &hoverName, const QString &symbolName, QWidget *parent)
    : QAbstractButton(parent), m_theme(theme), m_symbolName(symbolName),
      m_background(new TabBackgroundState(this, theme)), m_press(new TactilePress(this, theme)),
      m_keyboard(new KeyboardStop(this, theme)) {
    setObjectName(hoverName);
    // Clicking doesn't move the keyboard focus here; becoming a Tab stop is left to the keyboard
    // helper.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // Colours are read while painting, so a repaint is enough to follow a theme change. The
    // overload is named because QWidget::update has several.
    connect(theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ChromeButton::setSymbolName(const QString &symbolName) {
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    update();
}

void ChromeButton::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_background->setActive(selected);
    update();
}

void ChromeButton::setDrawsBackground(bool draws) {
    m_drawsBackground = draws;
    update();
}

void ChromeButton::setSymbolSize(int pixels) {
    m_symbolSize = pixels;
    update();
}

void ChromeButton::setTakesKeyboard(bool takes) {
    m_keyboard->setTakesKeyboard(takes);
}

// The hint is fixed: a larger symbol size doesn't make the button ask for more room.
QSize ChromeButton::sizeHint() const {
    return {30, 28};
}

void ChromeButton::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    m_background->setHovered(true);
    update();
    QAbstractButton::enterEvent(event);
}

void ChromeButton::leaveEvent(QEvent *event) {
    m_hovered = false;
    m_background->setHovered(false);
    update();
    QAbstractButton::leaveEvent(event);
}

void ChromeButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter state affects only what is drawn later, so the press look goes on before the
    // background and symbol.
    m_press->apply(painter);
    const QPointF centre = QRectF(rect()).center();
    if (m_drawsBackground)
        paintTabBackground(painter, QRectF(rect()), *m_theme, m_background->activeAmount(),
                           m_background->hoverAmount());
    // Selection wins over hover, so a selected button keeps the accent colour under the pointer.
    const PaletteColor ink = m_selected  ? PaletteColor::accent
                             : m_hovered ? PaletteColor::textPrimary
                                         : PaletteColor::textSecondary;
    // A square centred in the button: at 30 by 28 with a 14 pixel symbol, it starts at (8, 7).
    const QRectF symbol(centre.x() - m_symbolSize / 2.0, centre.y() - m_symbolSize / 2.0, m_symbolSize,
                        m_symbolSize);
    SymbolImages::paint(painter, symbol, m_symbolName, m_theme->color(ink));
    // Drawn last so the ring lies over the rest, and inset by one pixel to stay inside the
    // widget's edge.
    m_keyboard->paintRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
}

} // namespace lirn
