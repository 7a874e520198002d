#pragma once

#include <QObject>
#include <QString>

namespace lirn::signin {

/// The object the web sign-in page talks to over the web channel: it hands the page the
/// developer token and takes back the music user token or a failure.
class WebSignInReceiver : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString developerToken READ developerToken CONSTANT)
public:
    WebSignInReceiver(QString developerToken, QObject *parent);
    QString developerToken() const { return m_developerToken; }

    /// Called by the page with the token the sign-in gave.
    Q_INVOKABLE void authorized(const QString &musicUserToken);
    /// Called by the page when the sign-in failed or was refused.
    Q_INVOKABLE void failed(const QString &message);

signals:
    void tokenReceived(const QString &musicUserToken);
    void signInFailed(const QString &message);

private:
    QString m_developerToken;
};

} // namespace lirn::signin
