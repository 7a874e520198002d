#include "ui/window/KeyboardStop.h"

#include "ui/window/Theme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

namespace lirn {

KeyboardStop::KeyboardStop(QAbstractButton *button, const Theme *theme)
    : QObject(button), m_button(button), m_theme(theme) {
    button->installEventFilter(this);
}

void KeyboardStop::setTakesKeyboard(bool takes) {
    m_button->setFocusPolicy(takes ? Qt::TabFocus : Qt::NoFocus);
}

void KeyboardStop::paintRing(QPainter &painter, const QRectF &outline, double radius) const {
    if (!m_button->hasFocus())
        return;
    painter.save();
    painter.setPen(QPen(paletteColor(PaletteColor::accent, m_theme && m_theme->isDark()), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outline, radius, radius);
    painter.restore();
}

bool KeyboardStop::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_button)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Space presses a button already; Return does the same here, as on the other controls.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_button->isEnabled()) {
            m_button->click();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_button->update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void keepLastInTabOrder(QWidget *top, const QList<QWidget *> &stops) {
    if (!top || stops.isEmpty())
        return;
    // The stops next to a widget in the window's Tab order; the window, which is none, at the ends.
    const auto stepOver = [top](QWidget *widget, bool forward) {
        do
            widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        while (widget != top && widget->focusPolicy() == Qt::NoFocus);
        return widget;
    };
    QWidget *stop = top;
    bool inPlace = true;
    for (qsizetype i = stops.size() - 1; i >= 0 && inPlace; --i) {
        stop = stepOver(stop, false);
        inPlace = stop == stops.at(i);
    }
    if (inPlace)
        return;
    QWidget *first = stepOver(top, true);
    while (first != top && stops.contains(first))
        first = stepOver(first, true);
    QWidget *last = stepOver(top, false);
    while (last != top && stops.contains(last))
        last = stepOver(last, false);
    if (first == top)
        return;
    // setTabOrder leaves a widget where it is when the stop before it is the one named, and the
    // order is a ring: a stop at its start already follows the last one. Going through the
    // first stop takes them out of there.
    for (QWidget *widget : stops)
        QWidget::setTabOrder(first, widget);
    for (QWidget *widget : stops) {
        QWidget::setTabOrder(last, widget);
        last = widget;
    }
}

} // namespace lirn
