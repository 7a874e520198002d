#include "ui/onboarding/AnimatedCount.h"

#include "ui/onboarding/OnboardingMotion.h"

#include <QAbstractAnimation>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace lirn {

namespace {

QString countText(qint64 value, bool failed) {
    return failed ? QStringLiteral("—") : QLocale().toString(qlonglong(value));
}

} // namespace

AnimatedCount::AnimatedCount(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(countText(0, false));
}

void AnimatedCount::setCount(qint64 value, bool failed, bool reduceMotion) {
    if (failed) {
        delete m_running.data();
        m_failed = true;
        m_target = value;
        setText(countText(value, true));
        return;
    }
    if (value == m_target && !m_failed)
        return;
    // Counting starts from what was last shown; after a dash it starts from the value itself.
    const double from = m_failed ? double(value) : m_shown;
    m_failed = false;
    m_from = from;
    m_target = value;
    delete m_running.data();
    m_running = onboarding::animateValue(this, from, double(value), Motion::spring(0.35, 0.81), 0,
                                         reduceMotion, [this](double shown) { showValue(shown); });
}

void AnimatedCount::showValue(double value) {
    // The spring passes its target for a moment; the count never shows more than it ends on.
    m_shown = value;
    const double low = std::min(m_from, double(m_target)), high = std::max(m_from, double(m_target));
    setText(countText(qint64(std::llround(std::clamp(value, low, high))), false));
}

QString AnimatedCount::finalText() const {
    return countText(m_target, m_failed);
}

} // namespace lirn
