#pragma once

#include <QList>
#include <QString>

namespace lirn::bench {

/// What this process and the web engine's processes under it hold at one moment, read from
/// /proc: proportional set sizes (shared pages counted once over all processes), open file
/// handles and CPU time used so far.
struct ProcessFigures {
    double appPssMB = 0;
    double enginePssMB = 0;
    /// The parts of the two above in files mapped by more than one process (the libraries): they
    /// shrink when other programs on the machine map the same files.
    double appFilePssMB = 0;
    double engineFilePssMB = 0;
    /// The pages of mapped files resident over this process and the engine's, each counted once
    /// however many processes map it, here or elsewhere: with the parts above that are not in
    /// files, the most the app and the engine take when no other program shares those files.
    /// Negative when the system does not tell page frames apart (it does so for root only).
    double uniqueFileMB = -1;
    /// The resident part of the engine's releasable cache: its shared-memory segments of 4 MB
    /// (and a page of locks each), which hold what the engine gives back under memory pressure
    /// (decoded images, drawn masks). Part of the engine's own memory above.
    double engineCacheMB = 0;
    int engineProcesses = 0;
    int appHandles = 0;
    double appCpuSeconds = 0;
    double engineCpuSeconds = 0;

    /// The app and the engine without the pages of mapped files.
    double ownMB() const { return appPssMB - appFilePssMB + enginePssMB - engineFilePssMB; }
    /// Own memory plus every resident page of a mapped file once: the set size when no other
    /// program maps the same files; the plain sum of the set sizes when frames cannot be read.
    double aloneMB() const { return uniqueFileMB < 0 ? appPssMB + enginePssMB : ownMB() + uniqueFileMB; }

    /// Reads them now; the web engine's processes are this process's descendants whose name
    /// starts with "QtWebEngine" (a keyring daemon started beside them is not counted).
    static ProcessFigures now();
};

/// The slope of the least-squares line through the values at 0, 1, 2, …; 0 for fewer than two.
double leastSquaresSlope(const QList<double> &values);

/// The machine's load over the last minute, as /proc/loadavg says.
QString loadAverage();

} // namespace lirn::bench
