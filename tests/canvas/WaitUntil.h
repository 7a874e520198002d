#pragma once

#include "support/BenchWait.h"

namespace lirn::test {

/// Runs the event loop until the condition holds or the time is up; true when it holds.
using lirn::bench::waitUntil;

} // namespace lirn::test
