#include "ui/home/BrowseShelfScroller.h"

#include "ui/home/BrowseMotions.h"
#include "ui/window/Motion.h"

#include <QAbstractScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lirn {

namespace {

/// How long a wheel that gives no gesture phases stands still before the row settles.
constexpr int kRestMs = 150;

} // namespace

BrowseShelfScroller::BrowseShelfScroller(QAbstractScrollArea *area, const ReduceMotion *reduce,
                                         QObject *parent)
    : QObject(parent), m_area(area), m_scroll(new AnimatedValue(0, reduce, area, this)),
      m_rest(new QTimer(this)) {
    connect(m_scroll, &AnimatedValue::valueChanged, this, [this](double value) {
        if (!m_area)
            return;
        const QScopedValueRollback steering(m_steering, true);
        m_area->horizontalScrollBar()->setValue(int(std::lround(value)));
    });
    m_rest->setSingleShot(true);
    m_rest->setInterval(kRestMs);
    connect(m_rest, &QTimer::timeout, this, [this] {
        // Fingers still on the touchpad: the gesture's end settles the row.
        if (!m_gestureHeld)
            snapToColumn();
    });
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_steering)
            handScrolled();
    });
    area->viewport()->installEventFilter(this);
}

void BrowseShelfScroller::setShape(int count, int columns, int stride) {
    columns = std::max(1, columns);
    const bool reshaped = count != m_count || columns != m_columns;
    m_count = count;
    m_columns = columns;
    m_stride = stride;
    setLeading(m_leading);
    scrollToLeading(Motion::none());
    if (reshaped)
        emit changed();
}

bool BrowseShelfScroller::canPage(int direction) const {
    return direction < 0 ? m_leading > 0 : m_leading + m_columns < m_count;
}

void BrowseShelfScroller::reset() {
    m_rest->stop();
    m_scroll->stop();
    setLeading(0);
    scrollToLeading(Motion::none());
}

int BrowseShelfScroller::lastLeading() const {
    return std::max(0, m_count - m_columns);
}

void BrowseShelfScroller::setLeading(int index) {
    index = std::clamp(index, 0, lastLeading());
    if (index == m_leading)
        return;
    m_leading = index;
    emit changed();
}

bool BrowseShelfScroller::isScrolling() const {
    return m_scroll->isRunning();
}

void BrowseShelfScroller::page(int direction) {
    m_rest->stop();
    // From where the row is going, so that a second press during a turn goes one page further.
    setLeading(m_leading + direction * m_columns);
    scrollToLeading(browsemotion::shelfPage());
}

void BrowseShelfScroller::scrollToLeading(const Motion &motion) {
    if (!m_area)
        return;
    QScrollBar *bar = m_area->horizontalScrollBar();
    const int target = std::min(m_leading * m_stride, bar->maximum());
    if (!m_scroll->isRunning()) {
        if (bar->value() == target)
            return;
        // The user may have moved the bar since the last animation.
        m_scroll->setValue(bar->value());
    }
    m_scroll->animateTo(target, motion);
}

void BrowseShelfScroller::snapToColumn() {
    m_rest->stop();
    if (!m_area || m_scroll->isRunning() || m_stride <= 0)
        return;
    setLeading(int(std::lround(double(m_area->horizontalScrollBar()->value()) / m_stride)));
    scrollToLeading(browsemotion::shelfSnap());
}

void BrowseShelfScroller::handScrolled() {
    // The user takes over from a page turn or a snap.
    if (m_scroll->isRunning())
        m_scroll->stop();
    if (m_stride > 0)
        setLeading(int(std::lround(double(m_area->horizontalScrollBar()->value()) / m_stride)));
    m_rest->start();
}

bool BrowseShelfScroller::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Wheel) {
        const Qt::ScrollPhase phase = static_cast<QWheelEvent *>(event)->phase();
        m_gestureHeld = phase == Qt::ScrollBegin || phase == Qt::ScrollUpdate;
        // The fingers left the touchpad: come to rest now (momentum that follows takes over).
        if (phase == Qt::ScrollEnd)
            snapToColumn();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lirn
