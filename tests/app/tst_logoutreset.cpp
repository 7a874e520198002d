#include "app/LirnApp.h"
#include "app/LirnMainWindow.h"
#include "app/QuitController.h"
#include "browse/BrowseAlbumCache.h"
#include "browse/BrowseArtwork.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasUrlSchemes.h"
#include "core/Defaults.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "research/OmbrelResearchService.h"
#include "sonicmap/EmbeddingService.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/AppleMusicFake.h"
#include "support/TempXdg.h"
#include "support/WebSignInFake.h"
#include "ui/onboarding/FirstLaunchView.h"
#include "ui/onboarding/LibrarySetup.h"
#include "ui/onboarding/SetupActionButton.h"
#include "ui/signin/AppleMusicSignInDialog.h"
#include "ui/signin/SignInCoordinator.h"
#include "ui/signin/SignInSettingsKeys.h"
#include "ui/signin/WebSignInDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <unistd.h>

using namespace lirn;

/// The log-out reset on real store files, settings and a throwaway keyring.
class LogOutResetTest : public QObject {
    Q_OBJECT

    /// A workspace with one board and an account signed in to the loopback service.
    void prepare(const test::TempXdg &xdg, const test::AppleMusicFake &service) {
        auto storage = LirnStorage::open(xdg.dataHome());
        QVERIFY(storage);
        (*storage)->workspace().insert(CanvasBoard(QStringLiteral("Board 1"), QString(), QString()));
        QVERIFY((*storage)->workspace().save());
        applemusic::AppleMusicTokenStore tokens;
        QVERIFY(QCoro::waitFor(tokens.setDeveloperToken(test::AppleMusicFake::developerToken())).ok());
        QVERIFY(QCoro::waitFor(tokens.setMusicUserToken(test::AppleMusicFake::musicUserToken())).ok());
        Defaults settings;
        settings.setValue(QStringLiteral("lirn.appearance"), QStringLiteral("Dark"));
        settings.setValue(applemusic::AppleMusicClient::baseUrlKey(), service.baseURL().toString());
        QVERIFY(settings.sync());
    }

    static void launch(LirnApp &app) {
        QCOMPARE(app.start(), -1);
        QVERIFY(app.hasLaunched() || QSignalSpy(&app, &LirnApp::launched).wait(10000));
    }

private slots:
    void browseCachesAreEmptiedByTheReset() {
        test::TempXdg xdg;
        test::AppleMusicFake service;
        prepare(xdg, service);
        if (QTest::currentTestFailed())
            return;
        LirnApp app;
        launch(app);

        // First of the tests, so that the shared caches make their folders in this one's home.
        // An artist's albums in memory and on disk, and a Discover cover read back from its file.
        BrowseAlbumCache &albums = BrowseAlbumCache::shared();
        MusicItemSummary album;
        album.id = QStringLiteral("1");
        album.kind = CanvasNodeKind::album;
        album.title = QStringLiteral("Blue Hours");
        album.subtitle = QStringLiteral("Mara");
        const BrowseAlbums known{{album}, {}, std::nullopt};
        const QString key = QStringLiteral("mara");
        albums.store(known, key, albums.generation()).waitForFinished();
        QFuture<std::optional<BrowseAlbums>> before = albums.load(key);
        before.waitForFinished();
        QCOMPARE(before.result(), std::optional<BrowseAlbums>(known));
        QVERIFY(QFile::exists(albums.fileURL(QStringLiteral("catalog:") + key)));

        BrowseArtwork &artwork = BrowseArtwork::shared();
        const QUrl cover(QStringLiteral("https://img.example/blue-hours.jpg"));
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        const QString coverFile = artwork.coverFileMap({cover}).value(cover);
        QVERIFY(QDir().mkpath(QFileInfo(coverFile).path()));
        QFile file(coverFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QCoro::waitFor(artwork.prepareDiscoverCovers({cover}));
        QVERIFY(artwork.cachedCover(cover));

        const QStringList failures = QCoro::waitFor(app.performReset());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        QFuture<std::optional<BrowseAlbums>> after = albums.load(key);
        after.waitForFinished();
        QCOMPARE(after.result(), std::nullopt);
        QVERIFY(!QFile::exists(albums.fileURL(QStringLiteral("catalog:") + key)));
        QVERIFY(!artwork.cachedCover(cover));
        QVERIFY(!QFile::exists(coverFile));
    }

    void removesEverythingAndShowsWhatRemained_data() {
        QTest::addColumn<bool>("obstacles");
        QTest::newRow("everything removable") << false;
        QTest::newRow("boards held by the store, preferences unwritable") << true;
    }
    void removesEverythingAndShowsWhatRemained() {
        QFETCH(bool, obstacles);
        test::TempXdg xdg;
        test::AppleMusicFake service;
        prepare(xdg, service);
        if (QTest::currentTestFailed())
            return;
        // The launch's library import still waits on its songs when the user logs out.
        service.holdAnswers(QStringLiteral("/v1/me/library/songs"));
        LirnApp app;
        launch(app);
        QVERIFY(!app.isShowingSetup());
        QVERIFY(app.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        QSignalSpy asked(&service, &test::LoopbackHttpServer::requestReceived);
        while (service.keptAnswerCount() == 0 && asked.wait(10000)) {
        }
        QVERIFY(app.music()->library()->isLoadingLibrary());

        if (obstacles) {
            // A store that refuses one kind of deletion, and a settings file that cannot be written.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("obstacle"));
            db.setDatabaseName(LirnStorage::workspaceStorePath(xdg.dataHome()));
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER keep_boards BEFORE DELETE ON "
                                                      "CanvasBoard BEGIN SELECT RAISE(ABORT, 'kept'); END")));
            db.close();
            QVERIFY(QFile::remove(Defaults::standardPath()));
            QVERIFY(QDir().mkpath(Defaults::standardPath()));
        }

