#include "canvas/host/WebEngineProcesses.h"

#include <QByteArray>
#include <QtGlobal>

#include <malloc.h>

namespace lirn {

namespace {

// Whether the user has tuned the C library's allocator in the environment themselves.
bool userTunesAllocator(const char *variable, const char *tunable) {
    return !qEnvironmentVariableIsEmpty(variable) || qgetenv("GLIBC_TUNABLES").contains(tunable);
}

} // namespace

void prepareWebEngineProcesses() {
    // The engine allocates from a dozen threads per process (raster workers, the compositor,
    // the loader; its browser side runs in this process), and the C library gives each busy
    // thread an arena of its own: what a board left behind stays spread over them, and a long
    // session only grows. Two arenas hold the same work in less memory. The helpers read the
    // setting from their environment when they start; this process has started, so it is told.
    if (!userTunesAllocator("MALLOC_ARENA_MAX", "glibc.malloc.arena_max")) {
        qputenv("MALLOC_ARENA_MAX", "2");
        mallopt(M_ARENA_MAX, 2);
    }
    // Left to itself the C library raises the size above which a block gets pages of its own to
    // the largest block freed so far, and the point at which it hands the top of an arena back
    // with it: after a board's document or a script of a few megabytes has passed through the
    // page's process, blocks of that size come from the arenas and the freed room stays there.
    // A fixed size keeps big blocks apart, so the page's process gives them back. This process
    // keeps the moving size: its board saves copy documents of that size in a row, and
    // IdleHeapTrim hands back what they leave once the work is over.
    if (!userTunesAllocator("MALLOC_MMAP_THRESHOLD_", "glibc.malloc.mmap_threshold"))
        qputenv("MALLOC_MMAP_THRESHOLD_", QByteArray::number(webEngineMmapThreshold));
}

} // namespace lirn
