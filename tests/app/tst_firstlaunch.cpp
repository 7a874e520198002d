#include "app/AboutWindow.h"
#include "app/LirnApp.h"
#include "app/LirnMainWindow.h"
#include "app/MainMenuBar.h"
#include "app/QuitController.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "support/AppleMusicFake.h"
#include "support/WebSignInFake.h"
#include "ui/drawer/DrawerSettingsKeys.h"
#include "ui/onboarding/FirstLaunchView.h"
#include "ui/onboarding/LibrarySetup.h"
#include "ui/onboarding/SetupActionButton.h"
#include "ui/onboarding/WelcomeCovers.h"
#include "ui/signin/AppleMusicSignInDialog.h"
#include "ui/signin/SignInCoordinator.h"
#include "ui/signin/SignInSettingsKeys.h"
#include "ui/signin/WebSignInDialog.h"
#include "ui/window/BoardSaving.h"
#include "ui/window/BoardTabs.h"
#include "ui/window/ContentView.h"
#include "ui/window/PaletteColor.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

using namespace lirn;

/// A first launch from nothing, against the loopback Apple Music fakes and a throwaway keyring:
/// connect Apple Music through the sign-in, watch the import, pass the AI step, land in the
/// main window; the next launch goes straight there.
class FirstLaunchTest : public QObject {
    Q_OBJECT
    // A developer token of the shape a pasted one must have, which the API fake accepts.
    const QString m_developerToken = QStringLiteral("eyJhbGciOiJFUzI1NiJ9.eyJpc3MiOiJUIn0.c2lnbmF0dXJl");

    FirstLaunchView *firstLaunchView(LirnApp &app) {
        return qobject_cast<FirstLaunchView *>(app.window()->content());
    }

private slots:
    void initTestCase() {
        // The keyring wrapper gives this process its own HOME and XDG folders.
        applemusic::AppleMusicTokenStore tokens;
        QVERIFY(QCoro::waitFor(tokens.clear()).ok());
    }

