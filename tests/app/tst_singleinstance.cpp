#include "platform/desktop/SingleInstance.h"
#include "store/LirnStorage.h"
#include "support/TempXdg.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lirn;

// Two copies of the real program on one data folder: only one may run it.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void laterStartsHandOverToTheRunningCopy();
    void pairedFirstStartsLeaveOneRunning();
    void socketIsInTheUsersRuntimeFolder_data();
    void socketIsInTheUsersRuntimeFolder();
    void aTakenSocketEndsTheStart();
    void noCommandLineForAnotherUsersServer();
    void anotherUsersRequestIsRefused();
    void silentConnectionsAreDropped();
    void aFloodLeavesTheNextStartAnswered();
};

namespace {

// The user the tests stand another local user for.
constexpr uid_t kOtherUser = 65534;

std::unique_ptr<QProcess> startLirn(const test::TempXdg &xdg, bool captureErrors = false,
                                    const std::function<void()> &inChild = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), xdg.dataHome());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.configHome());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), xdg.cacheHome());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Whatever the test itself sees, the program gets the runtime folder the test set.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    else
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    auto lirn = std::make_unique<QProcess>();
    lirn->setProcessEnvironment(environment);
    lirn->setProcessChannelMode(captureErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    if (inChild)
        lirn->setChildProcessModifier(inChild);
    lirn->start(qEnvironmentVariable("LIRN_BINARY_DIR") + QStringLiteral("/bin/lirn"), {});
    return lirn;
}

// Whether a running copy listens for later starts on this data folder.
bool answering(const test::TempXdg &xdg) {
    QLocalSocket socket;
    socket.connectToServer(SingleInstance(xdg.dataHome()).serverName());
    return socket.waitForConnected(100);
}

// Sets the runtime folder for one test, and puts back what was there.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString &path) : m_saved(qgetenv("XDG_RUNTIME_DIR")) {
        if (path.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", path.toLocal8Bit());
    }
    ~RuntimeFolder() {
        if (m_saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_saved);
    }

private:
    QByteArray m_saved;
};

// A process of another user: forked, it runs `body` under that user's id and reports one byte
// on a pipe. Only calls that are safe after fork() are made in the child.
class OtherUserProcess {
public:
    template <typename Body> explicit OtherUserProcess(Body body) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipeEnds[0]);
            char report = body();
            (void)!::write(pipeEnds[1], &report, 1);
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        m_report = pipeEnds[0];
    }
    ~OtherUserProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0)
            ::close(m_report);
    }
    bool started() const { return m_pid > 0; }
    // The child's byte, or 0 when it sent none within the wait.
    char report(int waitMs) const {
        pollfd readable{m_report, POLLIN, 0};
        char byte = 0;
        if (::poll(&readable, 1, waitMs) == 1 && ::read(m_report, &byte, 1) == 1)
            return byte;
        return 0;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
};

sockaddr_un socketAddress(const QByteArray &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    return address;
}

// Raw calls: in a forked child only this thread exists, and only it must change.
bool becomeOtherUser() {
    return ::syscall(SYS_setgroups, 0, nullptr) == 0 &&
           ::syscall(SYS_setresgid, kOtherUser, kOtherUser, kOtherUser) == 0 &&
           ::syscall(SYS_setresuid, kOtherUser, kOtherUser, kOtherUser) == 0;
}

void stop(QProcess &lirn) {
    if (lirn.state() != QProcess::NotRunning) {
        lirn.kill();
        lirn.waitForFinished();
    }
}

} // namespace

void SingleInstanceTest::laterStartsHandOverToTheRunningCopy() {
    test::TempXdg xdg;
    auto first = startLirn(xdg);
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(xdg.dataHome() + QStringLiteral("/Lirn/instance.lock")),
                             20000);

    // The later start ends at once with status 0 once the running copy took its request.
    auto second = startLirn(xdg);
    QVERIFY2(second->waitForFinished(30000), "the second start did not end");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // A copy killed outright leaves its lock and socket behind; the next start takes over and
    // answers later starts in turn.
    stop(*first);
    auto third = startLirn(xdg);
    QVERIFY(third->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(answering(xdg), 20000);
    auto fourth = startLirn(xdg);
    QVERIFY2(fourth->waitForFinished(30000), "the start after the take-over did not end");
    QCOMPARE(fourth->exitCode(), 0);
    QCOMPARE(third->state(), QProcess::Running);
    stop(*third);
}

