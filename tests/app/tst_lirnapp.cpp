/*
 * Checks how the application starts, goes on or gives up under different displays, store files,
 * web engine set-ups and settings files. Some tests build a LirnApp inside the test process and
 * read the result of start(), where -1 means carry on and 1 means end. Others launch the built
 * lirn program with the environment from onFolders and judge its exit code and standard error.
 * Both kinds work on the folders of a TempXdg, and what damage does to the stores there has to
 * happen before the app or process starts.
 */
#include "app/DisplayCheck.h"
#include "app/LirnApp.h"
#include "app/LirnMainWindow.h"
#include "app/WebEngineCheck.h"
#include "canvas/CanvasPageTestMain.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/WaitUntil.h"
#include "core/Defaults.h"
#include "core/DefaultsProblem.h"

#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/EnforcedPermissions.h"
#include "support/TempXdg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

using namespace lirn;

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test: it fills the rows for the slot of the same name, which then runs once for each row.
class LirnAppTest : public QObject {
    Q_OBJECT
private slots:
    void displayCheck_data();
    void displayCheck();
    void startsWithFreshStores();
    void countsStoredBoards();
    void brokenStoresEndStartUp_data();
    void brokenStoresEndStartUp();
    void binaryReportsBrokenStores_data();
    void binaryReportsBrokenStores();
    void binaryReportsAWebEngineThatCannotStart_data();
    void binaryReportsAWebEngineThatCannotStart();
    void settingsFileProblemsAreSaidAndTheFileKept_data();
    void settingsFileProblemsAreSaidAndTheFileKept();
    void aSettingsWriteThatFailsIsSaidAndTriedAgain();
};

// Damages the store layout below a data home the way a user's disk might.
/// This process's environment with the XDG folders of xdg, for a lirn process of its own.
static QProcessEnvironment onFolders(const test::TempXdg &xdg) {
    // Starts from the inherited environment, so variables such as LIRN_BINARY_DIR or a sandbox
    // switch reach the child too. Tests that must not inherit a variable remove it from the
    // returned copy.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), xdg.dataHome());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.configHome());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), xdg.cacheHome());
    return environment;
}

// Brings the stores into the state named by how. A text that matches no branch, such as the empty
// one of the "sound stores" rows, leaves the folders untouched.
static void damage(const QString &dataHome, const QString &how) {
    if (how == QLatin1String("garbage")) {
        QDir().mkpath(dataHome + QStringLiteral("/Lirn/Knowledge"));
        QFile file(LirnStorage::knowledgeStorePath(dataHome));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    } else if (how == QLatin1String("folder is a file")) {
        // A plain file takes the name of the Lirn folder, so no folder can be made or opened
        // there. This stops root as well, as it does not rest on permissions.
        QFile file(dataHome + QStringLiteral("/Lirn"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (how == QLatin1String("read-only store file")) {
        // Opening the storage first creates a valid store file; the temporary result is gone by
        // the end of the statement. Only then is the file made read-only, so its content is sound
        // and just writing is refused.
        QVERIFY(LirnStorage::open(dataHome));
        QVERIFY(QFile::setPermissions(LirnStorage::workspaceStorePath(dataHome), QFileDevice::ReadOwner));
    }
}

void LirnAppTest::displayCheck_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("available");
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << "" << false;
    QTest::newRow("X display") << ""
                               << ":0"
                               << "" << true;
    QTest::newRow("wayland socket") << ""
                                    << ""
                                    << "wayland-0" << true;
    QTest::newRow("offscreen") << "offscreen"
                               << ""
                               << "" << true;
    // A platform that is named decides alone: a Wayland socket does not help xcb, and in the next
    // row an X display does not help wayland.
    QTest::newRow("xcb without X") << "xcb"
                                   << ""
                                   << "wayland-0" << false;
    QTest::newRow("wayland without socket") << "wayland"
                                            << ":0"
                                            << "" << false;
    // One usable entry in the list is enough: wayland has no socket here, but xcb finds display
    // :0.
    QTest::newRow("fallback list") << "wayland;xcb"
                                   << ":0"
                                   << "" << true;
    // The options after the colon must not hide the platform's name: "xcb:force-xim" still counts
    // as xcb.
    QTest::newRow("platform options") << "xcb:force-xim"
                                      << ":1"
                                      << "" << true;
}

void LirnAppTest::displayCheck() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, available);
    // Begins empty instead of copying the system environment, so the display of the machine
    // running the test has no say. Empty columns are left out below, which tests an unset variable
    // and not one set to nothing.
    QProcessEnvironment environment;
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!wayland.isEmpty())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    QCOMPARE(displayAvailable(environment), available);
}

