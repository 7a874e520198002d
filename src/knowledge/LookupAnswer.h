#pragma once

#include <optional>

namespace lirn {

/// The answer of a quiet lookup (one that never fails): the value found, or none, and whether
/// "none" is the source's definite word (not found, not about this item) or only a passing
/// failure (no connection, time-out, cancelled, the server busy or failing) that a later
/// lookup may get past. Callers that remember misses remember only definite ones.
template <typename T> struct LookupAnswer {
    std::optional<T> value;
    bool transientFailure = false;

    static LookupAnswer found(T v) { return {std::move(v), false}; }
    static LookupAnswer definiteMiss() { return {std::nullopt, false}; }
    static LookupAnswer passingFailure() { return {std::nullopt, true}; }
};

/// True for statuses that say "try again later" rather than "no": 202 (queued), 408, 425,
/// 429 and every 5xx.
inline bool isPassingHTTPStatus(int status) {
    return status == 202 || status == 408 || status == 425 || status == 429 ||
           (status >= 500 && status <= 599);
}

} // namespace lirn
