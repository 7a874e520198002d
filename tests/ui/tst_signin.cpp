#include "LayoutAudit.h"

#include "core/Defaults.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "platform/network/SharedNetwork.h"
#include "support/AppleMusicFake.h"
#include "support/ClusterSamples.h"
#include "support/TempXdg.h"
#include "support/WebSignInFake.h"
#include "ui/signin/AppleMusicSignInDialog.h"
#include "ui/signin/SignInCoordinator.h"
#include "ui/signin/SignInSettingsKeys.h"
#include "ui/signin/WebSignInDialog.h"
#include "ui/signin/WebSignInReceiver.h"
#include "ui/window/PaletteColor.h"
#include "ui/window/Theme.h"
#include "ui/window/WindowSettingsKeys.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <unistd.h>

using namespace lirn;
using namespace lirn::applemusic;
using namespace lirn::signin;

namespace {

const QString service = QStringLiteral("lirn.test.signin");

QString writeKeyFile(const QTemporaryDir &dir, EVP_PKEY *key) {
    const QString path = dir.filePath(QStringLiteral("AuthKey_ABC123DEFG.p8"));
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    return path;
}

QJsonObject tokenPart(const QString &token, int index) {
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(token.split(QLatin1Char('.')).value(index).toLatin1(),
                                      QByteArray::Base64UrlEncoding))
        .object();
}

/// The colour of a computed style ("rgb(12, 34, 56)").
QColor cssColor(const QString &text) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(rgba?\((\d+),\s*(\d+),\s*(\d+))")).match(text);
    return m.hasMatch() ? QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                        : QColor();
}

QVariant evaluate(QWebEnginePage *page, const QString &script) {
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, 10000))
        return {};
    return answer->value_or(QVariant());
}

} // namespace

class SignInTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempXdg> m_xdg;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<test::WebSignInFake> m_web;
    std::unique_ptr<AppleMusicTokenStore> m_tokens;

    /// Runs the web sign-in of the dialog against the fake and waits for its token.
    void signInOnTheWeb(AppleMusicSignInDialog &dialog) {
        dialog.startWebSignIn();
        QVERIFY2(dialog.errorText().isEmpty(), qPrintable(dialog.errorText()));
        QVERIFY(dialog.webSignIn());
        QSignalSpy popup(dialog.webSignIn(), &WebSignInDialog::popupOpened);
        // The pop-up opens centred on the outermost window of the sign-in (here the sign-in
        // dialog itself), inside the screen.
        QRect placed, over;
        connect(dialog.webSignIn(), &WebSignInDialog::popupOpened, this, [&] {
            over = dialog.frameGeometry();
            if (dialog.webSignIn()->popup())
                placed = dialog.webSignIn()->popup()->frameGeometry();
        });
        QSignalSpy received(dialog.webSignIn(), &WebSignInDialog::musicUserTokenReceived);
        QVERIFY(received.wait(20000));
        QCOMPARE(popup.count(), 1);
        const QRect screen = dialog.screen()->availableGeometry();
        QVERIFY2(screen.contains(placed.topLeft()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(placed.x())
                                                                   .arg(placed.y())
                                                                   .arg(placed.width())
                                                                   .arg(placed.height())));
        if (placed.width() <= screen.width())
            QVERIFY(screen.left() <= placed.left() && placed.right() <= screen.right());
        if (placed.height() <= screen.height())
            QVERIFY(placed.bottom() <= screen.bottom());
        if (over.center().x() - placed.width() / 2 >= screen.left() &&
            over.center().x() + placed.width() / 2 <= screen.right())
            QVERIFY2(
                qAbs(placed.center().x() - over.center().x()) <= 2,
                qPrintable(QStringLiteral("%1 against %2").arg(placed.center().x()).arg(over.center().x())));
        QVERIFY(dialog.hasMusicUserToken());
    }

    QPair<QString, QString> storedTokens() {
        AppleMusicTokenStore reader(service, nullptr);
        [&]() { QVERIFY(QCoro::waitFor(reader.load()).ok()); }();
        return {reader.developerToken(), reader.musicUserToken()};
    }

