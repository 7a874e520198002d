#pragma once

#include <QCoro/QCoroTask>

#include <utility>

namespace lirn {

/// Lets a started task run to its end on its own. A QCoro task starts when it is called and its
/// frame outlives the Task object, so dropping the object is safe; this names that choice at the
/// call site instead of a variable kept only to be ignored. Whatever must be known of the outcome
/// (a failure to show, a state to change) is the task's own business, not the caller's.
template <typename T> void detach(QCoro::Task<T> &&task) {
    QCoro::Task<T> released = std::move(task);
}

} // namespace lirn
