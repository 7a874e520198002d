#pragma once

#include "core/CancelToken.h"

#include <QCoro/QCoroTask>

#include <chrono>

class QObject;

namespace lirn {

/// Waits for the given time, or less: the pause ends at once when guard is destroyed, so that a
/// coroutine pausing on behalf of an object never outlives it by a long wait. True when the whole
/// time passed with guard still there; false when guard is gone (or was null to begin with).
QCoro::Task<bool> pauseUnlessGone(QObject *guard, std::chrono::milliseconds duration);

/// The same, and ending soon (within a fifth of a second) after cancel is cancelled; false then.
QCoro::Task<bool> pauseUnlessCancelled(QObject *guard, CancelToken cancel,
                                       std::chrono::milliseconds duration);

} // namespace lirn
