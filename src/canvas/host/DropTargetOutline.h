#pragma once

#include <QColor>
#include <QWidget>

namespace lirn {

/// A 2-point outline along the inside of its parent's edges that shows while music items are
/// dragged over the canvas. It never takes clicks or drags.
class DropTargetOutline : public QWidget {
    Q_OBJECT
public:
    static constexpr double visibleOpacity = 0.55;

    explicit DropTargetOutline(QWidget *parent = nullptr);

    void setTargeted(bool targeted);
    bool isTargeted() const { return m_targeted; }
    void setColor(const QColor &color);
    /// The outline's opacity now: 0.55 while targeted, else 0.
    double opacity() const { return m_targeted ? visibleOpacity : 0.0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_targeted = false;
};

} // namespace lirn
