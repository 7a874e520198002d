#include "ProcessCpu.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <unistd.h>

namespace lirn::bench {

namespace {

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The fields of a /proc stat line after the command name, which may hold spaces and brackets.
QList<QByteArray> statFields(const QString &path) {
    const QByteArray line = readAll(path);
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

/// User and system time of a process (all its threads, dead ones too), in milliseconds.
double processMs(qint64 pid) {
    // After the name: state, parent, ... utime is the 12th, stime the 13th.
    const QList<QByteArray> f = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
    if (f.size() < 13)
        return 0;
    const double ticks = f.at(11).toDouble() + f.at(12).toDouble();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

/// Time on the CPU of one thread, in milliseconds: from the scheduler's nanoseconds where the
/// kernel keeps them, from its clock ticks otherwise.
double threadMs(qint64 pid, qint64 tid) {
    const QByteArray sched = readAll(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
    if (!sched.isEmpty())
        return sched.split(' ').value(0).toDouble() / 1e6;
    const QList<QByteArray> f = statFields(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
    if (f.size() < 13)
        return 0;
    return (f.at(11).toDouble() + f.at(12).toDouble()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

CpuTimes cpuTimes(qint64 rendererPid) {
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> f = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
        if (f.size() > 1)
            children[f.at(1).toLongLong()].append(pid);
    }
    CpuTimes times;
    QList<qint64> todo{qint64(::getpid())};
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeLast();
        times.treeMs += processMs(pid);
        todo.append(children.value(pid));
    }
    if (rendererPid > 0)
        times.pageMainMs = threadMs(rendererPid, rendererPid);
    return times;
}

CpuTimes perFrame(const CpuTimes &before, const CpuTimes &after, int frames) {
    if (frames <= 0)
        return {};
    return {(after.pageMainMs - before.pageMainMs) / frames, (after.treeMs - before.treeMs) / frames};
}

} // namespace lirn::bench
