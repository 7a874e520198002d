#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace lirn {

/// Hands the free pages of this process's heap back to the system a short while after a burst
/// of work (a board switch, a load), once no more work has been asked to be followed for that
/// while. The C library returns only what lies at the top of an arena on its own; the room a
/// board's documents and scripts leave in the middle stays with the process otherwise.
class IdleHeapTrim : public QObject {
    Q_OBJECT
public:
    using Trim = std::function<void()>;

    /// How long the work must have been quiet before the heap is trimmed (default 3 s).
    static constexpr std::chrono::milliseconds defaultPause{3000};

    /// trim defaults to the C library's malloc_trim.
    explicit IdleHeapTrim(QObject *parent = nullptr, std::chrono::milliseconds pause = defaultPause,
                          Trim trim = {});

    /// Asks for a trim once the pause has passed without another request.
    void schedule();

private:
    QTimer m_timer;
    Trim m_trim;
};

} // namespace lirn
