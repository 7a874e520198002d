/*
 * Collects the two tokens for Apple Music and saves them together in the token store. The
 * developer token is pasted or signed from a key file, and it then opens the web sign-in, which
 * returns the user's own token. Both are kept in memory as a pair until Save writes them one after
 * the other, without blocking the window. Save therefore stays off until a web sign-in has
 * succeeded, and the dialog is accepted only when both writes have worked. Problems on the way
 * appear in the error label and leave the dialog open.
 */
#include "ui/signin/AppleMusicSignInDialog.h"

#include "core/Defaults.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/DeveloperTokenSigner.h"
#include "ui/signin/SignInSettingsKeys.h"
#include "ui/signin/WebSignInDialog.h"
#include "ui/window/ErrorLabel.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lirn::signin {

using applemusic::SignInReason;

namespace {
// 65536 bytes; a file of exactly this size is still read, and one byte more is refused.
constexpr qint64 maxKeyFileBytes = 64 * 1024;
}

QString AppleMusicSignInDialog::reasonText(SignInReason reason) {
    switch (reason) {
    case SignInReason::signIn:
        return QStringLiteral(
            "Connect your Apple Music account. Lirn needs a developer token for the Apple Music "
            "web service and your own sign-in; both are kept in your keychain.");
    case SignInReason::developerTokenRejected:
        return QStringLiteral("Apple Music refused the developer token: it may have expired or been revoked. "
                              "Give a new developer token and sign in again.");
    case SignInReason::userTokenRejected:
        return QStringLiteral("Apple Music refused your sign-in: it may have expired, or the account has no "
                              "subscription. Sign in to Apple Music again.");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new reason has no text.
    return {};
}

AppleMusicSignInDialog::AppleMusicSignInDialog(applemusic::AppleMusicTokenStore *tokens,
                                               const Defaults &defaults, SignInReason reason, QWidget *parent)
    : QDialog(parent), m_tokens(tokens) {
    setWindowTitle(QStringLiteral("Connect Apple Music"));
    // The address in the settings wins over the built-in one; it is checked only when the web
    // sign-in starts.
    m_scriptURL = QUrl(defaults.string(musicKitScriptURLKey(), defaultMusicKitScriptURL()));

    m_message = new QLabel(reasonText(reason), this);
    m_message->setWordWrap(true);

    auto *developer = new QGroupBox(QStringLiteral("Developer token"), this);
    m_pasteChoice = new QRadioButton(QStringLiteral("Paste a developer token"), developer);
    m_signChoice = new QRadioButton(QStringLiteral("Sign one with my MusicKit key"), developer);
    m_pasteChoice->setChecked(true);
    m_pasted = new QLineEdit(developer);
    m_pasted->setEchoMode(QLineEdit::Password);
    m_pasted->setPlaceholderText(QStringLiteral("eyJhbGciOiJFUzI1NiIs…"));
    m_keyFile = new QLineEdit(developer);
    m_keyFile->setPlaceholderText(QStringLiteral("AuthKey_XXXXXXXXXX.p8"));
    // Wide enough for its example, which shows the form the file's name takes.
    m_keyFile->setMinimumWidth(m_keyFile->fontMetrics().horizontalAdvance(m_keyFile->placeholderText()) + 16);
    auto *browse = new QPushButton(QStringLiteral("Choose…"), developer);
    m_keyID = new QLineEdit(developer);
    m_teamID = new QLineEdit(developer);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_keyFile, 1);
    fileRow->addWidget(browse);
    auto *keyForm = new QFormLayout;
    keyForm->addRow(QStringLiteral("Key file"), fileRow);
    keyForm->addRow(QStringLiteral("Key ID"), m_keyID);
    keyForm->addRow(QStringLiteral("Team ID"), m_teamID);
    auto *developerLayout = new QVBoxLayout(developer);
    developerLayout->addWidget(m_pasteChoice);
    developerLayout->addWidget(m_pasted);
    developerLayout->addWidget(m_signChoice);
    developerLayout->addLayout(keyForm);

    auto *account = new QGroupBox(QStringLiteral("Apple Music account"), this);
    m_webButton = new QPushButton(QStringLiteral("Sign In to Apple Music…"), account);
    m_webState = new QLabel(QStringLiteral("Not signed in."), account);
    auto *accountLayout = new QHBoxLayout(account);
    accountLayout->addWidget(m_webButton);
    accountLayout->addWidget(m_webState, 1);

    m_error = new ErrorLabel(this);
    m_error->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The button has the accept role, but the box's accepted signal is not connected: a click
    // starts saveTokens, and only its success closes the dialog.
    m_save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(developer);
    layout->addWidget(account);
    layout->addWidget(m_error);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &AppleMusicSignInDialog::chooseKeyFile);
    connect(m_webButton, &QPushButton::clicked, this, &AppleMusicSignInDialog::startWebSignIn);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The running task is held by the dialog, and a later click puts a new one in its place.
    connect(m_save, &QPushButton::clicked, this, [this] { m_saving.emplace(saveTokens()); });
    // Connected only after all the widgets exist, because updateState touches every field and
    // Save. Switching the choice toggles both buttons and runs it twice, which does no harm as it
    // only copies the current state.
    for (QRadioButton *choice : {m_pasteChoice, m_signChoice})
        connect(choice, &QRadioButton::toggled, this, &AppleMusicSignInDialog::updateState);
    for (QLineEdit *field : {m_pasted, m_keyFile, m_keyID, m_teamID})
        connect(field, &QLineEdit::textChanged, this, &AppleMusicSignInDialog::updateState);
    updateState();
    // The keyboard starts where the token goes: on the first choice it would sit with no
    // visible mark (a radio button shows one only after a Tab) and take no typing.
    m_pasted->setFocus();
}

