#pragma once

namespace lirn {

/// The log-out reset of every process-wide browse cache: the artists' albums, the cover and
/// portrait pictures and the resolved citation links, in memory and on disk. Loads already
/// under way keep nothing of what they bring. Main thread.
void resetBrowseCaches();

} // namespace lirn
