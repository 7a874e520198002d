/*
 * Checks that a note added in the page just before quitting ends up in the stored board, and that
 * a save the store refuses keeps the app open. Each test fills a temporary data folder with one
 * board and two account tokens, brings up the app until its page holds that board, adds the note
 * by script and then asks to quit. The result is read back through a newly opened store, so it
 * shows what reached the disk and not what the app holds in memory. The menu, window and failure
 * tests drive an app object in this process, while the signal test starts the built program and
 * reaches its page over the remote debugging port.
 */
#include "DevToolsPage.h"
#include "app/LirnApp.h"
#include "app/LirnMainWindow.h"
#include "app/MainMenuBar.h"
#include "app/QuitController.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/TempXdg.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace lirn;

/// Quitting with an edit the page has not reported yet: by the menu and by closing the window in
/// this process, and by SIGTERM to a running lirn.
class QuitTest : public QObject {
    Q_OBJECT

    /// One stored board and a signed-in account, so that the main window shows that board.
    QUuid prepare(const test::TempXdg &xdg) {
        // The storage object is local, so it is gone by the time a test starts the app on the same
        // folder.
        auto storage = LirnStorage::open(xdg.dataHome());
        // QVERIFY expands to a plain return, which a function returning QUuid cannot contain,
        // hence the lambda. A failure leaves only the lambda, so callers ask currentTestFailed()
        // afterwards.
        [&] { QVERIFY(storage); }();
        CanvasBoard board(QStringLiteral("Board 1"), QString(), QString());
        (*storage)->workspace().insert(board);
        [&] { QVERIFY((*storage)->workspace().save()); }();
        applemusic::AppleMusicTokenStore tokens;
        [&] {
            QVERIFY(QCoro::waitFor(tokens.setDeveloperToken(QStringLiteral("dev"))).ok());
            QVERIFY(QCoro::waitFor(tokens.setMusicUserToken(QStringLiteral("user"))).ok());
        }();
        return board.id;
    }

    // Gives the board's document as stored on disk, or nullopt when the store does not open, the
    // fetch fails or no board has this id.
    static std::optional<QString> storedDocument(const QString &dataHome, const QUuid &id) {
        auto storage = LirnStorage::open(dataHome);
        if (!storage)
            return std::nullopt;
        auto board = (*storage)->workspace().fetchOne<CanvasBoard>(id);
        if (!board || !board.value())
            return std::nullopt;
        return board.value()->tldrawSnapshotJSON;
    }

