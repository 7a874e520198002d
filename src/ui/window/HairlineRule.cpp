/*
 * Draws a one-pixel divider by filling its rectangle with the palette's hairline colour, looked up
 * anew on each paint.
 */
#include "ui/window/HairlineRule.h"

#include "ui/window/Theme.h"

#include <QPainter>

namespace lirn {

HairlineRule::HairlineRule(const Theme *theme, QWidget *parent) : QWidget(parent), m_theme(theme) {
    setFixedHeight(1);
    // Clicks on the divider go to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

void HairlineRule::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), paletteColor(PaletteColor::hairline, m_theme && m_theme->isDark()));
}

} // namespace lirn
