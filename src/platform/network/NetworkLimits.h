#pragma once

#include <QtGlobal>

#include <chrono>

namespace lirn {

/// Which redirects an exchange follows. Hops are checked one by one: a refused hop ends the
/// exchange with NetworkFailure::redirectRefused.
enum class RedirectRule {
    none,     ///< a 3xx answer is what the caller gets (requests that carry a key or a token)
    sameHost, ///< hops on the same host and port, never from https down to http
};

/// The bounds every outside request is sent under.
struct NetworkLimits {
    /// The largest body accepted; a longer one (or a stated Content-Length past it) is aborted.
    qint64 maxBytes = 0;
    /// The whole exchange, from sending to the last byte. A transfer time-out alone is not
    /// enough: a body that trickles in would never end.
    std::chrono::milliseconds deadline{0};
    /// The longest silence while waiting (0: only the deadline counts).
    std::chrono::milliseconds silence{0};
    RedirectRule redirects = RedirectRule::none;
    int maxRedirects = 5;

    NetworkLimits withDeadline(std::chrono::milliseconds value) const {
        NetworkLimits copy = *this;
        copy.deadline = value;
        return copy;
    }
    NetworkLimits withMaxBytes(qint64 value) const {
        NetworkLimits copy = *this;
        copy.maxBytes = value;
        return copy;
    }
    NetworkLimits withSilence(std::chrono::milliseconds value) const {
        NetworkLimits copy = *this;
        copy.silence = value;
        return copy;
    }
};

} // namespace lirn
