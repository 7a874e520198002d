#pragma once

#include "core/Result.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "ui/signin/WebSignInDialog.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lirn {
class Defaults;
class ErrorLabel;
} // namespace lirn

namespace lirn::signin {

/// Why the developer token could not be taken from the user's input (a text to show).
struct SignInProblem {
    QString text;
};

/// The Apple Music sign-in: the developer token, pasted or signed here from the user's own
/// MusicKit key file, key id and team id, and the music user token from the service's web
/// sign-in. "Save" stores both in the keychain; nothing is stored before that.
class AppleMusicSignInDialog : public QDialog {
    Q_OBJECT
public:
    AppleMusicSignInDialog(applemusic::AppleMusicTokenStore *tokens, const Defaults &defaults,
                           applemusic::SignInReason reason, QWidget *parent = nullptr);

    /// The message at the top of the dialog for each reason.
    static QString reasonText(applemusic::SignInReason reason);

    /// The developer token from what the user gave (pasted, or signed from the key file).
    Result<QString, SignInProblem> developerToken() const;

    /// Controls, for tests and keyboard users alike.
    void setPastedDeveloperToken(const QString &token);
    void setKeyFile(const QString &path, const QString &keyID, const QString &teamID);
    /// Opens the web sign-in with the developer token; shows a failure instead when there is none.
    void startWebSignIn();
    /// Stores both tokens; true when the keychain took them (the dialog then closes).
    QCoro::Task<bool> saveTokens();

    QString messageText() const;
    QString errorText() const;
    bool hasMusicUserToken() const { return m_musicUserToken.has_value(); }
    WebSignInDialog *webSignIn() const { return m_webSignIn; }

signals:
    void webSignInOpened();

private:
    void showError(const QString &text);
    void chooseKeyFile();
    void updateState();

    QPointer<applemusic::AppleMusicTokenStore> m_tokens;
    QUrl m_scriptURL;
    QLabel *m_message = nullptr;
    ErrorLabel *m_error = nullptr;
    QRadioButton *m_pasteChoice = nullptr;
    QRadioButton *m_signChoice = nullptr;
    QLineEdit *m_pasted = nullptr;
    QLineEdit *m_keyFile = nullptr;
    QLineEdit *m_keyID = nullptr;
    QLineEdit *m_teamID = nullptr;
    QPushButton *m_webButton = nullptr;
    QLabel *m_webState = nullptr;
    QPushButton *m_save = nullptr;
    QPointer<WebSignInDialog> m_webSignIn;
    std::optional<QString> m_musicUserToken;
    std::optional<QString> m_signedWith; ///< the developer token the user token was obtained with
    std::optional<QCoro::Task<bool>> m_saving;
};

} // namespace lirn::signin
