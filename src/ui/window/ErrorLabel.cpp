/*
 * Shows an error text in a red chosen from the lightness of the window colour behind it, and
 * chooses again when the palette changes.
 */
#include "ui/window/ErrorLabel.h"

#include <QEvent>

namespace lirn {

ErrorLabel::ErrorLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    followSurface();
}

QColor ErrorLabel::inkOn(const QColor &surface) {
    // Each stands well above 4.5:1 on the app's own light and dark surfaces.
    return surface.lightnessF() < 0.5 ? QColor(0xff, 0x8a, 0x80) : QColor(0xb3, 0x26, 0x1e);
}

void ErrorLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followSurface();
}

void ErrorLabel::followSurface() {
    const QColor ink = inkOn(palette().color(QPalette::Window));
    // Setting the palette raises another PaletteChange, which leads back here; this return ends
    // the round.
    if (palette().color(QPalette::WindowText) == ink)
        return;
    QPalette colours = palette();
    // Each group is set, so the red also holds in inactive windows and disabled labels.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::WindowText, ink);
    setPalette(colours);
}

} // namespace lirn
