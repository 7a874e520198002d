#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The window's own close, minimise and maximise buttons, in the order and on the side the
/// desktop places them ("org.gnome.desktop.wm.preferences" "button-layout", for example
/// "appmenu:minimize,maximize,close": names before the colon go left, after it right).
struct WindowButtonLayout {
    enum class Button { minimize, maximize, close };

    /// The side holding the close button (or, without one, the first button named).
    bool leading = false;
    QList<Button> buttons{Button::minimize, Button::maximize, Button::close};

    /// The layout of a desktop setting; the default (all three on the right) when there is no
    /// setting or it names none of the three.
    static WindowButtonLayout fromSetting(const std::optional<QString> &setting);

    bool operator==(const WindowButtonLayout &other) const = default;
};

} // namespace lirn
