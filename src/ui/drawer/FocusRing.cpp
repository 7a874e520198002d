/*
 * Replaces the button's whole style sheet; both borders are 2 pixels wide and only the colour
 * changes on focus, with alpha kept in the colour names.
 */
#include "ui/drawer/FocusRing.h"

#include <QColor>
#include <QPushButton>

namespace lirn {

void ringOnKeyboardFocus(QPushButton *button, const QColor &accent, const QColor &text) {
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %2; background: transparent; border: 2px solid transparent;"
                       " border-radius: 6px; padding: 1px 4px; outline: none; }"
                       "QPushButton:focus { border-color: %1; }")
            .arg(accent.name(QColor::HexArgb), text.name(QColor::HexArgb)));
}

} // namespace lirn
