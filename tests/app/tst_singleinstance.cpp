#include "platform/desktop/SingleInstance.h"
#include "store/LirnStorage.h"
#include "support/TempXdg.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace lirn;

// Two copies of the real program on one data folder: only one may run it.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void laterStartsHandOverToTheRunningCopy();
    void pairedFirstStartsLeaveOneRunning();
};

namespace {

std::unique_ptr<QProcess> startLirn(const test::TempXdg &xdg) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), xdg.dataHome());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.configHome());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), xdg.cacheHome());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto lirn = std::make_unique<QProcess>();
    lirn->setProcessEnvironment(environment);
    lirn->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lirn->start(qEnvironmentVariable("LIRN_BINARY_DIR") + QStringLiteral("/bin/lirn"), {});
    return lirn;
}

// Whether a running copy listens for later starts on this data folder.
bool answering(const test::TempXdg &xdg) {
    QLocalSocket socket;
    socket.connectToServer(SingleInstance(xdg.dataHome()).serverName());
    return socket.waitForConnected(100);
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

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
