#pragma once

#include <atomic>
#include <memory>

namespace lirn {

/// A cheap shared cancellation flag. Copies share one flag: cancelling any copy cancels all.
/// Safe to read and set from any thread. A default-constructed token is live (not cancelled).
class CancelToken {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    /// Marks the token and every copy of it as cancelled. Cannot be undone.
    void cancel() const { m_flag->store(true, std::memory_order_release); }
    /// True once cancel() was called on this token or any copy.
    bool isCancelled() const { return m_flag->load(std::memory_order_acquire); }

    /// True when both tokens share one flag.
    bool operator==(const CancelToken &other) const { return m_flag == other.m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

} // namespace lirn
