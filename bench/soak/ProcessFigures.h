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
    int engineProcesses = 0;
    int appHandles = 0;
    double appCpuSeconds = 0;
    double engineCpuSeconds = 0;

    /// Reads them now; the web engine's processes are this process's descendants whose name
    /// starts with "QtWebEngine" (a keyring daemon started beside them is not counted).
    static ProcessFigures now();
};

/// The slope of the least-squares line through the values at 0, 1, 2, …; 0 for fewer than two.
double leastSquaresSlope(const QList<double> &values);

/// The machine's load over the last minute, as /proc/loadavg says.
QString loadAverage();

} // namespace lirn::bench
