/*
 * Turns a button's pressed and released signals into one animated amount, which apply() converts
 * into the painter's opacity and scale.
 */
#include "ui/window/TactilePress.h"

#include "ui/window/Motion.h"
#include "ui/window/TactileChromeButtonStyle.h"
#include "ui/window/Theme.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QPainter>

namespace lirn {

TactilePress::TactilePress(QAbstractButton *button, const Theme *theme)
    : QObject(button), m_button(button), m_theme(theme),
      m_amount(new AnimatedValue(0, theme ? theme->motion() : nullptr, button, this)) {
    auto pressTo = [this](double target) {
        QEasingCurve spring(QEasingCurve::OutBack);
        spring.setOvershoot(0.6); // a lightly damped spring
        // A default style has reduceMotion off, so the length passed is 0.22 s whatever the theme
        // says.
        m_amount->animateTo(target,
                            Motion::withCurve(spring, TactileChromeButtonStyle{}.animationMs() / 1000.0));
    };
    connect(button, &QAbstractButton::pressed, this, [pressTo] { pressTo(1); });
    connect(button, &QAbstractButton::released, this, [pressTo] { pressTo(0); });
}

double TactilePress::amount() const {
    return m_amount->value();
}

bool TactilePress::isMoving() const {
    return m_amount->isRunning();
}

void TactilePress::apply(QPainter &painter) const {
    const TactileChromeButtonStyle style{m_theme && m_theme->reduceMotion()};
    // OutBack runs past its target. The lower bound keeps a released button from growing beyond
    // its size; the upper lets a press reach 1.2, a scale of 0.928.
    const double pressAmount = qBound(0.0, m_amount->value(), 1.2);
    painter.setOpacity(qBound(0.0, style.opacityAt(pressAmount), 1.0));
    const QPointF centre = QRectF(m_button->rect()).center();
    const double scale = style.scaleAt(pressAmount);
    // Scaling works about the origin, hence the two shifts. The painter stays changed for whatever
    // is drawn next.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

} // namespace lirn
