/*
 * Runs the calling program a second time under dbus-run-session, with its home and XDG folders in
 * a temporary folder, and in that second run keeps gnome-keyring-daemon as a child process. An
 * environment variable tells the runs apart: the outer run sets it before launching, and the inner
 * one finds it and goes on. So runInsideIfOutside comes first, its value returned if it has one,
 * and start follows in the inner run.
 */
#include "PrivateKeyring.h"

#include "support/BenchCheck.h"
#include "support/BenchWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lirn::bench {

namespace {

// Set for the run inside the private bus.
constexpr char insideVariable[] = "LIRN_BENCH_PRIVATE_KEYRING";

// dbus-send exits with 0 whether or not the name has an owner, so the printed reply decides as
// well as the exit code.
bool keyringAnswers() {
    QProcess ask;
    ask.setProcessChannelMode(QProcess::MergedChannels);
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"),
               QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
               QStringLiteral("string:org.freedesktop.secrets")});
    return ask.waitForFinished(2000) && ask.exitCode() == 0 && ask.readAll().contains("boolean true");
}

} // namespace

PrivateKeyring::PrivateKeyring() = default;

// Asks the daemon to end and kills it after 3 s, so the destructor can block for about 4 s at
// worst. A daemon that was never started or has already ended costs nothing.
PrivateKeyring::~PrivateKeyring() {
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(3000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
}

bool PrivateKeyring::isInside() {
    return qEnvironmentVariableIsSet(insideVariable);
}

std::optional<int> PrivateKeyring::runInsideIfOutside() {
    if (isInside())
        return std::nullopt;
    // Homes of its own, so the keyring's files and the run's settings go with the folder.
    QTemporaryDir root;
    if (!root.isValid()) {
        workNotDone(QStringLiteral("no temporary folder for the private keyring"));
        return benchExitStatus();
    }
    const QDir dir(root.path());
    const QList<std::pair<const char *, QString>> homes = {{"HOME", QStringLiteral("home")},
                                                           {"XDG_DATA_HOME", QStringLiteral("data")},
                                                           {"XDG_CONFIG_HOME", QStringLiteral("config")},
                                                           {"XDG_CACHE_HOME", QStringLiteral("cache")},
                                                           {"XDG_RUNTIME_DIR", QStringLiteral("run")}};
    for (const auto &[variable, name] : homes) {
        dir.mkpath(name);
        // Changes this process's own environment, which the child started below inherits.
        qputenv(variable, dir.filePath(name).toLocal8Bit());
    }
    // The XDG specification wants the runtime folder open to its owner alone, whereas mkpath
    // leaves the mode to the umask.
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(insideVariable, "1");

    QProcess inside;
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    inside.setInputChannelMode(QProcess::ForwardedInputChannel);
    // "--" ends dbus-run-session's own options. The file path replaces the first argument, so
    // "bench 500" becomes "dbus-run-session -- /path/bench 500".
    QStringList arguments{QStringLiteral("--"), QCoreApplication::applicationFilePath()};
    arguments += QCoreApplication::arguments().mid(1);
    inside.start(QStringLiteral("dbus-run-session"), arguments);
    if (!inside.waitForStarted(10000)) {
        workNotDone(QStringLiteral("dbus-run-session did not start: ") + inside.errorString());
        return benchExitStatus();
    }
    // No time limit, as a benchmark may run long; returning earlier would delete the folder under
    // the inner run.
    inside.waitForFinished(-1);
    if (inside.exitStatus() != QProcess::NormalExit) {
        workNotDone(QStringLiteral("the run inside the private keyring crashed"));
        return benchExitStatus();
    }
    return inside.exitCode();
}

bool PrivateKeyring::start() {
    // With the password on its input it makes the default collection, already unlocked.
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // --foreground keeps the daemon itself as the child, so the destructor's terminate and kill
    // reach it.
    m_daemon.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(10000)) {
        workNotDone(QStringLiteral("gnome-keyring-daemon did not start: ") + m_daemon.errorString());
        return false;
    }
    m_daemon.write("pw");
    // The end of input tells the daemon that the password is complete.
    m_daemon.closeWriteChannel();
    return expectDone(waitUntil(keyringAnswers, 5000, 50),
                      QStringLiteral("the private keyring did not answer on the bus"));
}

} // namespace lirn::bench
