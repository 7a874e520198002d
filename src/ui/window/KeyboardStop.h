#pragma once

#include <QObject>

class QAbstractButton;
class QPainter;
class QRectF;
class QWidget;

namespace lirn {

class Theme;

/// Makes a drawn button a stop of the keyboard's Tab order: Space or Return presses it, and
/// its paint event draws an accent ring while it has the focus. A click never gives it the
/// focus, so the pointer leaves no ring behind.
class KeyboardStop : public QObject {
    Q_OBJECT
public:
    /// The theme may be null (light colours).
    KeyboardStop(QAbstractButton *button, const Theme *theme);

    void setTakesKeyboard(bool takes);
    /// Strokes the ring along a rounded rectangle when the button has the focus.
    void paintRing(QPainter &painter, const QRectF &outline, double radius) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *m_button;
    const Theme *m_theme;
};

/// Puts stops (in their order) back at the end of top's Tab order, so that Tab goes through
/// the window's content first and through them after it. Widgets made later join the order at
/// its end, behind them, so this is called again before each Tab moves the keyboard.
void keepLastInTabOrder(QWidget *top, const QList<QWidget *> &stops);

} // namespace lirn
