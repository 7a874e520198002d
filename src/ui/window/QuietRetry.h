#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace lirn {

/// Tries a failed piece of work again on its own at the next quiet moment: a while after the
/// last failure, and every failed try waits twice as long as the one before (up to a minute),
/// so a disk that stays full is not hammered. Each new failure of the user's own work starts
/// the wait again, so tries never come in the middle of an edit.
class QuietRetry : public QObject {
    Q_OBJECT
public:
    static constexpr int firstWaitMs = 2000;
    static constexpr int longestWaitMs = 60000;

    explicit QuietRetry(std::function<void()> retry, QObject *parent = nullptr);

    /// The work failed: try it again after the current wait.
    void failed();
    /// The work succeeded: nothing waits, and the next failure starts from the first wait.
    void succeeded();
    bool isWaiting() const { return m_timer.isActive(); }

private:
    std::function<void()> m_retry;
    QTimer m_timer;
    int m_waitMs = firstWaitMs;
};

} // namespace lirn
