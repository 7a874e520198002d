#pragma once

#include <QtGlobal>

namespace lirn::bench {

/// CPU time used so far, in milliseconds.
struct CpuTimes {
    /// By the main thread of a page's render process, where its script, style and layout run.
    double pageMainMs = 0;
    /// By this process and every process below it (the render processes, the GPU and raster
    /// threads), dead threads included.
    double treeMs = 0;
};

/// The CPU time so far of the main thread of the render process `rendererPid` and of the whole
/// process tree of this program.
CpuTimes cpuTimes(qint64 rendererPid);

/// The CPU time used between two samples, per drawn frame.
CpuTimes perFrame(const CpuTimes &before, const CpuTimes &after, int frames);

} // namespace lirn::bench