void LirnAppTest::startsWithFreshStores() {
    // Declared before app, so the folders outlive it: locals are destroyed in reverse order.
    test::TempXdg xdg;
    LirnApp app;
    QCOMPARE(app.start(), -1);
    QVERIFY(app.storage());
    QVERIFY(!app.hadBoardsAtStart());
    // The launch may already be over when start() returns, and a spy made afterwards would wait
    // for a signal that has passed. So the flag is asked first, and the wait of up to ten seconds
    // is for the other case.
    QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
    QVERIFY(app.window() && app.window()->isVisible());
    QVERIFY(app.window()->minimumWidth() >= 1020 && app.window()->minimumHeight() >= 680);
    QVERIFY(QFileInfo::exists(LirnStorage::workspaceStorePath(xdg.dataHome())));
    // The research library reads the boards' histories: without them it always showed none.
    QVERIFY(app.bridge()->researchHistoryRows && app.bridge()->sharedResearchSources);
}

void LirnAppTest::countsStoredBoards() {
    test::TempXdg xdg;
    {
        // The block ends this storage before the app opens the same file, so the app can learn of
        // the board only from what save() wrote.
        auto storage = LirnStorage::open(xdg.dataHome());
        QVERIFY(storage);
        (*storage)->workspace().insert(CanvasBoard(QStringLiteral("Board 1"), QString(), QString()));
        QVERIFY((*storage)->workspace().save());
    }
    LirnApp app;
    QCOMPARE(app.start(), -1);
    QVERIFY(app.hadBoardsAtStart());
}

void LirnAppTest::brokenStoresEndStartUp_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("garbage store file") << "garbage";
    QTest::newRow("unwritable data folder") << "folder is a file";
    QTest::newRow("read-only store file in a writable folder") << "read-only store file";
}

void LirnAppTest::brokenStoresEndStartUp() {
    QFETCH(QString, how);
    test::TempXdg xdg;
    damage(xdg.dataHome(), how);
    // Root writes read-only files anyway; the user this stands for cannot.
    test::EnforcedPermissions enforced;
    QVERIFY(enforced.holds());
    LirnApp app;
    // Unlike a settings problem, which start-up survives with an alert, a store that cannot be
    // used ends it with 1, leaving neither storage nor window behind.
    QCOMPARE(app.start(), 1);
    QVERIFY(!app.storage());
    QVERIFY(!app.window());
}

void LirnAppTest::binaryReportsBrokenStores_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("withDisplay");
    QTest::addColumn<int>("status"); // -1: still running after a moment
    QTest::addColumn<QString>("message");
    const QString storeFailure = LirnApp::storeFailureText();
    QTest::newRow("garbage, offscreen") << "garbage" << true << 1 << storeFailure;
    QTest::newRow("unwritable, offscreen") << "folder is a file" << true << 1 << storeFailure;
    // Both the stores and the display are wrong here, and the store failure is the message
    // expected.
    QTest::newRow("garbage, no display") << "garbage" << false << 1 << storeFailure;
    QTest::newRow("sound stores, no display") << "" << false << 1 << "Lirn needs a graphical display.";
    QTest::newRow("sound stores, offscreen") << "" << true << -1 << "";
}

