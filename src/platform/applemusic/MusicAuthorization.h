#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

namespace lirn::applemusic {

class AppleMusicTokenStore;

/// The user's permission to use Apple Music, as the application sees it.
enum class MusicAuthorizationStatus { notDetermined, denied, restricted, authorized };

/// Why the sign-in is shown: a first sign-in, or a token the service refused.
enum class SignInReason { signIn, developerTokenRejected, userTokenRejected };

/// What the account may play.
struct MusicSubscription {
    bool canPlayCatalogContent = false;
    bool operator==(const MusicSubscription &) const = default;
};

/// Authorization derived from the stored tokens: authorized when both the developer token and
/// the music user token are present; denied when the keychain refuses access; restricted when
/// no keychain exists; otherwise not determined. The subscription follows it:
/// canPlayCatalogContent is true while authorized.
class MusicAuthorization : public QObject {
    Q_OBJECT
public:
    explicit MusicAuthorization(AppleMusicTokenStore *tokens, QObject *parent = nullptr);

    /// The status from the tokens in memory; never prompts.
    MusicAuthorizationStatus currentStatus() const;
    /// Reads the tokens from the keychain again; when they are missing, runs the sign-in (the
    /// application's dialog, which stores what the user gives) and answers the resulting status.
    QCoro::Task<MusicAuthorizationStatus> request();

    /// Opens the sign-in and finishes when it is closed (with or without new tokens).
    using SignInHandler = std::function<QCoro::Task<void>(SignInReason reason)>;
    /// Filled by the application, since the dialog lives in the user-interface layer.
    void setSignInHandler(SignInHandler handler) { m_signIn = std::move(handler); }

    MusicSubscription subscription() const;

signals:
    /// The status changed (emitted only on a change).
    void statusChanged(lirn::applemusic::MusicAuthorizationStatus status);
    /// The subscription changed (emitted only on a change).
    void subscriptionChanged(lirn::applemusic::MusicSubscription subscription);

private:
    void update();

    QPointer<AppleMusicTokenStore> m_tokens;
    SignInHandler m_signIn;
    MusicAuthorizationStatus m_status = MusicAuthorizationStatus::notDetermined;
};

} // namespace lirn::applemusic
