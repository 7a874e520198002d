/*
 * Computes eased changes of numbers and uses them to fade and scale widgets. A Motion turns linear
 * progress into a share of the change; AnimatedValue runs a Qt animation from 0 to 1 and applies
 * that share between m_from and m_target, signalling each new value. The Transition functions keep
 * one FadeDriver per widget, whose AnimatedValue feeds a temporary graphics effect. Instant and
 * animated changes meet in the same finished() signal, on which the driver removes the effect,
 * sets the final visibility and runs the caller's callback.
 */
#include "ui/window/Motion.h"

#include "platform/desktop/ReduceMotion.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace lirn {

namespace {

// The spline starts at (0, 0) by itself; the added segment must end at (1, 1) for the curve to
// cover the whole progress range.
Motion bezier(double seconds, QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return Motion::withCurve(curve, seconds);
}

} // namespace

Motion Motion::easeInOut(double seconds) {
    return bezier(seconds, QPointF(0.42, 0), QPointF(0.58, 1));
}

Motion Motion::easeOut(double seconds) {
    return bezier(seconds, QPointF(0, 0), QPointF(0.58, 1));
}

// The curve is captured by copy, so the Motion may outlive the argument. Seconds are rounded to
// whole milliseconds: 0.25 becomes 250, while 0.0004 becomes 0 and makes the motion instant.
Motion Motion::withCurve(const QEasingCurve &curve, double seconds) {
    return Motion{int(std::lround(seconds * 1000)), [curve](double p) { return curve.valueForProgress(p); }};
}

Motion Motion::linear(double seconds) {
    return Motion{int(std::lround(seconds * 1000)), [](double p) { return p; }};
}

// Uses the closed formula of a damped oscillator, so any progress can be evaluated without
// stepping through earlier ones. With response 0.3 and damping 0.8, omega is about 20.94, decay
// 16.76 and settle 6.908 / 16.76 = 0.412 s, which gives a duration of 412 ms.
Motion Motion::spring(double response, double dampingFraction) {
    const double omega = 2 * std::numbers::pi / std::max(response, 0.01);
    // The lower bounds here and on response keep omega and decay finite and above zero, so the
    // division for settle is defined. Damping above 1 is treated as 1.
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    const double decay = zeta * omega;
    // Run until the swing is below a thousandth of the change.
    const double settle = std::log(1000.0) / decay;
    auto ease = [omega, zeta, decay, settle](double p) {
        const double t = p * settle;
        // At critical damping the damped frequency would be 0 and the general formula below would
        // divide by it, so this case has its own form.
        if (zeta >= 1)
            return 1 - std::exp(-omega * t) * (1 + omega * t);
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
    };
    return Motion{int(std::lround(settle * 1000)), ease};
}

// The ends are pinned here, so a change lands exactly on its target even though a spring's own
// curve only comes close to it. A Motion without an ease counts as complete at any progress.
double Motion::valueAt(double progress) const {
    if (progress >= 1 || !ease)
        return 1;
    if (progress <= 0)
        return 0;
    return ease(progress);
}

// ---- AnimatedValue -------------------------------------------------------------------------

AnimatedValue::AnimatedValue(double value, const ReduceMotion *reduce, QWidget *widget, QObject *parent)
    : QObject(parent), m_reduce(reduce), m_widget(widget), m_animation(new QVariantAnimation(this)),
      m_value(value), m_target(value) {
    // The animation carries progress, not the value itself, so a new target needs only new m_from
    // and m_target.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &progress) { step(progress.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        step(1);
        emit finished();
    });
    if (m_reduce)
        connect(m_reduce, &ReduceMotion::changed, this, [this](bool reduced) {
            // When motion is allowed again, a loop that was asked for meanwhile or cut short
            // starts over from its beginning; single changes have already landed and need nothing.
            if (!reduced) {
                if (m_looping)
                    loop(m_from, m_loopEnd, m_motion);
                return;
            }
            if (!isRunning())
                return;
            m_animation->stop();
            if (m_looping) {
                m_target = m_from;
                step(1);
            } else {
                // Stopping a single run part-way emits no finished() from the animation, so the
                // jump to the target is announced here.
                step(1);
                emit finished();
            }
        });
}

bool AnimatedValue::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

bool AnimatedValue::motionReduced() const {
    return m_reduce && m_reduce->enabled();
}

