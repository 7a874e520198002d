#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class QTimer;

namespace lirn {

class ReduceMotion;

/// Three thin bars, bottom-aligned, whose heights move out of step while a track plays; they
/// stand still under reduced motion. Redrawn at most 24 times a second.
class PlayingBarsView : public QWidget {
    Q_OBJECT
public:
    PlayingBarsView(const QColor &color, double barWidth, double maxHeight, QWidget *parent = nullptr);

    /// The level of bar i at time t (seconds), between 0.28 and 1.
    static double level(int bar, double t);
    /// The three bar heights at time t: level × maxHeight, at least 3.
    static QList<double> barHeights(double t, double maxHeight);

    void setReduceMotion(bool reduce);
    /// Follows the window's reduce-motion source from now on.
    void followReduceMotion(ReduceMotion *source);
    bool reduceMotion() const { return m_reduceMotion; }
    bool isAnimating() const;
    /// The time the bars are drawn at: 0 under reduced motion, else seconds since 2001-01-01 UTC.
    double currentTime() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimer();

    QColor m_color;
    double m_barWidth;
    double m_maxHeight;
    bool m_reduceMotion = false;
    QTimer *m_frames;
};

} // namespace lirn
