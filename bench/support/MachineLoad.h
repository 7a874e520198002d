#pragma once

#include <QFile>
#include <QString>
#include <QThread>

namespace lirn::bench {

/// The machine's load beside its cores, to print beside a figure: "load 31.8 on 15 cores". A busy
/// machine sways wall times, and the reader should see how busy it was.
inline QString machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    const QByteArray average = file.open(QIODevice::ReadOnly) ? file.readLine().split(' ').value(0) : "?";
    return QStringLiteral("load %1 on %2 cores")
        .arg(QString::fromLatin1(average))
        .arg(QThread::idealThreadCount());
}

} // namespace lirn::bench
