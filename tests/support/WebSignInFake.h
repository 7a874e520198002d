#pragma once

#include "support/LoopbackHttpServer.h"

#include <QString>

namespace lirn::test {

/// A loopback stand-in for the service's web sign-in: "/musickit.js" defines MusicKit with
/// configure(), getInstance() and authorize(); authorize() opens the sign-in pop-up
/// ("/authorize"), which hands the music user token back to its opener by postMessage and
/// closes, as the real sign-in does. The developer token given to configure() is checked by
/// the pop-up page's request; refuse() makes the pop-up report a refusal instead.
class WebSignInFake : public LoopbackHttpServer {
    Q_OBJECT
public:
    explicit WebSignInFake(QObject *parent = nullptr);

    QUrl scriptURL() const { return url(QStringLiteral("/musickit.js")); }
    /// The token the pop-up hands back.
    QString musicUserToken() const { return m_musicUserToken; }
    void setMusicUserToken(const QString &token) { m_musicUserToken = token; }
    /// Makes the next sign-ins end as refused by the user.
    void refuse(bool refused = true) { m_refuse = refused; }
    /// The developer token the last pop-up request carried.
    QString lastDeveloperToken() const { return m_lastDeveloperToken; }

private:
    QString m_musicUserToken = QStringLiteral("fake-music-user-token-0123");
    QString m_lastDeveloperToken;
    bool m_refuse = false;
};

} // namespace lirn::test
