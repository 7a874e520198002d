/*
 * Reads the memory, CPU time and handles of this process and of the web engine processes descended
 * from it out of Linux's /proc. ProcessFigures::now walks the process tree, adds up each engine
 * process's figures and gathers the page frames of all of them in one set, so a file page mapped
 * by several counts once. The files are read one after another, so the figures are close in time
 * but no single snapshot. A process may end meanwhile: what cannot be opened reads as empty and
 * adds zero.
 */
#include "ProcessFigures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <cctype>
#include <cstring>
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
    // The name may itself hold ')', but nothing after it does, so the last one ends it.
    const qsizetype end = stat.lastIndexOf(')');
    // Skips ") ", so index 0 is the state and index 1 the parent: "42 (a b) S 7" gives "S", "7".
    return end < 0 ? QList<QByteArray>() : stat.mid(end + 2).split(' ');
}

double cpuSeconds(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    if (fields.size() < 13)
        return 0;
    // User and kernel time are in clock ticks: 250 ticks at 100 a second give 2.5 s.
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The whole proportional set size and its file-backed part, in MB.
std::pair<double, double> pssMB(qint64 pid) {
    std::pair<double, double> sizes;
    // The number is in kB and padded: "Pss:    2048 kB" gives 2.0.
    auto megabytes = [](const QByteArray &line, qsizetype skip) {
        return line.mid(skip).trimmed().split(' ').first().toDouble() / 1024.0;
    };
    for (const QByteArray &line : readProc(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)).split('\n')) {
        // The colon keeps Pss_File and its like from matching here.
        if (line.startsWith("Pss:"))
            sizes.first = megabytes(line, 4);
        else if (line.startsWith("Pss_File:"))
            sizes.second = megabytes(line, 9);
    }
    return sizes;
}

// The resident size of the process's segments of the engine's releasable memory, in MB.
double releasableMB(qint64 pid) {
    // 4096 kB of data and one 4 kB page of locks.
    constexpr QByteArrayView segmentSize = "4100 kB";
    double kilobytes = 0;
    // Set by a mapping's header line and cleared by a wrong size or once Rss is added; this works
    // because Size comes before Rss in each mapping.
    bool inSegment = false;
    for (const QByteArray &line : readProc(QStringLiteral("/proc/%1/smaps").arg(pid)).split('\n')) {
        // Attribute names such as "Anonymous" also start with a hex digit, so the dash of the
        // address range is needed to tell a header.
        if (!line.isEmpty() && std::isxdigit(static_cast<unsigned char>(line.front())) &&
            line.contains('-')) {
            inSegment = line.contains("/dev/shm/.org.chromium.");
        } else if (inSegment && line.startsWith("Size:")) {
            inSegment = line.mid(5).trimmed() == segmentSize;
        } else if (inSegment && line.startsWith("Rss:")) {
            kilobytes += line.mid(4).trimmed().split(' ').first().toDouble();
            inSegment = false;
        }
    }
    return kilobytes / 1024.0;
}

// Adds the page frames of the process's resident pages of mapped files (libraries, fonts,
// resources; not shared memory, which the set sizes already split between the processes); false
// when the frame numbers read as zero, as they do without the right to see them.
bool addFilePages(qint64 pid, QSet<quint64> &frames) {
    QFile pagemap(QStringLiteral("/proc/%1/pagemap").arg(pid));
    if (!pagemap.open(QIODevice::ReadOnly))
        return false;
    constexpr quint64 present = 1ULL << 63;
    constexpr quint64 frameBits = (1ULL << 55) - 1;
    const quint64 pageSize = quint64(sysconf(_SC_PAGESIZE));
    for (const QByteArray &line : readProc(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // An unnamed mapping has five fields, and names such as [heap] have no leading slash; both
        // are passed over.
        if (fields.size() < 6 || !fields.at(5).startsWith('/') || fields.at(5).startsWith("/dev/") ||
            fields.at(5).startsWith("/memfd:"))
            continue;
        const QList<QByteArray> range = fields.at(0).split('-');
        const quint64 start = range.value(0).toULongLong(nullptr, 16);
        const quint64 end = range.value(1).toULongLong(nullptr, 16);
        // The pagemap holds 8 bytes per virtual page: with 4096-byte pages, address 0x400000 is
        // page 1024, at byte 8192. A line without a valid range gives 0 for both ends and is
        // skipped.
        if (end <= start || !pagemap.seek(qint64(start / pageSize * sizeof(quint64))))
            continue;
        const QByteArray entries = pagemap.read(qint64((end - start) / pageSize * sizeof(quint64)));
        for (qsizetype at = 0; at + qsizetype(sizeof(quint64)) <= entries.size(); at += sizeof(quint64)) {
            quint64 entry = 0;
            std::memcpy(&entry, entries.constData() + at, sizeof(entry));
            if (!(entry & present))
                continue;
            // Frames added before this stay in the set, so the caller must drop the total on
            // false.
            if ((entry & frameBits) == 0)
                return false;
            frames.insert(entry & frameBits);
        }
    }
    return true;
}

// Groups all processes by parent in one pass, then walks down from the root, which is not in the
// result itself.
QList<qint64> descendantsOf(qint64 root) {
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        // Empty when the process ended after the listing.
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
    QSet<quint64> filePages;
    bool framesKnown = addFilePages(self, filePages);
    for (qint64 pid : descendantsOf(self)) {
        // The kernel cuts this name to 15 characters, so only a prefix can match.
        if (!readProc(QStringLiteral("/proc/%1/comm").arg(pid)).startsWith("QtWebEngine"))
            continue;
        ++figures.engineProcesses;
        // The call comes first so that it runs even after an earlier failure; one failure makes
        // the total unknown.
        framesKnown = addFilePages(pid, filePages) && framesKnown;
        const auto [pss, filePss] = pssMB(pid);
        figures.enginePssMB += pss;
        figures.engineFilePssMB += filePss;
        figures.engineCpuSeconds += cpuSeconds(pid);
        figures.engineCacheMB += releasableMB(pid);
    }
    // 512 frames of 4096 bytes give 2 MB; otherwise the field keeps its -1, which aloneMB takes as
    // unknown.
    if (framesKnown)
        figures.uniqueFileMB = double(filePages.size()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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
    // Not zero from two values on. For 1, 3, 5 the means are 1 and 3, the sums 4 and 2, the slope
    // 2.
    return covariance / variance;
}

QString loadAverage() {
    return QString::fromLatin1(readProc(QStringLiteral("/proc/loadavg")).split(' ').value(0));
}

} // namespace lirn::bench
