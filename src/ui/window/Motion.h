#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QEasingCurve;
class QVariantAnimation;
class QWidget;

namespace lirn {

class ReduceMotion;

/// One timed change of the interface: how long it takes and how it eases. Every animation of
/// the window is one of these, so lengths and curves are written in one place and reduced
/// motion is honoured everywhere the same way.
struct Motion {
    int durationMs = 0;
    /// Maps linear progress (0…1) to the share of the change made; ends at 1.
    std::function<double(double)> ease;

    /// No animation: the change happens at once.
    static Motion none() { return {}; }
    /// The standard ease-in-out curve over the given time.
    static Motion easeInOut(double seconds);
    /// The standard ease-out curve over the given time.
    static Motion easeOut(double seconds);
    static Motion linear(double seconds);
    /// Any of Qt's easing curves over the given time.
    static Motion withCurve(const QEasingCurve &curve, double seconds);
    /// A spring that reaches its target after about `response` seconds, overshooting a little
    /// below a damping fraction of 1; it runs until it has settled.
    static Motion spring(double response, double dampingFraction);

    bool isInstant() const { return durationMs <= 0 || !ease; }
    /// The share of the change made at a linear progress.
    double valueAt(double progress) const;
};

/// A number moving to its target over a Motion; it jumps there at once when the motion is
/// instant, when motion is reduced, or while its widget is not on screen. Widgets read value()
/// when they paint and repaint on valueChanged().
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    /// `reduce` may be null (motion allowed); `widget`, when given, is repainted on each step
    /// and decides whether there is anything to see.
    AnimatedValue(double value, const ReduceMotion *reduce, QWidget *widget, QObject *parent);

    double value() const { return m_value; }
    /// Where the value is going (the value itself when at rest).
    double target() const { return m_target; }
    bool isRunning() const;

    /// Moves to the target over the motion; a running change is replaced from where it is.
    void animateTo(double target, const Motion &motion);
    /// Sets the value at once.
    void setValue(double value);
    /// Runs from `from` to `to` over the motion again and again until stop(); under reduced
    /// motion the value rests at `from`.
    void loop(double from, double to, const Motion &motion);
    void stop();
    /// Repaints only this part of the widget on each step (an empty one: nothing), for a value
    /// that one small area shows; without it the whole widget is repainted.
    void setRepaintArea(std::function<QRect()> area) { m_repaintArea = std::move(area); }

signals:
    void valueChanged(double value);
    /// A change reached its target.
    void finished();

private:
    bool motionReduced() const;
    void step(double progress);

    QPointer<const ReduceMotion> m_reduce;
    QPointer<QWidget> m_widget;
    std::function<QRect()> m_repaintArea;
    QVariantAnimation *m_animation;
    Motion m_motion;
    double m_value;
    double m_from = 0;
    double m_target;
    /// A loop was asked for (it waits while motion is reduced).
    bool m_looping = false;
    double m_loopEnd = 0;
};

/// Opacity transitions of whole widgets (screens and overlays): a widget fades in when it is
/// shown and fades out before it is hidden, optionally growing from or shrinking to a smaller
/// scale about an anchor. With an instant motion, reduced motion or a parent not on screen the
/// widget is shown or hidden at once. The fade is drawn through a graphics effect that is
/// removed when the transition ends; the widget's geometry never changes.
namespace Transition {

/// How a widget looks at the hidden end of its transition, besides transparent.
struct Look {
    double scaleFrom = 1;
    Qt::Alignment anchor = Qt::AlignCenter;
};

/// Shows the widget and fades it in (from where a running fade-out left it).
void fadeIn(QWidget *widget, const Motion &motion, const ReduceMotion *reduce, const Look &look = {});
/// Fades the widget out, then hides it and runs `done` (the caller may delete the widget there).
void fadeOut(QWidget *widget, const Motion &motion, const ReduceMotion *reduce,
             std::function<void()> done = {}, const Look &look = {});
/// Shows or hides the widget with fadeIn/fadeOut when that changes what is seen.
void setShown(QWidget *widget, bool shown, const Motion &motion, const ReduceMotion *reduce,
              const Look &look = {});
/// A fade of the widget is under way.
bool isRunning(const QWidget *widget);
/// Whether the widget is, or is going to be, shown.
bool isShownOrAppearing(const QWidget *widget);

} // namespace Transition

} // namespace lirn