    void menusAndAboutWhileTheSetupShows() {
        LirnApp app;
        QCOMPARE(app.start(), -1);
        QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
        QVERIFY(app.isShowingSetup());
        MainMenuBar *menus = app.menus();
        struct Expect {
            const char *menu, *title;
            QKeySequence keys;
            bool enabled;
        };
        const QList<Expect> items{
            {"Lirn", "Check for Updates…", {}, false},
            {"Lirn", "Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
            {"File", "New Board", QKeySequence(Qt::CTRL | Qt::Key_T), true},
            {"File", "Close Window", QKeySequence(Qt::CTRL | Qt::Key_W), true},
            {"File", "Add Note Card", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), false},
            {"Canvas", "Quick Search", QKeySequence(Qt::CTRL | Qt::Key_K), false},
            {"Canvas", "All Boards", QKeySequence(Qt::CTRL | Qt::Key_B), true},
            {"Canvas", "Zoom In", QKeySequence(Qt::CTRL | Qt::Key_Equal), false},
            {"Playback", "Jump to Track", QKeySequence(Qt::CTRL | Qt::Key_J), false},
            {"Playback", "Next Track", QKeySequence(Qt::CTRL | Qt::Key_Right), true},
        };
        for (const Expect &expect : items) {
            QAction *item = menus->item(QString::fromUtf8(expect.menu), QString::fromUtf8(expect.title));
            QVERIFY2(item, expect.title);
            QCOMPARE(item->shortcut(), expect.keys);
            QVERIFY2(item->isEnabled() == expect.enabled, expect.title);
        }
        // Nothing answers commands while the setup stands in for the main content.
        QSignalSpy posted(&app, &LirnApp::commandPosted);
        menus->itemPosting(QStringLiteral("lirn.newBoard"))->trigger();
        QCOMPARE(posted.count(), 0);

        // "About Lirn" twice shows one window, of a fixed size, with the version line.
        menus->item(QStringLiteral("Lirn"), QStringLiteral("About Lirn"))->trigger();
        QPointer<AboutWindow> about = app.aboutWindow();
        menus->item(QStringLiteral("Lirn"), QStringLiteral("About Lirn"))->trigger();
        QCOMPARE(app.aboutWindow(), about.data());
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->size(), QSize(320, 248));
        QCOMPARE(AboutWindow::versionText(), QStringLiteral("Version 0.1.0 (1)"));
        QVERIFY(!about->updateButton()->isEnabled());
        about->close();
    }

    // The stored icon theme and appearance hold from the first frame of the setup, and an
    // alert opened over it (the log-out confirmation) follows the appearance too.
    void storedIconAndAppearanceFromTheFirstFrame() {
        {
            Defaults defaults;
            defaults.setValue(DrawerSettingsKeys::appIcon, QStringLiteral("cobaltShutter"));
            defaults.setValue(windowkeys::appearance, QStringLiteral("Dark"));
            QVERIFY(defaults.sync());
        }
        {
            LirnApp app;
            QCOMPARE(app.start(), -1);
            QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
            QVERIFY(app.isShowingSetup());
            QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage(),
                     QIcon(QStringLiteral(":/appicons/AppIconCobaltShutter.svg")).pixmap(32, 32).toImage());
            QCOMPARE(app.window()->palette().color(QPalette::Window),
                     paletteColor(PaletteColor::appBackground, true));
            // The first-launch screen inside it is drawn dark too: its backdrop and its texts.
            FirstLaunchView *view = firstLaunchView(app);
            QCOMPARE(view->covers()->palette().color(QPalette::Window),
                     paletteColor(PaletteColor::appBackground, true));
            app.resetLocalData();
            QMessageBox *confirm = app.window()->findChild<QMessageBox *>();
            QVERIFY(confirm);
            QCOMPARE(confirm->palette().color(QPalette::Window),
                     paletteColor(PaletteColor::appBackground, true));
            QCOMPARE(confirm->palette().color(QPalette::WindowText),
                     paletteColor(PaletteColor::textPrimary, true));
            confirm->button(QMessageBox::Cancel)->click();
        }
        Defaults defaults;
        defaults.remove(DrawerSettingsKeys::appIcon);
        defaults.remove(windowkeys::appearance);
        QVERIFY(defaults.sync());
    }

    void connectImportAndOpenTheMainWindow() {
        test::AppleMusicFake api;
        api.setAcceptedTokens(m_developerToken, test::AppleMusicFake::musicUserToken());
        api.delayResponses(QStringLiteral("/v1/me/library/songs"), 500);
        test::WebSignInFake web;
        web.setMusicUserToken(test::AppleMusicFake::musicUserToken());
        {
            Defaults settings;
            settings.setValue(applemusic::AppleMusicClient::baseUrlKey(), api.baseURL().toString());
            settings.setValue(signin::musicKitScriptURLKey(), web.scriptURL().toString());
            QVERIFY(settings.sync());
        }

        LirnApp app;
        QCOMPARE(app.start(), -1);
        QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
        QVERIFY(app.isShowingSetup());
        FirstLaunchView *view = firstLaunchView(app);
        QVERIFY(view);
        QCOMPARE(view->primaryButtonText(), QStringLiteral("Connect Apple Music"));

        // The button leads to the sign-in, which stands in for the system's prompt.
        QSignalSpy shown(app.signIn(), &signin::SignInCoordinator::dialogShown);
        QSignalSpy counts(app.music()->library(), &MusicLibrary::importCountsChanged);
        QStringList headlinesDuringImport;
        connect(app.music()->library(), &MusicLibrary::importCountsChanged, this, [&] {
            if (app.music()->library()->isLoadingLibrary())
                headlinesDuringImport.append(view->headlineText());
        });
        view->primaryAction();
        view->primaryAction(); // a second press while the first runs starts nothing more
        QVERIFY(shown.count() == 1 || shown.wait(10000));
        QCOMPARE(shown.count(), 1);
        QVERIFY(view->primaryButtonText().isEmpty()); // a small progress indicator stands there
        signin::AppleMusicSignInDialog *dialog = app.signIn()->dialog();
        dialog->setPastedDeveloperToken(m_developerToken);
        dialog->startWebSignIn();
        QVERIFY(dialog->webSignIn());
        QSignalSpy received(dialog->webSignIn(), &signin::WebSignInDialog::musicUserTokenReceived);
        QVERIFY(received.wait(20000));
        QVERIFY(QCoro::waitFor(dialog->saveTokens()));
        // As the window system does when the dialog closes: the main window is active again,
        // while the import still runs.
        app.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.window()));

        // The import runs with live counts, then the view shows the finished library.
        QVERIFY(QTest::qWaitFor(
            [&] { return app.librarySetup()->attempted() && !app.librarySetup()->busy(); }, 30000));
        QVERIFY2(
            counts.count() > 0,
            qPrintable(QStringLiteral("status %1, error %2, failed %3")
                           .arg(int(app.music()->authorizationStatus()))
                           .arg(app.music()->lastError().value_or(QString()))
                           .arg(app.music()->library()->failedLibraryRequests().join(QLatin1Char(',')))));
        QVERIFY(!headlinesDuringImport.isEmpty());
        QCOMPARE(headlinesDuringImport.first(), QStringLiteral("Importing your library"));
        QVERIFY(app.music()->library()->failedLibraryRequests().isEmpty());
        QCOMPARE(view->headlineText(), QStringLiteral("Your library is ready"));
        QVERIFY(!app.music()->library()->libraryAlbums().isEmpty());
        QCOMPARE(view->countText(QStringLiteral("albums")),
                 QLocale().toString(app.music()->library()->libraryAlbums().size()));
        QCOMPARE(view->primaryButtonText(), QStringLiteral("Continue"));
        // The button hid while the import ran; back, it has the keyboard again (Space, its ring).
        QCOMPARE(QApplication::focusWidget(), view->primaryButton());
        QCOMPARE(app.defaults()->boolean(QStringLiteral("music.connected")), true);

        // Continue → the AI step; Back returns; the finish button opens the main window.
        view->primaryAction();
        QVERIFY(app.music()->library()->didLoadDuringSetup());
        QVERIFY(view->isShowingAIStep());
        QWidget *keyboard = QApplication::focusWidget();
        QVERIFY(keyboard && keyboard->isVisible() && view->isAncestorOf(keyboard));
        view->backButton()->click();
        QVERIFY(!view->isShowingAIStep());
        view->primaryAction();
        QVERIFY(view->isShowingAIStep());
        QCOMPARE(view->finishButton()->text(), QStringLiteral("Open Lirn"));
        view->finishButton()->click();
        QVERIFY(!app.isShowingSetup());
        QVERIFY(app.defaults()->boolean(QStringLiteral("setup.complete")));

        // The main window's content answers the menus: a new board opens on the canvas page.
        ContentView *content = app.contentView();
        QVERIFY(content);
        QCOMPARE(app.window()->content(), content);
        QCOMPARE(app.quitController()->content(), content);
        QVERIFY(app.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        QSignalSpy posted(&app, &LirnApp::commandPosted);
        app.menus()->itemPosting(QStringLiteral("lirn.newBoard"))->trigger();
        QCOMPARE(posted.count(), 1);
        QCOMPARE(content->saving().boards().size(), 1);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return content->isBoardShowing() && app.bridge()->isReady() &&
                       app.bridge()->currentBoardID() == content->tabs().selectedBoardID();
            },
            30000));
    }

    void nextLaunchGoesStraightToTheMainWindow() {
        LirnApp app;
        QCOMPARE(app.start(), -1);
        QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
        QVERIFY(!app.isShowingSetup());
        QVERIFY(app.contentView());
        QCOMPARE(app.contentView()->saving().boards().size(), 1);
    }
};

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The browse screen and research never reach the maker's shared server from a test.
    qputenv("LIRN_KNOWLEDGE_DISABLE", "1");
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    lirn::registerCanvasUrlSchemes();
    QApplication application(argc, argv);
    FirstLaunchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstlaunch.moc"