void LirnAppTest::binaryReportsBrokenStores() {
    QFETCH(QString, how);
    QFETCH(bool, withDisplay);
    QFETCH(int, status);
    QFETCH(QString, message);
    test::TempXdg xdg;
    damage(xdg.dataHome(), how);

    QProcessEnvironment environment = onFolders(xdg);
    // The displays of the machine running the test are taken away, so withDisplay alone decides.
    // The offscreen platform counts as a display; without one, an inherited QT_QPA_PLATFORM has to
    // go too, or it could count as one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (withDisplay)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));

    QProcess lirn;
    lirn.setProcessEnvironment(environment);
    lirn.start(qEnvironmentVariable("LIRN_BINARY_DIR") + QStringLiteral("/bin/lirn"), {});
    QVERIFY(lirn.waitForStarted());
    // For a status of -1 the time-out is the wanted result, so such a row takes the full 1.5
    // seconds to pass. The other rows end as soon as the process does, with 20 seconds as the
    // limit.
    const bool ended = lirn.waitForFinished(status < 0 ? 1500 : 20000);
    if (status < 0) {
        QVERIFY2(!ended, lirn.readAllStandardError().constData());
        // The child is waited for after the kill, so it is gone before its QProcess and its
        // folders are.
        lirn.kill();
        lirn.waitForFinished();
        return;
    }
    QVERIFY2(ended, "lirn did not end");
    // Checked before the exit code, which means something only when the process did not crash.
    QCOMPARE(lirn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lirn.exitCode(), status);
    QVERIFY2(QString::fromLocal8Bit(lirn.readAllStandardError()).contains(message), qPrintable(message));
}

void LirnAppTest::binaryReportsAWebEngineThatCannotStart_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("its helper program is missing")
        << "helper" << webEngineProblemText(WebEngineProblem::helperMissing);
    // The sandbox refuses to run only for root, so for another user this row does not exist.
    if (geteuid() == 0)
        QTest::newRow("root without the sandbox switch")
            << "root" << webEngineProblemText(WebEngineProblem::sandboxRefusesRoot);
}

// The engine would end the process without a word: the start says why and ends with status 1.
void LirnAppTest::binaryReportsAWebEngineThatCannotStart() {
    QFETCH(QString, how);
    QFETCH(QString, message);
    test::TempXdg xdg;
    QProcessEnvironment environment = onFolders(xdg);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The helper row points the engine at a path where no file is. The root row drops the switch
    // that turns the sandbox off, which the test's own environment may carry.
    if (how == QLatin1String("helper"))
        environment.insert(QStringLiteral("QTWEBENGINEPROCESS_PATH"),
                           xdg.dataHome() + QStringLiteral("/none"));
    else
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    QProcess lirn;
    lirn.setProcessEnvironment(environment);
    lirn.start(qEnvironmentVariable("LIRN_BINARY_DIR") + QStringLiteral("/bin/lirn"), {});
    QVERIFY(lirn.waitForStarted());
    QVERIFY2(lirn.waitForFinished(30000), "lirn did not end");
    const QString errors = QString::fromLocal8Bit(lirn.readAllStandardError());
    QCOMPARE(lirn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lirn.exitCode(), 1);
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

void LirnAppTest::settingsFileProblemsAreSaidAndTheFileKept_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<DefaultsProblem>("problem");
    QTest::newRow("a section cut by damage in the middle") << "damaged" << DefaultsProblem::damaged;
    QTest::newRow("a file that cannot be read") << "unreadable" << DefaultsProblem::unreadable;
    QTest::newRow("a read-only file") << "read-only file" << DefaultsProblem::notWritable;
    QTest::newRow("a read-only folder") << "read-only folder" << DefaultsProblem::notWritable;
    // A damaged file whose copy cannot be kept at first is not written over before it is.
    QTest::newRow("damage in a folder read-only for a while")
        << "damaged, read-only folder" << DefaultsProblem::damaged;
}

