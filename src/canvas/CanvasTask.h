#pragma once

#include "core/CancelToken.h"

#include <QObject>

namespace lirn {

/// A handle on one cancellable main-thread task without a result (a map request, a card
/// preview). The task's coroutine checks token() and calls markFinished() when it ends; others
/// cancel it or wait for finished().
class CanvasTask : public QObject {
    Q_OBJECT
public:
    explicit CanvasTask(QObject *parent = nullptr);

    /// Asks the task to stop; it checks the token at its next step.
    void cancel();
    bool isCancelled() const;
    bool isFinished() const;
    CancelToken token() const;

    /// Called once by the task itself when it has ended; emits finished().
    void markFinished();

signals:
    void finished();

private:
    CancelToken m_token;
    bool m_finished = false;
};

} // namespace lirn
