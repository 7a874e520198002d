/*
 * Draws a seek bar with two time labels and turns a mouse drag into a seek. While m_isScrubbing is
 * set, displayedPosition() returns the drag's position instead of the player's time, and the
 * position label, progress and knob all follow from it. Hovering or scrubbing makes the bar
 * active; followActive() then animates m_active towards 1 or back to 0, and paintEvent() derives
 * track height, knob size and opacity from that value. scrubberRect() is shared by hit testing and
 * drawing, so both use the same geometry.
 */
#include "ui/nowplaying/PlaybackTimeline.h"

#include "music/MusicPlayback.h"
#include "ui/window/Motion.h"
#include "ui/window/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lirn {

namespace {

// In the compact layout each side gives 34 to a label and 9 to the gap, so a 320-wide widget keeps
// 320 - 2 * 43 = 234 for the scrubber.
constexpr int compactLabelWidth = 34;
constexpr int compactSpacing = 9;

QFont labelFont(double size) {
    QFont font;
    // Pixel sizes are whole numbers, so 10.5 becomes 11.
    font.setPixelSize(int(std::lround(size)));
    font.setStyleHint(QFont::Monospace);
    font.setFamily(QStringLiteral("monospace"));
    return font;
}

} // namespace

PlaybackTimeline::PlaybackTimeline(MusicPlayback *playback, Theme *theme, bool expanded, QWidget *parent)
    : QWidget(parent), m_music(playback), m_theme(theme), m_expanded(expanded),
      m_active(new AnimatedValue(0, theme ? theme->motion() : nullptr, this, this)) {
    // Without tracking, move events come only while a button is held, and mouseMoveEvent() could
    // not notice hovering.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // Expanded: 16 for the scrubber, 6 of gap and 14 for the labels below it, 36 in all. Compact
    // puts everything on one 14-high line.
    setFixedHeight(expanded ? 16 + 6 + 14 : 14);
    if (m_music) {
        connect(m_music, &MusicPlayback::playbackTimeChanged, this, qOverload<>(&QWidget::update));
        connect(m_music, &MusicPlayback::playbackDurationChanged, this, qOverload<>(&QWidget::update));
    }
    if (m_theme)
        connect(m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize PlaybackTimeline::sizeHint() const {
    return {m_expanded ? 420 : 320, height()};
}

QString PlaybackTimeline::formattedTime(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("0:00");
    // A time beyond what whole seconds can hold is shown as the largest one rather than
    // overflowing the conversion.
    constexpr double largest = double(std::numeric_limits<qint64>::max() / 2);
    const qint64 n = qint64(std::min(seconds, largest));
    // Fractions are dropped and minutes run on past 59: 125.9 gives "2:05" and 3725 gives "62:05".
    return QStringLiteral("%1:%2").arg(n / 60).arg(n % 60, 2, 10, QLatin1Char('0'));
}

double PlaybackTimeline::knobOffset(double progress, double width, double knob) {
    // Centres the knob on the progress point but keeps it within the track. With width 234 and
    // knob 10, progress 0.5 gives 112, 0 gives 0 and 1 gives 224. The outer max makes a track
    // narrower than the knob yield 0, not a negative offset.
    return std::max(0.0, std::min(progress * width - knob / 2, width - knob));
}

double PlaybackTimeline::duration() const {
    const double d = m_music ? m_music->playbackDuration() : 0;
    // Zero stands for an unknown length: progress() then stays 0, the knob is not drawn and
    // presses start no scrubbing.
    return std::isfinite(d) && d > 0 ? d : 0;
}

double PlaybackTimeline::displayedPosition() const {
    // The player's time keeps advancing during a drag; ignoring it here stops the knob from
    // jumping back under the pointer.
    if (m_isScrubbing)
        return m_scrubPosition;
    return m_music ? m_music->playbackTime() : 0;
}

double PlaybackTimeline::progress() const {
    const double d = duration();
    if (d <= 0)
        return 0;
    const double p = displayedPosition() / d;
    // The duration is finite and positive here, so NaN can only come from the position. It has its
    // own test because clamping would not reliably remove it.
    return std::isnan(p) ? 0 : std::min(std::max(p, 0.0), 1.0);
}

double PlaybackTimeline::trackHeight() const {
    // This is the height for the current state, without the animation. paintEvent() moves between
    // the same ends: 4 to 6 expanded, 3 to 5 compact.
    if (m_expanded)
        return isActive() ? 6 : 4;
    return isActive() ? 5 : 3;
}

double PlaybackTimeline::activeAmount() const {
    return m_active->value();
}

bool PlaybackTimeline::isActiveLookMoving() const {
    return m_active->isRunning();
}

void PlaybackTimeline::followActive() {
    // The target comes from both flags, so ending a scrub while the pointer still hovers keeps the
    // bar active.
    m_active->animateTo(isActive() ? 1 : 0, Motion::easeOut(0.14));
}

QRect PlaybackTimeline::scrubberRect() const {
    if (m_expanded)
        return QRect(0, 0, width(), 16);
    const int left = compactLabelWidth + compactSpacing;
    // A widget narrower than the two 43-wide sides gets an empty scrubber rather than a negative
    // width.
    return QRect(left, 0, std::max(0, width() - 2 * left), 14);
}

QString PlaybackTimeline::positionText() const {
    return formattedTime(displayedPosition());
}

QString PlaybackTimeline::durationText() const {
    return formattedTime(m_music ? m_music->playbackDuration() : 0);
}

double PlaybackTimeline::fractionAt(double x) const {
    const QRect area = scrubberRect();
    // At least 1, so an empty scrubber does not divide by zero. In a 320-wide compact bar, x = 160
    // gives (160 - 43) / 234 = 0.5; points beyond either end give 0 or 1.
    const double w = std::max(double(area.width()), 1.0);
    const double r = (x - area.left()) / w;
    return r <= 0 ? 0 : std::min(r, 1.0);
}

void PlaybackTimeline::setHovering(bool hovering) {
    // Every mouse move calls this, so without the early return each one would start the animation
    // anew.
    if (m_isHoveringScrubber == hovering)
        return;
    m_isHoveringScrubber = hovering;
    followActive();
    update();
}

void PlaybackTimeline::setScrubbing(bool scrubbing) {
    if (m_isScrubbing == scrubbing)
        return;
    m_isScrubbing = scrubbing;
    followActive();
}

void PlaybackTimeline::mousePressEvent(QMouseEvent *event) {
    if (!scrubberRect().contains(event->position().toPoint()))
        return QWidget::mousePressEvent(event);
    // Set even when the duration is unknown: if one arrives while the button is still held, the
    // next move starts scrubbing.
    m_dragging = true;
    // A press without movement counts as the drag's first change.
    const double d = duration();
    if (d > 0) {
        setScrubbing(true);
        m_scrubPosition = d * fractionAt(event->position().x());
        update();
    }
}

void PlaybackTimeline::mouseMoveEvent(QMouseEvent *event) {
    // Comes before the drag test, since hovering matters with and without a button held.
    setHovering(scrubberRect().contains(event->position().toPoint()));
    if (!m_dragging)
        return;
    const double d = duration();
    if (d <= 0)
        return;
    setScrubbing(true);
    m_scrubPosition = d * fractionAt(event->position().x());
    update();
}

void PlaybackTimeline::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    const double d = duration();
    if (d <= 0)
        return;
    m_scrubPosition = d * fractionAt(event->position().x());
    // Cleared before the seek, so displayedPosition() already reads the player's time again while
    // seek() runs.
    setScrubbing(false);
    if (m_music)
        m_music->seek(m_scrubPosition);
    update();
}

void PlaybackTimeline::leaveEvent(QEvent *event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PlaybackTimeline::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_theme && m_theme->isDark();
    const QColor tertiary = paletteColor(PaletteColor::textTertiary, dark);
    const QColor accent = paletteColor(PaletteColor::accent, dark);

    const QRect area = scrubberRect();
    const double w = std::max(double(area.width()), 1.0);
    // The drawn look moves between resting and active: track height, knob scale and opacity.
    const double a = std::clamp(m_active->value(), 0.0, 1.0);
    const double restingHeight = m_expanded ? 4 : 3;
    const double h = restingHeight + 2 * a;
    // QRect's centre is a whole number, 6 for the 14-high compact area. Adding 0.5 puts the 3-high
    // resting track from 5 to 8, on whole pixels.
    const double top = area.center().y() + 0.5 - h / 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(area.left(), top, w, h), h / 2, h / 2);
    painter.fillPath(track, paletteColor(PaletteColor::controlFill, dark));
    const double p = progress();
    if (p > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(area.left(), top, p * w, h), h / 2, h / 2);
        painter.fillPath(fill, accent);
    }
    // At rest, or with no known length, there is no knob.
    if (duration() > 0 && a > 0) {
        const double k = knobSize();
        const QRectF full(area.left() + knobOffset(p, w, k), area.center().y() + 0.5 - k / 2, k, k);
        const double scale = 0.01 + 0.99 * a;
        // The knob grows about its own centre: at a = 0.5 a 10-wide knob is drawn 10 * 0.505 =
        // 5.05 wide.
        const QRectF knob(full.center() - QPointF(k * scale / 2, k * scale / 2),
                          QSizeF(k * scale, k * scale));
        painter.setOpacity(a);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, m_expanded ? 77 : 61));
        painter.drawEllipse(knob.translated(0, 1).adjusted(-1, -1, 1, 1));
        painter.setBrush(Qt::white);
        if (!m_expanded)
            painter.setPen(QPen(accent, 1.5));
        // The compact knob has a 1.5-wide outline; moving in by half of it keeps the outer edge at
        // the knob's size.
        painter.drawEllipse(m_expanded ? knob : knob.adjusted(0.75, 0.75, -0.75, -0.75));
        // The labels that follow must not take on the knob's opacity.
        painter.setOpacity(1);
    }

    painter.setPen(tertiary);
    if (m_expanded) {
        painter.setFont(labelFont(10.5));
        // Both labels share this rectangle below the scrubber, one aligned to each side.
        const QRect labels(0, 16 + 6, width(), height() - 22);
        painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, positionText());
        painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, durationText());
    } else {
        painter.setFont(labelFont(10));
        painter.drawText(QRect(0, 0, compactLabelWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                         positionText());
        painter.drawText(QRect(width() - compactLabelWidth, 0, compactLabelWidth, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, durationText());
    }
}

} // namespace lirn
