#pragma once

#include <QObject>

class QAbstractButton;
class QPainter;

namespace lirn {

class AnimatedValue;
class Theme;

/// The pressed look of a chrome button (TactileChromeButtonStyle) as it moves: it follows the
/// button's presses and releases, springing back over 0.22 s, at once under reduced motion.
class TactilePress : public QObject {
    Q_OBJECT
public:
    /// The theme may be null (motion allowed).
    TactilePress(QAbstractButton *button, const Theme *theme);

    /// 0 released, 1 pressed; the spring back may overshoot a little.
    double amount() const;
    bool isMoving() const;
    /// Dims the painter and scales it about the button's centre for the current amount.
    void apply(QPainter &painter) const;

private:
    QAbstractButton *m_button;
    const Theme *m_theme;
    AnimatedValue *m_amount;
};

} // namespace lirn
