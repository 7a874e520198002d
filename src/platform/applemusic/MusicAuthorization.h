#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace lirn::applemusic {

class AppleMusicTokenStore;

/// The user's permission to use Apple Music, as the application sees it.
enum class MusicAuthorizationStatus { notDetermined, denied, restricted, authorized };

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
    /// Reads the tokens from the keychain again and answers the resulting status. (The sign-in
    /// dialog that obtains missing tokens is shown by the application, not here.)
    QCoro::Task<MusicAuthorizationStatus> request();

    MusicSubscription subscription() const;

signals:
    /// The status changed (emitted only on a change).
    void statusChanged(lirn::applemusic::MusicAuthorizationStatus status);
    /// The subscription changed (emitted only on a change).
    void subscriptionChanged(lirn::applemusic::MusicSubscription subscription);

private:
    void update();

    QPointer<AppleMusicTokenStore> m_tokens;
    MusicAuthorizationStatus m_status = MusicAuthorizationStatus::notDetermined;
};

} // namespace lirn::applemusic
