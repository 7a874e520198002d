#pragma once

#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

namespace lirn {

class AnimatedValue;
class Theme;

/// The rounded background shared by tabs, toolbar icons and the new-board button: the accent
/// wash with a faint accent border when active, the control fill when hovered, else nothing.
/// activeAmount and hoverAmount run from 0 to 1 while the background changes between states.
void paintTabBackground(QPainter &painter, const QRectF &rect, const Theme &theme, double activeAmount,
                        double hoverAmount);

/// The changing state of one tab background: hover eases out over 0.15 s and the active look
/// over 0.18 s, repainting the widget as they go; with reduced motion both change at once.
class TabBackgroundState : public QObject {
    Q_OBJECT
public:
    TabBackgroundState(QWidget *widget, const Theme *theme);

    void setActive(bool active);
    void setHovered(bool hovered);
    double activeAmount() const;
    double hoverAmount() const;

private:
    AnimatedValue *m_active;
    AnimatedValue *m_hover;
};

} // namespace lirn
