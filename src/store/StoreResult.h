#pragma once

#include "core/Result.h"
#include "store/StoreError.h"

namespace lirn {

/// A store value or the failure that prevented it.
template <class T> using StoreResult = Result<T, StoreFailure>;

} // namespace lirn
