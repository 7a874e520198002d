#pragma once

#include "core/Result.h"

#include <QString>

#include <optional>

namespace lirn {

/// Why an embedding step failed, as the user reads it. No text ever holds a key or an address.
struct EmbeddingFailure {
    QString description;
    /// The wait a rate-limited reply asked for, in seconds.
    std::optional<int> retryAfterSeconds = std::nullopt;
};

template <typename T> using EmbeddingResult = Result<T, EmbeddingFailure>;

} // namespace lirn
