#include "ui/signin/WebSignInReceiver.h"

#include "core/TextLimits.h"

namespace lirn::signin {

WebSignInReceiver::WebSignInReceiver(QString developerToken, QObject *parent)
    : QObject(parent), m_developerToken(std::move(developerToken)) {}

void WebSignInReceiver::authorized(const QString &musicUserToken) {
    const QString token = musicUserToken.trimmed();
    if (token.isEmpty()) {
        emit signInFailed(QStringLiteral("Apple Music did not hand over a sign-in."));
        return;
    }
    emit tokenReceived(token);
}

void WebSignInReceiver::failed(const QString &message) {
    // Text from the page: cut to one short line before it is shown.
    emit signInFailed(firstCharacters(message.simplified(), 300));
}

} // namespace lirn::signin
