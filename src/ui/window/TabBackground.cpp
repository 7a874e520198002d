#include "ui/window/TabBackground.h"

#include "ui/window/Theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace lirn {

void paintTabBackground(QPainter &painter, const QRectF &rect, const Theme &theme, double activeAmount,
                        double hoverAmount) {
    constexpr double radius = 11;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The hover fill fades under the active wash, so an active hovered tab shows only the wash.
    if (hoverAmount > 0 && activeAmount < 1) {
        QColor fill = theme.color(PaletteColor::controlFill);
        fill.setAlphaF(float(fill.alphaF() * hoverAmount * (1 - activeAmount)));
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, radius, radius);
    }
    if (activeAmount > 0) {
        QColor wash = theme.color(PaletteColor::accentWash);
        wash.setAlphaF(float(wash.alphaF() * activeAmount));
        painter.setBrush(wash);
        painter.drawRoundedRect(rect, radius, radius);
        QColor border = theme.color(PaletteColor::accent);
        border.setAlphaF(float(0.18 * activeAmount));
        const double width = 0.75;
        painter.setPen(QPen(border, width));
        painter.setBrush(Qt::NoBrush);
        const double inset = width / 2;
        painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    }
    painter.restore();
}

TabBackgroundState::TabBackgroundState(QWidget *widget, const Theme *theme)
    : QObject(widget), m_widget(widget), m_theme(theme), m_activeAnimation(new QVariantAnimation(this)),
      m_hoverAnimation(new QVariantAnimation(this)) {
    m_activeAnimation->setDuration(180);
    m_hoverAnimation->setDuration(150);
    for (QVariantAnimation *animation : {m_activeAnimation, m_hoverAnimation})
        animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_activeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_active = value.toDouble();
        m_widget->update();
    });
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toDouble();
        m_widget->update();
    });
}

void TabBackgroundState::setActive(bool active) {
    animate(m_activeAnimation, m_active, active ? 1 : 0);
}

void TabBackgroundState::setHovered(bool hovered) {
    animate(m_hoverAnimation, m_hover, hovered ? 1 : 0);
}

void TabBackgroundState::animate(QVariantAnimation *animation, double &amount, double target) {
    if (animation->state() == QAbstractAnimation::Running ? animation->endValue().toDouble() == target
                                                          : amount == target)
        return;
    animation->stop();
    if (m_theme->reduceMotion() || !m_widget->isVisible()) {
        amount = target;
        m_widget->update();
        return;
    }
    animation->setStartValue(amount);
    animation->setEndValue(target);
    animation->start();
}

} // namespace lirn
