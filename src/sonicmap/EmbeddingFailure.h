#pragma once

#include "core/Result.h"

#include <QString>

namespace lirn {

/// Why an embedding step failed, as the user reads it. No text ever holds a key or an address.
struct EmbeddingFailure {
    QString description;
};

template <typename T> using EmbeddingResult = Result<T, EmbeddingFailure>;

} // namespace lirn
