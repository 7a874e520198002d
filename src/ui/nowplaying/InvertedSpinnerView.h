#pragma once

#include <QWidget>

namespace lirn {

class AnimatedValue;
class Theme;

/// The ring that turns inside the play/pause button while a start is pending: a faint full
/// circle and a 70 % arc with round caps in the dock's background colour, one turn every 0.75 s
/// from the moment it is shown; under reduced motion the arc stands still.
class InvertedSpinnerView : public QWidget {
    Q_OBJECT
public:
    InvertedSpinnerView(Theme *theme, double size, double lineWidth, QWidget *parent = nullptr);

    double ringSize() const { return m_size; }
    double lineWidth() const { return m_lineWidth; }
    bool isRotating() const;
    /// The arc's current turn, in degrees.
    double angle() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Theme *m_theme;
    double m_size;
    double m_lineWidth;
    AnimatedValue *m_rotation;
};

} // namespace lirn