void AppleMusicSignInDialog::updateState() {
    const bool signing = m_signChoice->isChecked();
    m_pasted->setEnabled(!signing);
    m_keyFile->setEnabled(signing);
    m_keyID->setEnabled(signing);
    m_teamID->setEnabled(signing);
    // Depends on the web sign-in alone. Editing the developer fields afterwards changes neither
    // this nor what is saved, since Save uses the token the sign-in was made with.
    m_save->setEnabled(m_musicUserToken.has_value());
}

void AppleMusicSignInDialog::setPastedDeveloperToken(const QString &token) {
    // The choice is set along with the text because developerToken reads only the fields of the
    // checked choice.
    m_pasteChoice->setChecked(true);
    m_pasted->setText(token);
}

void AppleMusicSignInDialog::setKeyFile(const QString &path, const QString &keyID, const QString &teamID) {
    m_signChoice->setChecked(true);
    m_keyFile->setText(path);
    m_keyID->setText(keyID);
    m_teamID->setText(teamID);
}

void AppleMusicSignInDialog::chooseKeyFile() {
    // Not the static helper: that would spin a nested event loop.
    auto *chooser = new QFileDialog(this, QStringLiteral("Choose Your MusicKit Key"), QString(),
                                    QStringLiteral("MusicKit keys (*.p8);;All files (*)"));
    // open() returns at once, so the chooser has to delete itself when it closes; the path arrives
    // later through fileSelected.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString &path) {
        // The browse button works under either choice, so picking a file also switches to signing.
        m_signChoice->setChecked(true);
        m_keyFile->setText(path);
    });
    chooser->open();
}

// Gives either a token or a problem whose text can be shown as it is. It changes nothing in the
// dialog, so the caller decides where the problem appears.
Result<QString, SignInProblem> AppleMusicSignInDialog::developerToken() const {
    if (m_pasteChoice->isChecked()) {
        const QString token = m_pasted->text().trimmed();
        if (token.isEmpty())
            return SignInProblem{
                QStringLiteral("Paste your developer token, or sign one with your MusicKit key.")};
        // Stops a wrong paste here, before a web sign-in window is opened with it.
        if (!applemusic::looksLikeJsonWebToken(token))
            return SignInProblem{
                QStringLiteral("That is not a developer token: it should be a signed web token of "
                               "three parts joined by dots.")};
        return token;
    }
    QFile file(m_keyFile->text().trimmed());
    // The path was trimmed, so a field with only spaces counts as no file chosen.
    if (file.fileName().isEmpty())
        return SignInProblem{QStringLiteral("Choose the .p8 file of your MusicKit key.")};
    // The size is checked before readAll, so a large file picked by mistake is not loaded into
    // memory. Both failures give the same message.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxKeyFileBytes)
        return SignInProblem{
            applemusic::developerTokenErrorText(applemusic::DeveloperTokenError::unreadableKey)};
    applemusic::DeveloperTokenRequest request;
    request.privateKeyPEM = file.readAll();
    request.keyID = m_keyID->text();
    request.teamID = m_teamID->text();
    const auto signedToken = applemusic::signDeveloperToken(request);
    if (!signedToken)
        return SignInProblem{applemusic::developerTokenErrorText(signedToken.error())};
    return *signedToken;
}

