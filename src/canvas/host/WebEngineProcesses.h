#pragma once

namespace lirn {

/// The size from which the web engine's helper processes give a block pages of its own (and
/// return them when it is freed): 512 KiB.
inline constexpr int webEngineMmapThreshold = 512 * 1024;

/// Settles how the web engine allocates memory: in its helper processes, through the
/// environment they inherit (two arenas, big blocks in pages of their own), and in this one,
/// whose threads run the engine's browser side (two arenas). Must be called before the engine
/// starts its helpers, that is before the QApplication is constructed: by the application's
/// main() and by the benchmarks that measure the app. A setting the user made in the
/// environment is left as it is.
void prepareWebEngineProcesses();

} // namespace lirn
