/*
 * Draws three bars whose heights are computed from the clock on each paint, with no animation
 * state kept between frames. The timer only asks for repaints; paintEvent() takes currentTime()
 * through barHeights() and level(). Showing, hiding and a change of reduced motion all pass
 * through updateTimer(), which runs the timer only while the widget is visible and motion is
 * allowed.
 */
#include "ui/nowplaying/PlayingBarsView.h"

#include "core/Clock.h"
#include "platform/desktop/ReduceMotion.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace lirn {

namespace {

/// 2001-01-01 00:00:00 UTC in Unix milliseconds: the bars' time origin.
constexpr qint64 referenceEpochMs = 978307200000;

} // namespace

PlayingBarsView::PlayingBarsView(const QColor &color, double barWidth, double maxHeight, QWidget *parent)
    : QWidget(parent), m_color(color), m_barWidth(barWidth), m_maxHeight(maxHeight),
      m_frames(new QTimer(this)) {
    // Three bars and the two gaps of 2 between them.
    setFixedSize(int(std::ceil(3 * barWidth + 4)), int(std::ceil(maxHeight)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 1000 / 24 is cut to 41, so one more gives 42 ms, just under 24 frames a second.
    m_frames->setInterval(1000 / 24 + 1);
    connect(m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double PlayingBarsView::level(int bar, double t) {
    const double x = double(bar);
    // The bars start 1.4 radians apart and turn at 4.2, 5.3 and 6.4 radians a second, so they keep
    // drifting against each other. At t = 0, the time used under reduced motion, the levels are
    // about 0.64, 0.99 and 0.76.
    const double phase = x * 1.4 + t * (1.1 * x + 4.2);
    return (std::sin(phase) + 1) * 0.5 * 0.72 + 0.28;
}

QList<double> PlayingBarsView::barHeights(double t, double maxHeight) {
    QList<double> heights;
    for (int i = 0; i < 3; ++i)
        heights.append(std::max(level(i, t) * maxHeight, 3.0));
    return heights;
}

void PlayingBarsView::setReduceMotion(bool reduce) {
    m_reduceMotion = reduce;
    updateTimer();
    update();
}

void PlayingBarsView::followReduceMotion(ReduceMotion *source) {
    if (!source)
        return;
    // The signal reports only later changes, so the present value is taken over first.
    setReduceMotion(source->enabled());
    connect(source, &ReduceMotion::changed, this, &PlayingBarsView::setReduceMotion);
}

bool PlayingBarsView::isAnimating() const {
    return m_frames->isActive();
}

double PlayingBarsView::currentTime() const {
    if (m_reduceMotion)
        return 0;
    return double(Clock::now().toMSecsSinceEpoch() - referenceEpochMs) / 1000.0;
}

void PlayingBarsView::updateTimer() {
    // Qt has already updated isVisible() when the show and hide handlers run.
    if (!m_reduceMotion && isVisible())
        m_frames->start();
    else
        m_frames->stop();
}

void PlayingBarsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    updateTimer();
}

void PlayingBarsView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void PlayingBarsView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<double> heights = barHeights(currentTime(), m_maxHeight);
    for (int i = 0; i < heights.size(); ++i) {
        const double x = i * (m_barWidth + 2);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, m_maxHeight - heights[i], m_barWidth, heights[i]), m_barWidth / 2,
                           m_barWidth / 2);
        painter.fillPath(bar, m_color);
    }
}

} // namespace lirn