    /// Starts the app in this process and waits until its page shows the board.
    static void launchWithPage(LirnApp &app) {
        QCOMPARE(app.start(), -1);
        // This test's own event loop must keep running after the app decides to exit.
        app.quitController()->setExit([](int) {});
        // The signal may already have been sent during start(), where a spy made now would miss
        // it, so the flag is asked first.
        QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
        QVERIFY(!app.isShowingSetup());
        // A ready page is not enough: the note must go into the stored board, so a current board
        // is awaited too.
        QVERIFY(QTest::qWaitFor([&] { return app.bridge()->isReady() && app.bridge()->currentBoardID(); },
                                30000));
    }

private slots:
    void menuAndWindowCloseStoreTheEdit_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu Quit") << "menu";
        QTest::newRow("window close") << "close";
    }
    void menuAndWindowCloseStoreTheEdit() {
        QFETCH(QString, how);
        test::TempXdg xdg;
        const QUuid id = prepare(xdg);
        LirnApp app;
        launchWithPage(app);
        if (QTest::currentTestFailed())
            return;
        app.bridge()->runScript(QStringLiteral("window.lirnBridge.addNote()"));
        // The spy is attached before the quit is triggered, because the signal may come while
        // trigger() or close() is still running. The count check below covers that case, and
        // wait() the later one.
        QSignalSpy quitting(app.quitController(), &QuitController::quitting);
        if (how == QLatin1String("menu"))
            app.menus()->item(QStringLiteral("Lirn"), QStringLiteral("Quit Lirn"))->trigger();
        else
            app.window()->close();
        QVERIFY(quitting.count() == 1 || quitting.wait(20000));
        const auto document = storedDocument(xdg.dataHome(), id);
        QVERIFY(document);
        // The quotes are part of the search, so it matches the whole JSON string "note" and not a
        // longer word containing it.
        QVERIFY(document->contains(QStringLiteral("\"note\"")));
    }

    void failedSaveCancelsTheQuit() {
        test::TempXdg xdg;
        const QUuid id = prepare(xdg);
        LirnApp app;
        launchWithPage(app);
        if (QTest::currentTestFailed())
            return;
        // The store refuses to change the board, so the page's document cannot be stored.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuse"));
        db.setDatabaseName(LirnStorage::workspaceStorePath(xdg.dataHome()));
        QVERIFY(db.open());
        // The trigger is kept in the database file, so it outlives this connection and also acts
        // on the app's own. RAISE(ABORT) makes each UPDATE of the table fail, while reads still
        // work. It is added after the launch, so the board has loaded normally by then.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER keep_board BEFORE UPDATE ON CanvasBoard "
                                                  "BEGIN SELECT RAISE(ABORT, 'kept'); END")));
        db.close();
        app.bridge()->runScript(QStringLiteral("window.lirnBridge.addNote()"));
        // Both spies exist before the request, so an outcome signalled inside requestQuit() is
        // counted as well.
        QSignalSpy cancelled(app.quitController(), &QuitController::quitCancelled);
        QSignalSpy quitting(app.quitController(), &QuitController::quitting);
        app.quitController()->requestQuit();
        QVERIFY(cancelled.count() == 1 || cancelled.wait(20000));
        QCOMPARE(quitting.count(), 0);
        QVERIFY(!app.quitController()->isQuitting());
        QVERIFY(app.window()->isVisible());
        bool alerted = false;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                alerted = alerted || (box->text() == QuitController::failureText() &&
                                      box->informativeText() == QuitController::failureInformativeText());
        QVERIFY(alerted);
        QVERIFY(!storedDocument(xdg.dataHome(), id).value_or(QString()).contains(QStringLiteral("\"note\"")));
    }

    void sigtermStoresTheEditAndExitsCleanly() {
        test::TempXdg xdg;
        const QUuid id = prepare(xdg);
        if (QTest::currentTestFailed())
            return;
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe is closed again so that the program
        // can listen on that number.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();

        QProcess lirn;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
                           QStringLiteral("127.0.0.1:%1").arg(port));
        // Chromium refuses to run as root with its sandbox on.
        if (::getuid() == 0)
            environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        lirn.setProcessEnvironment(environment);
        lirn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lirn.start(qEnvironmentVariable("LIRN_BINARY_DIR") + QStringLiteral("/bin/lirn"), {});
        QVERIFY(lirn.waitForStarted());

        std::optional<QUrl> address;
        // The program needs time to open its debugging port and page, so the search is repeated,
        // and the lambda keeps the address it finds.
        QVERIFY(QTest::qWaitFor([&] { return (address = test::DevToolsPage::findPage(port)).has_value(); },
                                60000));
        test::DevToolsPage page;
        QVERIFY(page.open(*address));
        // The page shows the stored board once the app has loaded it (an empty board may be discarded).
        const QString shown =
            QStringLiteral("!!(window.lirnBridge && window.lirnBridge.canDiscardDraft('%1'))")
                .arg(id.toString(QUuid::WithoutBraces));
        // An evaluation without a result becomes a null value, which toBool() reads as false, so
        // the wait simply tries again.
        QVERIFY(QTest::qWaitFor([&] { return page.evaluate(shown).value_or(QJsonValue()).toBool(); }, 60000));
        // The comma expression makes the script yield true once addNote() has returned, whatever
        // that call itself gives.
        QVERIFY(page.evaluate(QStringLiteral("window.lirnBridge.addNote(), true"))
                    .value_or(QJsonValue())
                    .toBool());

        ::kill(pid_t(lirn.processId()), SIGTERM);
        QVERIFY(lirn.waitForFinished(60000));
        // A process killed by an unhandled SIGTERM would be reported as CrashExit, so NormalExit
        // shows that the program caught the signal and ended by itself.
        QCOMPARE(lirn.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lirn.exitCode(), 0);
        const auto document = storedDocument(xdg.dataHome(), id);
        QVERIFY(document);
        QVERIFY(document->contains(QStringLiteral("\"note\"")));
    }
};

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs custom URL schemes registered before the application object is created.
    lirn::registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    QuitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