// The settings hold the open tabs, saved views and drafts' names: a file that cannot be read
// whole is kept as it was, and the user is told, instead of quietly starting afresh.
void LirnAppTest::settingsFileProblemsAreSaidAndTheFileKept() {
    QFETCH(QString, how);
    QFETCH(DefaultsProblem, problem);
    test::TempXdg xdg;
    const QString folder = xdg.configHome() + QStringLiteral("/Lirn");
    const QString path = folder + QStringLiteral("/Lirn.conf");
    QVERIFY(QDir().mkpath(folder));
    QByteArray bytes("[General]\nlirn.openBoardIDs=8F917767-18C3-4D33-A58F-5B05D66ED72D\n");
    // The text of how is read in parts: "damaged, read-only folder" matches this prefix and also
    // the "read-only folder" ending below, so that row gets both troubles.
    const bool damaged = how.startsWith(QLatin1String("damaged"));
    // The added section header has no closing bracket and holds a zero byte. The length is passed
    // along because a plain C string would end at that byte.
    if (damaged)
        bytes += QByteArray("[lirn.lastBo\0\xff\nsetup.complete=true\n", 33);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // Permissions change only after the file is written. A folder without write permission still
    // lets its files be read, but no file can be created or renamed in it, so no copy can be put
    // beside the original.
    if (how == QLatin1String("unreadable"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    else if (how == QLatin1String("read-only file"))
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    else if (how.endsWith(QLatin1String("read-only folder")))
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Gives empty bytes when the file cannot be opened. The expected bytes are never empty, so an
    // unreadable file fails the comparison.
    const auto fileBytes = [](const QString &name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    {
        test::EnforcedPermissions enforced;
        QVERIFY(enforced.holds());
        LirnApp app;
        QCOMPARE(app.start(), -1);
        QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
        auto *alert = app.window()->findChild<QMessageBox *>(QStringLiteral("settingsProblem"));
        QVERIFY2(alert && alert->isVisible(), "nothing was said");
        QCOMPARE(alert->text(), defaultsProblemText(problem));
        // While the folder is closed no copy can be made, and the alert has to say so. The folder
        // is then opened with the app still running, so the copy can be kept before the write
        // below replaces the file.
        if (how == QLatin1String("damaged, read-only folder")) {
            QVERIFY2(alert->informativeText().contains(QLatin1String("the file is left as it is")),
                     qPrintable(alert->informativeText()));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        }
        // What the app writes from now on never replaces what could not be read.
        app.defaults()->setValue(QStringLiteral("lirn.openBoardIDs"), QString());
        // The result is not checked here: what counts is the bytes on disk, compared once the app
        // is gone.
        app.defaults()->sync();
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (damaged) {
        const QStringList kept = QDir(folder).entryList({QStringLiteral("Lirn.conf.damaged-*")}, QDir::Files);
        // Exactly one copy: the later write must not add a second one. The check also guards
        // first() below against an empty list.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(folder + u'/' + kept.first()), bytes);
    } else {
        // Read permission comes back first, as fileBytes would otherwise return nothing in the
        // unreadable row.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(fileBytes(path), bytes);
    }
}

// A full disk or a folder made read-only while Lirn runs: the tab or setting changed then is
// not lost for want of a later change, and the user knows until it is written.
void LirnAppTest::aSettingsWriteThatFailsIsSaidAndTriedAgain() {
    test::TempXdg xdg;
    const QString folder = xdg.configHome() + QStringLiteral("/Lirn");
    const QString key = QStringLiteral("lirn.openBoardIDs");
    const QString value = QStringLiteral("8F917767-18C3-4D33-A58F-5B05D66ED72D");
    LirnApp app;
    QCOMPARE(app.start(), -1);
    QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
    // A write that succeeds first shows the settings were sound, so the failure below comes from
    // the closed folder.
    QVERIFY(app.defaults()->sync());
    {
        test::EnforcedPermissions enforced;
        QVERIFY(enforced.holds());
        // Closed only after the launch, unlike in the test before, so this is a failed write and
        // not a problem found at start.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        app.defaults()->setValue(key, value);
        QMessageBox *alert = nullptr;
        // The alert comes from the event loop some time after setValue, so it is polled for. The
        // pointer is captured by reference and keeps the box found last for the text check.
        QVERIFY(test::waitUntil([&] {
            alert = app.window()->findChild<QMessageBox *>(QStringLiteral("settingsProblem"));
            return alert && alert->isVisible();
        }));
        QCOMPARE(alert->text(), defaultsProblemText(DefaultsProblem::writeFailed));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        // Written on its own once it can be, with nothing else changed; the alert goes with it.
        QVERIFY(test::waitUntil(
            [&] {
                // Reads the file itself, since asking the settings object could return the value
                // from memory. It is opened anew at each try, until the app's own retry has
                // written the value.
                QFile file(folder + QStringLiteral("/Lirn.conf"));
                return file.open(QIODevice::ReadOnly) && file.readAll().contains(value.toUtf8());
            },
            20000));
        // Hiding the alert would not be enough: findChild returns null only once no box of that
        // name is left below the window.
        QVERIFY(test::waitUntil(
            [&] { return !app.window()->findChild<QMessageBox *>(QStringLiteral("settingsProblem")); }));
    }
}

// The window shows the canvas page once a board is open.
LIRN_CANVAS_PAGE_TEST_MAIN(LirnAppTest)
#include "tst_lirnapp.moc"
