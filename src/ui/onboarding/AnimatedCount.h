#pragma once

#include <QLabel>
#include <QPointer>

class QAbstractAnimation;

namespace lirn {

/// A count that counts up (or down) to each new value with a spring, in the user's locale
/// with its grouping; an em dash for a kind that failed. Under Reduce Motion it simply changes.
class AnimatedCount : public QLabel {
    Q_OBJECT
public:
    explicit AnimatedCount(QWidget *parent = nullptr);

    void setCount(qint64 value, bool failed, bool reduceMotion);
    /// The text the count settles on (the label shows it once the motion ends).
    QString finalText() const;
    bool isAnimating() const { return !m_running.isNull(); }

private:
    void showValue(double value);

    qint64 m_target = 0;
    double m_from = 0;
    double m_shown = 0;
    bool m_failed = false;
    QPointer<QAbstractAnimation> m_running;
};

} // namespace lirn