void SingleInstanceTest::pairedFirstStartsLeaveOneRunning() {
    // Two first starts at the same moment on an empty folder: one runs, the other hands over;
    // neither fails on the half-made stores of the other.
    for (int pair = 0; pair < 3; ++pair) {
        test::TempXdg xdg;
        auto a = startLirn(xdg);
        auto b = startLirn(xdg);
        QVERIFY(a->waitForStarted() && b->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning,
                                 30000);
        QProcess &ended = a->state() == QProcess::NotRunning ? *a : *b;
        QProcess &running = &ended == a.get() ? *b : *a;
        QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended.exitCode(), 0);
        QCOMPARE(running.state(), QProcess::Running);
        stop(running);
        QVERIFY(LirnStorage::open(xdg.dataHome()));
    }
}

void SingleInstanceTest::socketIsInTheUsersRuntimeFolder_data() {
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("inRuntimeFolder");
    QTest::newRow("the user's runtime folder") << "own" << true;
    QTest::newRow("no runtime folder: the data folder") << QString() << false;
    QTest::newRow("a runtime folder of another user: the data folder") << "other" << false;
}

void SingleInstanceTest::socketIsInTheUsersRuntimeFolder() {
    QFETCH(QString, runtime);
    QFETCH(bool, inRuntimeFolder);
    test::TempXdg xdg;
    QTemporaryDir folder;
    QString path;
    if (!runtime.isNull()) {
        path = folder.path();
        if (runtime == QLatin1String("other")) {
            if (::geteuid() != 0)
                QSKIP("only root can hand a folder to another user");
            QVERIFY(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0);
        }
    }
    RuntimeFolder runtimeFolder(path);
    const QString name = SingleInstance(xdg.dataHome()).serverName();
    // Never a predictable name in the folder that all users share.
    QVERIFY2(QFileInfo(name).isAbsolute(), qPrintable(name));
    if (inRuntimeFolder)
        QCOMPARE(QFileInfo(name).path(), path);
    else
        QCOMPARE(name, xdg.dataHome() + QStringLiteral("/Lirn/instance.socket"));
    // Two data folders of one user do not share a socket.
    test::TempXdg otherData;
    QVERIFY(SingleInstance(otherData.dataHome()).serverName() != name);
}

void SingleInstanceTest::aTakenSocketEndsTheStart() {
    test::TempXdg xdg;
    QTemporaryDir runtime;
    RuntimeFolder runtimeFolder(runtime.path());
    // Something else listens where the first copy would, before it starts.
    QLocalServer squatter;
    QVERIFY(squatter.listen(SingleInstance(xdg.dataHome()).serverName()));
    auto lirn = startLirn(xdg, true);
    QVERIFY2(lirn->waitForFinished(30000), "a start with a taken socket went on");
    QCOMPARE(lirn->exitStatus(), QProcess::NormalExit);
    QCOMPARE(lirn->exitCode(), 1);
    QVERIFY(
        QString::fromLocal8Bit(lirn->readAllStandardError())
            .contains(QLatin1String("Lirn cannot start while another program holds its instance socket.")));
    // The squatter's socket is left where it is.
    QVERIFY(answering(xdg));
}