// Everything that can fail is checked before the previous sign-in window is replaced, so a mistake
// in the fields leaves that window as it was.
void AppleMusicSignInDialog::startWebSignIn() {
    m_error->hide();
    const auto token = developerToken();
    if (!token) {
        showError(token.error().text);
        return;
    }
    // An address without a scheme, such as js/kit.js, is a valid QUrl but relative, so it needs
    // the second test.
    if (!m_scriptURL.isValid() || m_scriptURL.isRelative()) {
        showError(QStringLiteral("The Apple Music sign-in address in the settings is not a valid address."));
        return;
    }
    // Deletion waits for the event loop, so an old window is not destroyed in the middle of its
    // own work.
    if (m_webSignIn)
        m_webSignIn->deleteLater();
    m_webSignIn = new WebSignInDialog(m_scriptURL, *token, this);
    m_webSignIn->setAttribute(Qt::WA_DeleteOnClose);
    // The handler runs long after this method has returned, when the fields may hold something
    // else. Its own copy keeps the user token paired with the developer token it was obtained
    // with.
    const QString usedToken = *token;
    connect(m_webSignIn, &WebSignInDialog::musicUserTokenReceived, this, [this, usedToken] {
        m_musicUserToken = m_webSignIn->musicUserToken();
        m_signedWith = usedToken;
        m_webState->setText(QStringLiteral("Signed in to Apple Music."));
        updateState();
    });
    // The window system hands the keyboard to no one when the sign-in's windows close; it
    // comes back here, on Save once there is something to save.
    connect(m_webSignIn, &QDialog::finished, this, [this] {
        activateWindow();
        raise();
        if (m_save->isEnabled())
            m_save->setFocus(Qt::OtherFocusReason);
    });
    m_webSignIn->open();
    emit webSignInOpened();
}

QCoro::Task<bool> AppleMusicSignInDialog::saveTokens() {
    // The user can close the dialog while the keychain is at work. After each co_await this
    // pointer has to be tested before any member is touched; if it is null, the coroutine ends
    // without a message.
    QPointer<AppleMusicSignInDialog> self(this);
    if (!m_musicUserToken || !m_signedWith || !m_tokens) {
        showError(QStringLiteral("Sign in to Apple Music first."));
        co_return false;
    }
    // Copies in the coroutine's frame, so both writes use the pair as it was at the click, even if
    // the members change in between.
    const QString developer = *m_signedWith;
    const QString user = *m_musicUserToken;
    applemusic::AppleMusicTokenStore *tokens = m_tokens;
    // Turned off for the writes. The failure branches set it again through updateState; success
    // closes the dialog instead.
    m_save->setEnabled(false);
    const auto storedDeveloper = co_await tokens->setDeveloperToken(developer);
    if (!self)
        co_return false;
    if (!storedDeveloper) {
        showError(QStringLiteral("The developer token could not be saved in the keychain: ") +
                  keychainErrorText(storedDeveloper.error()));
        updateState();
        co_return false;
    }
    // Runs only when the developer token has been stored. If this write fails, the first one stays
    // in place, and another Save writes both again.
    const auto storedUser = co_await tokens->setMusicUserToken(user);
    if (!self)
        co_return false;
    if (!storedUser) {
        showError(QStringLiteral("Your Apple Music sign-in could not be saved in the keychain: ") +
                  keychainErrorText(storedUser.error()));
        updateState();
        co_return false;
    }
    accept();
    co_return true;
}

QString AppleMusicSignInDialog::messageText() const {
    return m_message->text();
}

QString AppleMusicSignInDialog::errorText() const {
    // isHidden looks at the label's own flag, so the text is also returned while the dialog itself
    // is not on screen, which isVisible would not allow.
    return m_error->isHidden() ? QString() : m_error->text();
}

void AppleMusicSignInDialog::showError(const QString &text) {
    m_error->setText(text);
    m_error->show();
    // The dialog grows to make room for the message rather than squeezing the fields above it
    // (its wrapped texts give it no minimum height of its own to grow to).
    if (QLayout *laid = layout()) {
        // Makes the layout count the label that has just been shown; without it the height below
        // could be the old one.
        laid->activate();
        // Wrapped text needs more height in a narrow window, so the layout is asked for the height
        // at the current width. A dialog 420 high that needs 460 grows to 460 at the same width;
        // one that is tall enough is left alone, and none is made smaller.
        const int needed =
            laid->hasHeightForWidth() ? laid->totalHeightForWidth(width()) : sizeHint().height();
        if (height() < needed)
            resize(width(), needed);
    }
}

} // namespace lirn::signin