        // A play request on its way when the user logs out must not start the old account's music.
        const CancelToken playRequest = app.music()->playback()->activePlayRequest();
        QVERIFY(!playRequest.isCancelled());
        QPointer<OmbrelResearchService> oldResearch = app.research();
        QPointer<EmbeddingService> oldEmbedding = app.embedding();
        QSignalSpy finished(&app, &LirnApp::resetFinished);
        const QStringList failures = QCoro::waitFor(app.performReset());
        QCOMPARE(finished.count(), 1);
        QVERIFY(app.isShowingSetup());
        QVERIFY(qobject_cast<FirstLaunchView *>(app.window()->content()));
        // Nothing of the old account loads any more, so the setup's button shows, and the
        // keyboard is on it, not lost with the board that left: Space and Return reach it, and
        // its ring shows where the keyboard is.
        QVERIFY(!app.music()->library()->isLoadingLibrary());
        auto *primary = qobject_cast<SetupActionButton *>(app.window()->focusWidget());
        QVERIFY(primary);
        QVERIFY(primary->isVisible());
        QCOMPARE(primary->text(), QStringLiteral("Connect Apple Music"));
        // The setup has no title bar of its own drawn: the system's frame is back.
        QVERIFY(!app.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The setup shows, so the quit path holds no content: quitting ends at once.
        QCOMPARE(app.quitController()->content(), nullptr);
        // The research and sonic map services are new objects.
        QVERIFY(!oldResearch && !oldEmbedding);
        QVERIFY(playRequest.isCancelled());
        QVERIFY(app.research() && app.embedding() && app.bridge());

        StoreContext &workspace = app.storage()->workspace();
        QCOMPARE(*workspace.count<CanvasNode>(), 0);
        applemusic::AppleMusicTokenStore tokens;
        QVERIFY(QCoro::waitFor(tokens.load()).ok());
        QVERIFY(!tokens.hasDeveloperToken() && !tokens.hasMusicUserToken());
        QVERIFY(!app.defaults()->boolean(QStringLiteral("setup.complete"), true));
        QVERIFY(!app.defaults()->boolean(QStringLiteral("music.connected"), true));
        QVERIFY(!app.defaults()->contains(QStringLiteral("lirn.appearance")));

        auto *shown = app.window()->findChild<QMessageBox *>(QStringLiteral("resetFailures"));
        if (!obstacles) {
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
            QCOMPARE(*workspace.count<CanvasBoard>(), 0);
            QVERIFY(!shown);
            return;
        }
        QCOMPARE(*workspace.count<CanvasBoard>(), 1);
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures.first(), QStringLiteral("Your boards"));
        QVERIFY(failures.last().startsWith(QStringLiteral("Your preferences")));
        QVERIFY(shown);
        for (const QString &failure : failures)
            QVERIFY(shown->informativeText().contains(failure));
    }

    // After the reset the same user signs in again from the setup: the service's own developer
    // token pasted, the web sign-in, and the account is back, its library loading.
    void signsInAgainAfterTheReset() {
        test::TempXdg xdg;
        test::AppleMusicFake service;
        prepare(xdg, service);
        if (QTest::currentTestFailed())
            return;
        test::WebSignInFake web;
        web.setMusicUserToken(test::AppleMusicFake::musicUserToken());
        LirnApp app;
        launch(app);
        const QStringList failures = QCoro::waitFor(app.performReset());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        QVERIFY(app.isShowingSetup());
        // The reset took the addresses with the other settings; the user's are loopback ones.
        app.defaults()->setValue(applemusic::AppleMusicClient::baseUrlKey(), service.baseURL().toString());
        app.defaults()->setValue(signin::musicKitScriptURLKey(), web.scriptURL().toString());

        auto *connect = qobject_cast<SetupActionButton *>(app.window()->focusWidget());
        QVERIFY(connect);
        QSignalSpy shown(app.signIn(), &signin::SignInCoordinator::dialogShown);
        QTest::keyClick(connect, Qt::Key_Space);
        QVERIFY(shown.count() == 1 || shown.wait(10000));
        signin::AppleMusicSignInDialog *dialog = app.signIn()->dialog();
        QVERIFY(dialog);
        dialog->setPastedDeveloperToken(test::AppleMusicFake::developerToken());
        dialog->startWebSignIn();
        QVERIFY2(dialog->errorText().isEmpty(), qPrintable(dialog->errorText()));
        QVERIFY(dialog->webSignIn());
        QSignalSpy received(dialog->webSignIn(), &signin::WebSignInDialog::musicUserTokenReceived);
        QVERIFY(received.wait(20000));
        QVERIFY(QCoro::waitFor(dialog->saveTokens()));
        QVERIFY(app.music()->isAuthorized() ||
                QSignalSpy(app.music(), &MusicService::authorizationStatusChanged).wait(10000));
        const QString songs = QStringLiteral("/v1/me/library/songs");
        QSignalSpy asked(&service, &test::LoopbackHttpServer::requestReceived);
        while (service.requestsTo(songs).isEmpty() && asked.wait(10000)) {
        }
        QVERIFY(!service.requestsTo(songs).isEmpty());
        QCOMPARE(service.requestsTo(songs).last().header("Authorization"),
                 "Bearer " + test::AppleMusicFake::developerToken().toUtf8());
        // The import the sign-in started runs to its end before the app goes.
        LibrarySetup *setup = app.librarySetup();
        QSignalSpy busy(setup, &LibrarySetup::busyChanged);
        while (setup->busy() && busy.wait(20000)) {
        }
        QVERIFY(!setup->busy());
    }

    // A damaged settings file is kept aside at start; that copy is the user's settings too.
    void aKeptCopyOfDamagedSettingsGoesWithTheRest() {
        test::TempXdg xdg;
        test::AppleMusicFake service;
        prepare(xdg, service);
        if (QTest::currentTestFailed())
            return;
        {
            QFile file(Defaults::standardPath());
            QVERIFY(file.open(QIODevice::Append));
            file.write("[views.8F917767-18C3-4D33-A58F-5B05D66ED72D\n");
        }
        const QDir folder = QFileInfo(Defaults::standardPath()).dir();
        const QStringList pattern{QStringLiteral("Lirn.conf.damaged-*")};
        LirnApp app;
        launch(app);
        QVERIFY(!folder.entryList(pattern, QDir::Files).isEmpty());
        const QStringList failures = QCoro::waitFor(app.performReset());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
        QVERIFY2(folder.entryList(pattern, QDir::Files).isEmpty(),
                 qPrintable(folder.entryList(pattern, QDir::Files).join(u' ')));
    }

    void cancelLeavesEverything() {
        test::TempXdg xdg;
        test::AppleMusicFake service;
        prepare(xdg, service);
        if (QTest::currentTestFailed())
            return;
        LirnApp app;
        launch(app);
        app.resetLocalData();
        QMessageBox *confirm = nullptr;
        for (QMessageBox *box : app.window()->findChildren<QMessageBox *>())
            if (box->text() == QStringLiteral("Log Out & Reset Local Data?"))
                confirm = box;
        QVERIFY(confirm);
        QVERIFY(confirm->informativeText().startsWith(QStringLiteral("This removes all local boards")));
        confirm->button(QMessageBox::Cancel)->click();
        QTest::qWait(0);
        QVERIFY(!app.isShowingSetup());
        QCOMPARE(*app.storage()->workspace().count<CanvasBoard>(), 1);
        QCOMPARE(app.defaults()->string(QStringLiteral("lirn.appearance")), QStringLiteral("Dark"));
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
    LogOutResetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logoutreset.moc"