void SingleInstanceTest::noCommandLineForAnotherUsersServer() {
    if (::geteuid() != 0)
        QSKIP("only root can stand in for another user");
    test::TempXdg xdg;
    QTemporaryDir runtime;
    RuntimeFolder runtimeFolder(runtime.path());
    const SingleInstance instance(xdg.dataHome());
    // The data folder looks held, and another user answers on the socket: it reads what it
    // gets and says "ok", as a copy of Lirn would.
    QVERIFY(QDir().mkpath(QFileInfo(instance.lockFilePath()).path()));
    QLockFile held(instance.lockFilePath());
    QVERIFY(held.tryLock(0));
    const sockaddr_un address = socketAddress(QFile::encodeName(instance.serverName()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(listening >= 0);
    QVERIFY(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    OtherUserProcess other([listening]() -> char {
        if (!becomeOtherUser() || ::listen(listening, 8) != 0)
            return 'e';
        const int connection = ::accept(listening, nullptr, nullptr);
        char buffer[256];
        pollfd readable{connection, POLLIN, 0};
        const bool received =
            ::poll(&readable, 1, 5000) == 1 && ::read(connection, buffer, sizeof buffer) > 0;
        (void)!::send(connection, "ok\n", 3, MSG_NOSIGNAL);
        return received ? 'r' : 'n';
    });
    ::close(listening);
    QVERIFY(other.started());

    auto lirn = startLirn(xdg, true);
    QVERIFY2(lirn->waitForFinished(30000), "the later start did not end");
    QCOMPARE(lirn->exitCode(), 1);
    QVERIFY(QString::fromLocal8Bit(lirn->readAllStandardError()).contains(QLatin1String("another user")));
    QCOMPARE(other.report(10000), 'n');
}

void SingleInstanceTest::anotherUsersRequestIsRefused() {
    if (::geteuid() != 0)
        QSKIP("only root can stand in for another user");
    test::TempXdg xdg;
    QTemporaryDir runtime;
    RuntimeFolder runtimeFolder(runtime.path());
    auto first = startLirn(xdg);
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(answering(xdg), 20000);
    // The folders would keep another user out; open them, so that only the check is left.
    const QString name = SingleInstance(xdg.dataHome()).serverName();
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ExeOther));
    QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);

    const sockaddr_un address = socketAddress(QFile::encodeName(name));
    OtherUserProcess other([address]() -> char {
        if (!becomeOtherUser())
            return 'e';
        const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return 'c';
        const char request[] = "[\"lirn\"]\n";
        (void)!::send(connection, request, sizeof request - 1, MSG_NOSIGNAL);
        char answer[8] = {};
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 10000) != 1)
            return 't';
        return ::read(connection, answer, sizeof answer) > 0 ? 'a' : 'n';
    });
    QVERIFY(other.started());
    // Dropped without an answer.
    QCOMPARE(other.report(20000), 'n');
    QCOMPARE(first->state(), QProcess::Running);
    stop(*first);
}

void SingleInstanceTest::silentConnectionsAreDropped() {
    test::TempXdg xdg;
    auto first = startLirn(xdg);
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(answering(xdg), 20000);
    QLocalSocket silent;
    silent.connectToServer(SingleInstance(xdg.dataHome()).serverName());
    QVERIFY(silent.waitForConnected(5000));
    QSignalSpy dropped(&silent, &QLocalSocket::disconnected);
    QVERIFY2(dropped.wait(20000), "a connection that sends nothing was kept");
    stop(*first);
}

void SingleInstanceTest::aFloodLeavesTheNextStartAnswered() {
    // The flood is held by this process, which may need more descriptors than it was given.
    rlimit own{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &own) == 0);
    own.rlim_cur = own.rlim_max;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &own) == 0);
    constexpr int kFlood = 1200;
    if (own.rlim_cur < rlim_t(kFlood + 200))
        QSKIP("this process cannot hold the flood");

    test::TempXdg xdg;
    // A copy with the file limit many desktops set; the flood opens more connections than it
    // allows.
    auto first = startLirn(xdg, false, [] {
        rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(answering(xdg), 20000);

    const sockaddr_un address = socketAddress(QFile::encodeName(SingleInstance(xdg.dataHome()).serverName()));
    std::vector<int> flood;
    for (int attempts = 0; int(flood.size()) < kFlood && attempts < 200000; ++attempts) {
        const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        QVERIFY(connection >= 0);
        if (::connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            // The queue of connections not yet taken is full: let the copy catch up.
            ::close(connection);
            ::usleep(1000);
            continue;
        }
        // Every third one asks, as a start does; the rest stay silent and open.
        if (flood.size() % 3 == 0)
            (void)!::send(connection, "[\"lirn\"]\n", 9, MSG_NOSIGNAL);
        flood.push_back(connection);
    }
    QCOMPARE(int(flood.size()), kFlood);

    auto next = startLirn(xdg);
    QVERIFY2(next->waitForFinished(60000), "the next start did not end");
    QCOMPARE(next->exitStatus(), QProcess::NormalExit);
    QCOMPARE(next->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    for (int connection : flood)
        ::close(connection);
    stop(*first);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
