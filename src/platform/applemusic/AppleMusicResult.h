#pragma once

#include "core/Result.h"
#include "platform/applemusic/AppleMusicError.h"

namespace lirn::applemusic {

/// The outcome of an Apple Music operation.
template <typename T> using AppleMusicResult = lirn::Result<T, AppleMusicError>;

} // namespace lirn::applemusic