void AnimatedValue::animateTo(double target, const Motion &motion) {
    // Asking again for the target already being approached leaves the run and its clock alone; the
    // motion passed in is then ignored.
    if (isRunning() && !m_looping && target == m_target)
        return;
    m_animation->stop();
    m_looping = false;
    // Starting from the current value avoids a jump when a change is replaced: one going from 0 to
    // 1, sent back at 0.4, runs from 0.4 to 0.
    m_from = m_value;
    m_target = target;
    m_motion = motion;
    // On this path finished() is emitted before animateTo returns, even when the value was already
    // at the target, so listeners must be connected and their state set beforehand.
    if (m_value == target || motion.isInstant() || motionReduced() || (m_widget && !m_widget->isVisible())) {
        step(1);
        emit finished();
        return;
    }
    m_animation->setLoopCount(1);
    m_animation->setDuration(motion.durationMs);
    m_animation->start();
}

void AnimatedValue::setValue(double value) {
    animateTo(value, Motion::none());
}

void AnimatedValue::loop(double from, double to, const Motion &motion) {
    m_animation->stop();
    // Set before the test for reduced motion, so that the handler in the constructor knows there
    // is a loop to start later.
    m_looping = true;
    m_from = from;
    m_loopEnd = to;
    m_motion = motion;
    if (motion.isInstant() || motionReduced()) {
        m_target = from;
        step(1);
        return;
    }
    m_target = to;
    // Assigned without a signal; step(0) then finds no difference, so valueChanged first comes
    // when the value moves.
    m_value = from;
    m_animation->setLoopCount(-1);
    m_animation->setDuration(motion.durationMs);
    m_animation->start();
}

void AnimatedValue::stop() {
    m_looping = false;
    m_animation->stop();
    // Keeps target() equal to the value while at rest.
    m_target = m_value;
}

void AnimatedValue::step(double progress) {
    const double next = m_from + (m_target - m_from) * m_motion.valueAt(progress);
    // Taking the target itself avoids a rounding remainder from the sum above, which would defeat
    // the equality test in animateTo.
    const double value = progress >= 1 ? m_target : next;
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
    if (!m_widget)
        return;
    // The area is asked for after valueChanged, so it can be computed from the new value.
    if (!m_repaintArea)
        m_widget->update();
    else if (const QRect area = m_repaintArea(); !area.isEmpty())
        m_widget->update(area);
}

// ---- Transition ----------------------------------------------------------------------------

namespace {

const QString fadeName = QStringLiteral("lirnFadeTransition");

/// Draws the widget faded and scaled about an anchor, without moving or resizing it.
class FadeScaleEffect : public QGraphicsEffect {
public:
    FadeScaleEffect(double scaleFrom, Qt::Alignment anchor, QObject *parent)
        : QGraphicsEffect(parent), m_scaleFrom(scaleFrom), m_anchor(anchor) {}

    void setAmount(double amount) {
        m_amount = amount;
        update();
    }

protected:
    void draw(QPainter *painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF bounds(offset, pixmap.deviceIndependentSize());
        QPointF anchor = bounds.center();
        if (m_anchor & Qt::AlignLeft)
            anchor.setX(bounds.left());
        else if (m_anchor & Qt::AlignRight)
            anchor.setX(bounds.right());
        if (m_anchor & Qt::AlignTop)
            anchor.setY(bounds.top());
        else if (m_anchor & Qt::AlignBottom)
            anchor.setY(bounds.bottom());
        // With m_scaleFrom 0.9, amount 0.5 gives scale 0.95. A spring's overshoot to 1.05 gives
        // 1.005, while the opacity below is clamped to 1.
        const double scale = m_scaleFrom + (1 - m_scaleFrom) * m_amount;
        painter->save();
        painter->setOpacity(painter->opacity() * std::clamp(m_amount, 0.0, 1.0));
        // Moving the anchor to the origin, scaling and moving back leaves the anchor point where
        // it was.
        painter->translate(anchor);
        painter->scale(scale, scale);
        painter->translate(-anchor);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_scaleFrom;
    Qt::Alignment m_anchor;
    double m_amount = 1;
};

/// The fade state of one widget, kept as its child so that it goes with it.
class FadeDriver : public QObject {
public:
    // The value gets neither ReduceMotion nor the widget, because run() decides itself when a fade
    // is instant.
    explicit FadeDriver(QWidget *widget)
        : QObject(widget), m_widget(widget), m_amount(new AnimatedValue(1, nullptr, nullptr, this)) {
        setObjectName(fadeName);
        connect(m_amount, &AnimatedValue::valueChanged, this, [this](double value) {
            if (auto *effect = dynamic_cast<FadeScaleEffect *>(m_widget->graphicsEffect()))
                effect->setAmount(value);
        });
        connect(m_amount, &AnimatedValue::finished, this, [this] { settle(); });
    }

