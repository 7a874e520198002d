#pragma once

#include "platform/applemusic/AppleMusicError.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "ui/signin/AppleMusicSignInDialog.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

class QWidget;

namespace lirn {
class Defaults;
}

namespace lirn::applemusic {
class AppleMusicClient;
} // namespace lirn::applemusic

namespace lirn::signin {

/// Shows the Apple Music sign-in: when authorization is requested without tokens, and again,
/// with the reason, whenever the service refuses a token. One dialog at a time.
class SignInCoordinator : public QObject {
    Q_OBJECT
public:
    SignInCoordinator(applemusic::AppleMusicTokenStore *tokens, Defaults &defaults,
                      QObject *parent = nullptr);

    /// Opens the dialog (or raises the open one) and finishes when it closes.
    QCoro::Task<void> signIn(applemusic::SignInReason reason);
    /// Leads back to the dialog when the client reports a refused token.
    void watch(applemusic::AppleMusicClient *client);
    /// The window the dialog is centred on.
    void setParentWindow(QWidget *window) { m_parentWindow = window; }

    AppleMusicSignInDialog *dialog() const { return m_dialog; }

signals:
    void dialogShown(lirn::signin::AppleMusicSignInDialog *dialog);

private:
    AppleMusicSignInDialog *show(applemusic::SignInReason reason);

    QPointer<applemusic::AppleMusicTokenStore> m_tokens;
    Defaults &m_defaults;
    QPointer<QWidget> m_parentWindow;
    QPointer<AppleMusicSignInDialog> m_dialog;
    std::optional<QCoro::Task<void>> m_shownAfterRejection;
};

} // namespace lirn::signin