private slots:
    void init() {
        m_xdg = std::make_unique<test::TempXdg>();
        m_defaults = std::make_unique<Defaults>();
        m_web = std::make_unique<test::WebSignInFake>();
        QVERIFY(m_web->isListening());
        m_defaults->setValue(musicKitScriptURLKey(), m_web->scriptURL().toString());
        m_tokens = std::make_unique<AppleMusicTokenStore>(service, nullptr);
        QVERIFY(QCoro::waitFor(m_tokens->clear()).ok());
    }
    void cleanup() {
        m_tokens.reset();
        m_web.reset();
        m_defaults.reset();
        m_xdg.reset();
    }

    void pastedTokenAndWebSignInAreStored() {
        const QString pasted =
            QStringLiteral("eyJhbGciOiJFUzI1NiIsImtpZCI6IksifQ.eyJpc3MiOiJUIn0.c2lnbmF0dXJl");
        AppleMusicSignInDialog dialog(m_tokens.get(), *m_defaults, SignInReason::signIn);
        dialog.setPastedDeveloperToken(QStringLiteral("  ") + pasted + QStringLiteral("\n"));
        signInOnTheWeb(dialog);
        QCOMPARE(m_web->lastDeveloperToken(), pasted);
        QVERIFY(QCoro::waitFor(dialog.saveTokens()));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const auto stored = storedTokens();
        QCOMPARE(stored.first, pasted);
        QCOMPARE(stored.second, m_web->musicUserToken());
    }

    void signedTokenReachesTheSignInAndKeychain() {
        EVP_PKEY *key = EVP_EC_gen("P-256");
        QTemporaryDir dir;
        const QString path = writeKeyFile(dir, key);
        AppleMusicSignInDialog dialog(m_tokens.get(), *m_defaults, SignInReason::signIn);
        dialog.setKeyFile(path, QStringLiteral("ABC123DEFG"), QStringLiteral("TEAM456XYZ"));
        signInOnTheWeb(dialog);
        QVERIFY(QCoro::waitFor(dialog.saveTokens()));
        const QString token = storedTokens().first;
        QCOMPARE(m_web->lastDeveloperToken(), token);
        QCOMPARE(tokenPart(token, 0).value("kid").toString(), QStringLiteral("ABC123DEFG"));
        QCOMPARE(tokenPart(token, 1).value("iss").toString(), QStringLiteral("TEAM456XYZ"));
        // The signature is checked against the key's public half.
        const int cut = int(token.lastIndexOf(QLatin1Char('.')));
        const QByteArray raw =
            QByteArray::fromBase64(token.mid(cut + 1).toLatin1(), QByteArray::Base64UrlEncoding);
        QCOMPARE(raw.size(), 64);
        ECDSA_SIG *signature = ECDSA_SIG_new();
        const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
        ECDSA_SIG_set0(signature, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
        unsigned char *der = nullptr;
        const int derLength = i2d_ECDSA_SIG(signature, &der);
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key);
        const QByteArray input = token.left(cut).toLatin1();
        QCOMPARE(EVP_DigestVerify(context, der, size_t(derLength),
                                  reinterpret_cast<const unsigned char *>(input.constData()),
                                  size_t(input.size())),
                 1);
        EVP_MD_CTX_free(context);
        OPENSSL_free(der);
        ECDSA_SIG_free(signature);
        EVP_PKEY_free(key);
    }

    void badInputNeverOpensTheWebSignIn_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("keyFile");
        QTest::newRow("nothing pasted") << ""
                                        << "";
        QTest::newRow("not a token") << "my-token"
                                     << "";
        QTest::newRow("missing key file") << ""
                                          << "/nonexistent/AuthKey.p8";
    }
    void badInputNeverOpensTheWebSignIn() {
        QFETCH(QString, pasted);
        QFETCH(QString, keyFile);
        AppleMusicSignInDialog dialog(m_tokens.get(), *m_defaults, SignInReason::signIn);
        if (keyFile.isEmpty())
            dialog.setPastedDeveloperToken(pasted);
        else
            dialog.setKeyFile(keyFile, QStringLiteral("K1"), QStringLiteral("T1"));
        dialog.startWebSignIn();
        QVERIFY(!dialog.errorText().isEmpty());
        QVERIFY(!dialog.webSignIn());
        QVERIFY(!QCoro::waitFor(dialog.saveTokens()));
        QCOMPARE(storedTokens(), qMakePair(QString(), QString()));
    }

    void refusedSignInIsShownAndStoresNothing() {
        m_web->refuse();
        AppleMusicSignInDialog dialog(m_tokens.get(), *m_defaults, SignInReason::signIn);
        dialog.setPastedDeveloperToken(QStringLiteral("eyJhIjoxfQ.eyJiIjoxfQ.c2ln"));
        dialog.startWebSignIn();
        QVERIFY(dialog.webSignIn());
        QVERIFY(QTest::qWaitFor([&] { return !dialog.webSignIn()->errorText().isEmpty(); }, 20000));
        QVERIFY(dialog.webSignIn()->errorText().contains(QStringLiteral("USER_CANCELLED")));
        QVERIFY(!dialog.hasMusicUserToken());
    }

    void refusedTokensLeadBackToTheDialog_data() {
        QTest::addColumn<QString>("developerToken");
        QTest::addColumn<QString>("userToken");
        QTest::addColumn<QString>("path");
        QTest::addColumn<SignInReason>("reason");
        QTest::newRow("401") << "stale" << test::AppleMusicFake::musicUserToken() << "/v1/catalog/us/songs/1"
                             << SignInReason::developerTokenRejected;
        QTest::newRow("403 on /v1/me") << test::AppleMusicFake::developerToken() << "expired"
                                       << "/v1/me/storefront" << SignInReason::userTokenRejected;
    }
    void refusedTokensLeadBackToTheDialog() {
        QFETCH(QString, developerToken);
        QFETCH(QString, userToken);
        QFETCH(QString, path);
        QFETCH(SignInReason, reason);
        test::AppleMusicFake api;
        m_defaults->setValue(AppleMusicClient::baseUrlKey(), api.baseURL().toString());
        QVERIFY(QCoro::waitFor(m_tokens->setDeveloperToken(developerToken)).ok());
        QVERIFY(QCoro::waitFor(m_tokens->setMusicUserToken(userToken)).ok());
        AppleMusicClient client(m_tokens.get(), SharedNetwork::application());
        client.applySettings(*m_defaults);
        SignInCoordinator coordinator(m_tokens.get(), *m_defaults);
        coordinator.watch(&client);
        QSignalSpy shown(&coordinator, &SignInCoordinator::dialogShown);
        QVERIFY(!QCoro::waitFor(client.dataRequest(path)).ok());
        QCOMPARE(shown.count(), 1);
        QVERIFY(coordinator.dialog());
        QCOMPARE(coordinator.dialog()->messageText(), AppleMusicSignInDialog::reasonText(reason));
        // A second refusal raises the same dialog instead of stacking another.
        QVERIFY(!QCoro::waitFor(client.dataRequest(path)).ok());
        QCOMPARE(shown.count(), 1);
        coordinator.dialog()->reject();
    }

    void requestWithoutTokensOpensTheSignIn() {
        MusicAuthorization authorization(m_tokens.get());
        SignInCoordinator coordinator(m_tokens.get(), *m_defaults);
        authorization.setSignInHandler(
            [&coordinator](SignInReason reason) { return coordinator.signIn(reason); });
        QSignalSpy shown(&coordinator, &SignInCoordinator::dialogShown);
        std::optional<MusicAuthorizationStatus> answered;
        QCoro::Task<void> requesting = request(&authorization, &answered);
        QVERIFY(shown.count() == 1 || shown.wait(30000));
        AppleMusicSignInDialog *dialog = coordinator.dialog();
        QVERIFY(dialog);
        QVERIFY(!answered);
        dialog->setPastedDeveloperToken(QStringLiteral("eyJhIjoxfQ.eyJiIjoxfQ.c2ln"));
        signInOnTheWeb(*dialog);
        QVERIFY(QCoro::waitFor(dialog->saveTokens()));
        QVERIFY(QTest::qWaitFor([&] { return answered.has_value(); }, 10000));
        QCOMPARE(*answered, MusicAuthorizationStatus::authorized);
        QCOMPARE(m_tokens->musicUserToken(), m_web->musicUserToken());
    }

    void webSignInWindowsFollowTheAppTheme_data() {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << QStringLiteral("Light");
        QTest::newRow("dark") << QStringLiteral("Dark");
    }
    // Over the app's main window in either appearance, the sign-in page and its pop-up are drawn
    // in the app's colours, readable, and the pop-up opens centred on the main window.
    void webSignInWindowsFollowTheAppTheme() {
        QFETCH(QString, appearance);
        m_defaults->setValue(windowkeys::appearance, appearance);
        Theme theme(m_defaults.get(), nullptr);
        QWidget window;
        theme.applyTo(&window);
        window.resize(640, 460);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor ground = theme.color(PaletteColor::appBackground);
        const QColor ink = theme.color(PaletteColor::textPrimary);

        WebSignInDialog dialog(m_web->scriptURL(), QStringLiteral("eyJhIjoxfQ.eyJiIjoxfQ.c2ln"), &window);
        QPalette popupColors;
        QRect placed;
        bool popupHasOwner = false;
        connect(&dialog, &WebSignInDialog::popupOpened, this, [&] {
            popupColors = dialog.popup()->palette();
            placed = dialog.popup()->frameGeometry();
            popupHasOwner = dialog.popup()->isWindow() && dialog.popup()->parentWidget() == &dialog;
        });
        QSignalSpy received(&dialog, &WebSignInDialog::musicUserTokenReceived);
        dialog.show();
        QVERIFY(received.wait(20000));

        QCOMPARE(popupColors.color(QPalette::Window), ground);
        QCOMPARE(popupColors.color(QPalette::WindowText), ink);
        QVERIFY(popupHasOwner);
        const QStringList page = evaluate(dialog.view()->page(),
                                          QStringLiteral("(() => { const s = getComputedStyle(document.body);"
                                                         " return s.color + '|' + s.backgroundColor; })()"))
                                     .toString()
                                     .split(u'|');
        QCOMPARE(page.size(), 2);
        QCOMPARE(cssColor(page.at(1)), ground);
        const double contrast = test::LayoutAudit::contrast(cssColor(page.at(0)), cssColor(page.at(1)));
        QVERIFY2(contrast >= 4.5, qPrintable(page.join(u" on ")));

        const QRect screen = window.screen()->availableGeometry();
        const QRect over = window.frameGeometry();
        QVERIFY2(screen.contains(placed.topLeft()),
                 qPrintable(QStringLiteral("%1,%2").arg(placed.x()).arg(placed.y())));
        if (over.center().x() - placed.width() / 2 >= screen.left() &&
            over.center().x() + placed.width() / 2 <= screen.right())
            QVERIFY2(
                qAbs(placed.center().x() - over.center().x()) <= 2,
                qPrintable(QStringLiteral("%1 against %2").arg(placed.center().x()).arg(over.center().x())));
        if (over.center().y() - placed.height() / 2 >= screen.top() &&
            over.center().y() + placed.height() / 2 <= screen.bottom())
            QVERIFY2(
                qAbs(placed.center().y() - over.center().y()) <= 2,
                qPrintable(QStringLiteral("%1 against %2").arg(placed.center().y()).arg(over.center().y())));
    }

    void dialogShowsEveryControlWhole_data() {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<QString>("thenAppearance");
        for (const QString &appearance : {QStringLiteral("Light"), QStringLiteral("Dark")}) {
            const QByteArray a = appearance.toUtf8();
            QTest::newRow(QByteArray(a + " as it opens").constData())
                << appearance << int(SignInReason::signIn) << false << appearance;
            QTest::newRow(QByteArray(a + " after a bad token").constData())
                << appearance << int(SignInReason::signIn) << true << appearance;
            QTest::newRow(QByteArray(a + " token refused, then a bad token").constData())
                << appearance << int(SignInReason::developerTokenRejected) << true << appearance;
        }
        QTest::newRow("a bad token in light, then dark")
            << QStringLiteral("Light") << int(SignInReason::signIn) << true << QStringLiteral("Dark");
    }
    // Opened at its own size, the dialog shows every control and text whole, and an error that
    // appears below makes room for itself instead of squeezing the fields above it.
    void dialogShowsEveryControlWhole() {
        QFETCH(QString, appearance);
        QFETCH(int, reason);
        QFETCH(bool, withError);
        m_defaults->setValue(windowkeys::appearance, appearance);
        Theme theme(m_defaults.get(), nullptr);
        AppleMusicSignInDialog dialog(m_tokens.get(), *m_defaults, SignInReason(reason));
        theme.applyTo(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (withError) {
            dialog.setPastedDeveloperToken(QStringLiteral("my-token"));
            dialog.startWebSignIn();
            QVERIFY(!dialog.errorText().isEmpty());
        }
        QFETCH(QString, thenAppearance);
        m_defaults->setValue(windowkeys::appearance, thenAppearance);
        QCoreApplication::processEvents();
        const QStringList problems = test::LayoutAudit(&dialog).problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // The dialog opens with the keyboard in the token field, where typing or pasting goes and
    // whose frame shows it; on the first choice the keyboard would sit unseen, taking no text.
    void theKeyboardStartsInTheTokenField() {
        AppleMusicSignInDialog dialog(m_tokens.get(), *m_defaults, SignInReason::signIn);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *field = qobject_cast<QLineEdit *>(dialog.focusWidget());
        QVERIFY(field);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, QStringLiteral("eyJ"));
        dialog.startWebSignIn();
        QCOMPARE(dialog.errorText(),
                 QStringLiteral("That is not a developer token: it should be a signed web token of "
                                "three parts joined by dots."));
    }

    // When the web sign-in's windows close, the keyboard comes back to this dialog and its
    // Save, not to nowhere with the closed pop-up.
    void theKeyboardComesBackAfterTheWebSignIn() {
        AppleMusicSignInDialog dialog(m_tokens.get(), *m_defaults, SignInReason::signIn);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.setPastedDeveloperToken(QStringLiteral("eyJhIjoxfQ.eyJiIjoxfQ.c2ln"));
        signInOnTheWeb(dialog);
        QTRY_VERIFY(!dialog.webSignIn() || !dialog.webSignIn()->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
        auto *save = qobject_cast<QPushButton *>(dialog.focusWidget());
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("Save"));
        QVERIFY(save->isEnabled());
    }

    void pageFailureIsCutBetweenCharacters_data() { test::addClusterRows(); }
    void pageFailureIsCutBetweenCharacters() {
        QFETCH(QString, cluster);
        WebSignInReceiver receiver(QStringLiteral("token"), nullptr);
        QSignalSpy failed(&receiver, &WebSignInReceiver::signInFailed);
        // The 300th character is the cluster: it shows whole, and nothing of the next one does.
        receiver.failed(test::letters(299) + cluster + cluster + QStringLiteral("z"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), test::letters(299) + cluster);
    }

    static QCoro::Task<void> request(MusicAuthorization *authorization,
                                     std::optional<MusicAuthorizationStatus> *answer) {
        const MusicAuthorizationStatus status = co_await authorization->request();
        *answer = status;
    }
};

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    SignInTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signin.moc"
