#include "ProcessFigures.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <tuple>
#include <utility>

#include <unistd.h>

namespace lirn::bench {

namespace {

QByteArray readProc(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat after the command name, which may hold spaces and parentheses.
QList<QByteArray> statFields(qint64 pid) {
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : stat.mid(end + 2).split(' ');
}

double cpuSeconds(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The whole proportional set size and its file-backed part, in MB.
std::pair<double, double> pssMB(qint64 pid) {
    std::pair<double, double> sizes;
    auto megabytes = [](const QByteArray &line, qsizetype skip) {
        return line.mid(skip).trimmed().split(' ').first().toDouble() / 1024.0;
    };
    for (const QByteArray &line : readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)).split('\n')) {
        if (line.startsWith("Pss:"))
            sizes.first = megabytes(line, 4);
        else if (line.startsWith("Pss_File:"))
            sizes.second = megabytes(line, 9);
    }
    return sizes;
}

QList<qint64> descendantsOf(qint64 root) {
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(pid);
    }
    QList<qint64> found;
    QList<qint64> next{root};
    while (!next.isEmpty()) {
        const qint64 pid = next.takeLast();
        for (qint64 child : children.value(pid)) {
            found.append(child);
            next.append(child);
        }
    }
    return found;
}

} // namespace

ProcessFigures ProcessFigures::now() {
    ProcessFigures figures;
    const qint64 self = getpid();
    std::tie(figures.appPssMB, figures.appFilePssMB) = pssMB(self);
    figures.appCpuSeconds = cpuSeconds(self);
    figures.appHandles = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System).size());
    for (qint64 pid : descendantsOf(self)) {
        if (!readProc(QStringLiteral("/proc/%1/comm").arg(pid)).startsWith("QtWebEngine"))
            continue;
        ++figures.engineProcesses;
        const auto [pss, filePss] = pssMB(pid);
        figures.enginePssMB += pss;
        figures.engineFilePssMB += filePss;
        figures.engineCpuSeconds += cpuSeconds(pid);
    }
    return figures;
}

double leastSquaresSlope(const QList<double> &values) {
    const qsizetype n = values.size();
    if (n < 2)
        return 0;
    const double meanX = double(n - 1) / 2.0;
    double meanY = 0;
    for (double value : values)
        meanY += value;
    meanY /= double(n);
    double covariance = 0;
    double variance = 0;
    for (qsizetype i = 0; i < n; ++i) {
        covariance += (double(i) - meanX) * (values.at(i) - meanY);
        variance += (double(i) - meanX) * (double(i) - meanX);
    }
    return covariance / variance;
}

QString loadAverage() {
    return QString::fromLatin1(readProc(QStringLiteral("/proc/loadavg")).split(' ').value(0));
}

} // namespace lirn::bench
