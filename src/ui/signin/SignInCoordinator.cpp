/*
 * Keeps one Apple Music sign-in dialog at a time and sends both ways of asking for it through
 * show(): signIn() waits for the dialog to close, while a token rejected by a watched client opens
 * it without waiting. m_dialog is the shared state: a QPointer, it turns null once the dialog is
 * deleted, and the next request then builds a new one.
 */
#include "ui/signin/SignInCoordinator.h"

#include "platform/applemusic/AppleMusicClient.h"
#include "ui/signin/AppleMusicSignInDialog.h"

#include <QCoro/QCoroSignal>

namespace lirn::signin {

using applemusic::SignInReason;

SignInCoordinator::SignInCoordinator(applemusic::AppleMusicTokenStore *tokens, Defaults &defaults,
                                     QObject *parent)
    : QObject(parent), m_tokens(tokens), m_defaults(defaults) {}

AppleMusicSignInDialog *SignInCoordinator::show(SignInReason reason) {
    // The open dialog keeps the reason it was created with; the new reason is dropped.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return m_dialog;
    }
    m_dialog = new AppleMusicSignInDialog(m_tokens, m_defaults, reason, m_parentWindow);
    // Deleted only once closed and every awaiting caller has been resumed.
    connect(m_dialog, &QDialog::finished, m_dialog, &QObject::deleteLater, Qt::QueuedConnection);
    m_dialog->open();
    emit dialogShown(m_dialog);
    return m_dialog;
}

QCoro::Task<void> SignInCoordinator::signIn(SignInReason reason) {
    QPointer<AppleMusicSignInDialog> dialog = show(reason);
    if (!dialog)
        co_return;
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    // Resumes on accept and reject alike, so the caller cannot tell a save from a cancel by this
    // alone.
    co_await finished;
}

void SignInCoordinator::watch(applemusic::AppleMusicClient *client) {
    connect(client, &applemusic::AppleMusicClient::tokenRejected, this,
            [this](applemusic::AppleMusicError error) {
                // Any error other than developerTokenRejected is put down to the user token.
                const SignInReason reason = error == applemusic::AppleMusicError::developerTokenRejected
                                                ? SignInReason::developerTokenRejected
                                                : SignInReason::userTokenRejected;
                show(reason);
            });
}

} // namespace lirn::signin
