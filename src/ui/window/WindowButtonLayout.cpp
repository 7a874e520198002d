/*
 * Turns the desktop's button layout text into one ordered group of window buttons and the side it
 * stands on. fromSetting() splits the text at the colon, buttonsOf() reads each half, and the two
 * results are merged into the winning side.
 */
#include "ui/window/WindowButtonLayout.h"

#include <QStringList>

namespace lirn {

namespace {

QList<WindowButtonLayout::Button> buttonsOf(const QString &side) {
    QList<WindowButtonLayout::Button> buttons;
    for (const QString &raw : side.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        std::optional<WindowButtonLayout::Button> button;
        if (name == QLatin1String("minimize"))
            button = WindowButtonLayout::Button::minimize;
        else if (name == QLatin1String("maximize"))
            button = WindowButtonLayout::Button::maximize;
        else if (name == QLatin1String("close"))
            button = WindowButtonLayout::Button::close;
        // Names outside the three, such as "appmenu", are dropped, and a repeated name counts at
        // its first place.
        if (button && !buttons.contains(*button))
            buttons.append(*button);
    }
    return buttons;
}

} // namespace

WindowButtonLayout WindowButtonLayout::fromSetting(const std::optional<QString> &setting) {
    if (!setting)
        return {};
    const qsizetype colon = setting->indexOf(QLatin1Char(':'));
    // Without a colon the whole text is the left side.
    const QList<Button> left = buttonsOf(colon < 0 ? *setting : setting->left(colon));
    const QList<Button> right = colon < 0 ? QList<Button>() : buttonsOf(setting->mid(colon + 1));
    if (left.isEmpty() && right.isEmpty())
        return {};
    WindowButtonLayout layout;
    const bool closeLeft = left.contains(Button::close);
    const bool closeRight = right.contains(Button::close);
    // The close button decides, left winning if both sides name it; without one, left wins only
    // when right is empty.
    layout.leading = closeLeft || (!closeRight && !left.isEmpty() && right.isEmpty());
    // One group only: a button named on the other side joins it, so none is lost.
    layout.buttons = layout.leading ? left : right;
    for (const Button button : layout.leading ? right : left)
        if (!layout.buttons.contains(button)) {
            // The joining button goes to the far end from the window's edge:
            // "maximize:minimize,close" gives maximize, minimize, close on the right.
            if (layout.leading)
                layout.buttons.append(button);
            else
                layout.buttons.prepend(button);
        }
    return layout;
}

} // namespace lirn
