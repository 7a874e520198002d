#include "canvas/host/WebEngineProcesses.h"

#include <QByteArray>
#include <QtGlobal>

#include <malloc.h>

namespace lirn {

void prepareWebEngineProcesses() {
    // The engine allocates from a dozen threads per process (raster workers, the compositor,
    // the loader; its browser side runs in this process), and the C library gives each busy
    // thread an arena of its own: what a board left behind stays spread over them, and a long
    // session only grows. Two arenas hold the same work in less memory. The helpers read the
    // setting from their environment when they start; this process has started, so it is told.
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX") &&
        !qgetenv("GLIBC_TUNABLES").contains("glibc.malloc.arena_max")) {
        qputenv("MALLOC_ARENA_MAX", "2");
        mallopt(M_ARENA_MAX, 2);
    }
}

} // namespace lirn
