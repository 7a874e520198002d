#pragma once

#include <QWidget>

namespace lirn {

class AnimatedValue;
class MusicPlayback;
class Theme;

/// The playing track's position and length with a scrubber: compact in the dock, large in the
/// expanded player. A drag moves only the shown position; the player seeks once, on release.
class PlaybackTimeline : public QWidget {
    Q_OBJECT
public:
    PlaybackTimeline(MusicPlayback *playback, Theme *theme, bool expanded, QWidget *parent = nullptr);

    /// "m:ss" of whole seconds, minutes unpadded and without an hours field; "0:00" for a time
    /// that is not a finite number above 0. Times too large for whole seconds are clamped first.
    static QString formattedTime(double seconds);
    /// The knob's left edge on a track of width w (at least 1) for progress p and knob size k.
    static double knobOffset(double progress, double width, double knob);

    bool isExpanded() const { return m_expanded; }
    bool isScrubbing() const { return m_isScrubbing; }
    double scrubPosition() const { return m_scrubPosition; }
    bool isHoveringScrubber() const { return m_isHoveringScrubber; }
    /// The duration D (0 when unknown), the shown position P and the progress p.
    double duration() const;
    double displayedPosition() const;
    double progress() const;
    bool isActive() const { return m_isHoveringScrubber || m_isScrubbing; }
    /// Track height and knob size for the current state.
    double trackHeight() const;
    /// How far the drawn look has moved towards the active one (0 resting, 1 active); changes
    /// ease out over 0.14 s.
    double activeAmount() const;
    bool isActiveLookMoving() const;
    double knobSize() const { return m_expanded ? 12 : 10; }
    /// The scrubber's rectangle and the two labels' texts.
    QRect scrubberRect() const;
    QString positionText() const;
    QString durationText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    QSize sizeHint() const override;

private:
    double fractionAt(double x) const;
    void setHovering(bool hovering);
    void setScrubbing(bool scrubbing);
    /// Starts the drawn look towards the state's.
    void followActive();

    MusicPlayback *m_music;
    Theme *m_theme;
    bool m_expanded;
    bool m_isScrubbing = false;
    double m_scrubPosition = 0;
    bool m_isHoveringScrubber = false;
    bool m_dragging = false;
    AnimatedValue *m_active;
};

} // namespace lirn
