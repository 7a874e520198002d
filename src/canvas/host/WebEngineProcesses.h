#pragma once

namespace lirn {

/// Settles how the web engine allocates memory: in its helper processes, through the
/// environment they inherit, and in this one, whose threads run the engine's browser side.
/// Must be called before the engine starts its helpers, that is before the QApplication is
/// constructed: by the application's main() and by the benchmarks that measure the app. A
/// setting the user made in the environment is left as it is.
void prepareWebEngineProcesses();

} // namespace lirn