    // Only direct children are searched, since a nested widget may have a driver of the same name.
    static FadeDriver *of(const QWidget *widget) {
        return dynamic_cast<FadeDriver *>(widget->findChild<QObject *>(fadeName, Qt::FindDirectChildrenOnly));
    }

    void run(bool appear, const Motion &motion, const ReduceMotion *reduce, const Transition::Look &look,
             std::function<void()> done) {
        m_appearing = appear;
        // Replaces the callback of a fade still under way: a fade-out turned round by a fade-in
        // never runs its done.
        m_done = std::move(done);
        // A widget that draws through an effect of its own is not faded: the effect stays.
        const bool foreignEffect =
            m_widget->graphicsEffect() && !dynamic_cast<FadeScaleEffect *>(m_widget->graphicsEffect());
        const bool instant = motion.isInstant() || (reduce && reduce->enabled()) || foreignEffect ||
                             (m_widget->parentWidget() && !m_widget->parentWidget()->isVisible());
        if (instant) {
            m_amount->setValue(appear ? 1 : 0); // settles through finished()
            return;
        }
        // An effect still in place belongs to a running fade, which then continues from its
        // present amount and keeps the look it began with.
        if (!dynamic_cast<FadeScaleEffect *>(m_widget->graphicsEffect())) {
            // A fade starts from the widget as it is seen: nothing when hidden, all when shown.
            m_priming = true;
            // setValue emits finished() at once; without m_priming, settle() would change the
            // visibility and run the callback before the fade had begun.
            m_amount->setValue(m_widget->isHidden() ? 0 : 1);
            m_priming = false;
            auto *effect = new FadeScaleEffect(look.scaleFrom, look.anchor, m_widget);
            // A new effect starts at amount 1, so it is given the real amount before it is
            // installed; otherwise a widget fading in could appear in full first.
            effect->setAmount(m_amount->value());
            m_widget->setGraphicsEffect(effect);
        }
        m_widget->show();
        m_amount->animateTo(appear ? 1 : 0, motion);
    }

    bool isRunning() const { return m_amount->isRunning(); }
    bool isAppearing() const { return m_appearing; }

private:
    void settle() {
        if (m_priming)
            return;
        if (dynamic_cast<FadeScaleEffect *>(m_widget->graphicsEffect()))
            m_widget->setGraphicsEffect(nullptr);
        m_widget->setVisible(m_appearing);
        // The callback is moved out before it is called, because it may start another fade that
        // stores its own, or delete the widget and this driver with it.
        if (std::function<void()> done = std::exchange(m_done, {}))
            done();
    }

    QWidget *m_widget;
    AnimatedValue *m_amount;
    bool m_appearing = true;
    bool m_priming = false;
    std::function<void()> m_done;
};

FadeDriver *driverFor(QWidget *widget) {
    if (FadeDriver *driver = FadeDriver::of(widget))
        return driver;
    return new FadeDriver(widget);
}

} // namespace

namespace Transition {

void fadeIn(QWidget *widget, const Motion &motion, const ReduceMotion *reduce, const Look &look) {
    if (widget)
        driverFor(widget)->run(true, motion, reduce, look, {});
}

// With a null widget nothing happens, and done is not run either.
void fadeOut(QWidget *widget, const Motion &motion, const ReduceMotion *reduce, std::function<void()> done,
             const Look &look) {
    if (widget)
        driverFor(widget)->run(false, motion, reduce, look, std::move(done));
}

void setShown(QWidget *widget, bool shown, const Motion &motion, const ReduceMotion *reduce,
              const Look &look) {
    if (!widget || shown == isShownOrAppearing(widget))
        return;
    if (shown)
        fadeIn(widget, motion, reduce, look);
    else
        fadeOut(widget, motion, reduce, {}, look);
}

bool isRunning(const QWidget *widget) {
    const FadeDriver *driver = widget ? FadeDriver::of(widget) : nullptr;
    return driver && driver->isRunning();
}

bool isShownOrAppearing(const QWidget *widget) {
    if (!widget)
        return false;
    const FadeDriver *driver = FadeDriver::of(widget);
    // A widget fading out is not hidden yet, so during a fade the direction decides; setShown can
    // thus turn a fade-out round.
    if (driver && driver->isRunning())
        return driver->isAppearing();
    return !widget->isHidden();
}

} // namespace Transition

} // namespace lirn
