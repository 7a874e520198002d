#pragma once

#include "store/StoreError.h"

#include <optional>
#include <utility>

namespace lirn {

/// A value or the failure that prevented it.
template <class T> class [[nodiscard]] StoreResult {
public:
    StoreResult(T value) : m_value(std::move(value)) {}
    StoreResult(StoreFailure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    T &value() & { return *m_value; }
    const T &value() const & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    T &operator*() & { return *m_value; }
    const T &operator*() const & { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }

    /// The value, or the fallback when there is none.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    /// Meaningful only when ok() is false.
    const StoreFailure &failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    StoreFailure m_failure;
};

/// Success or the failure of an operation without a value.
template <> class [[nodiscard]] StoreResult<void> {
public:
    StoreResult() = default;
    StoreResult(StoreFailure failure) : m_failed(true), m_failure(std::move(failure)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const StoreFailure &failure() const { return m_failure; }

private:
    bool m_failed = false;
    StoreFailure m_failure;
};

} // namespace lirn
