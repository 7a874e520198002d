/*
 * Derives one authorization status from the token store and caches it in m_status, which
 * subscription() reads. Both the store's tokensChanged signal and request() lead to update(),
 * which recomputes the status and emits only when it differs.
 */
#include "platform/applemusic/MusicAuthorization.h"

#include "platform/applemusic/AppleMusicTokenStore.h"

namespace lirn::applemusic {

MusicAuthorization::MusicAuthorization(AppleMusicTokenStore *tokens, QObject *parent)
    : QObject(parent), m_tokens(tokens) {
    if (m_tokens)
        connect(m_tokens, &AppleMusicTokenStore::tokensChanged, this, &MusicAuthorization::update);
    m_status = currentStatus();
}

MusicAuthorizationStatus MusicAuthorization::currentStatus() const {
    if (!m_tokens)
        return MusicAuthorizationStatus::notDetermined;
    // A keychain error outranks the tokens in memory: accessDenied gives denied even when both are
    // present, while errors not handled here fall through to the token check.
    if (const auto error = m_tokens->lastError()) {
        if (*error == KeychainError::accessDenied)
            return MusicAuthorizationStatus::denied;
        if (*error == KeychainError::noBackend)
            return MusicAuthorizationStatus::restricted;
    }
    if (m_tokens->hasDeveloperToken() && m_tokens->hasMusicUserToken())
        return MusicAuthorizationStatus::authorized;
    return MusicAuthorizationStatus::notDetermined;
}

QCoro::Task<MusicAuthorizationStatus> MusicAuthorization::request() {
    // This object may be destroyed while the coroutine is suspended, so the guard is tested after
    // each co_await before a member is touched.
    QPointer<MusicAuthorization> self(this);
    if (m_tokens)
        co_await m_tokens->load();
    if (!self)
        co_return MusicAuthorizationStatus::notDetermined;
    update();
    if (m_status == MusicAuthorizationStatus::notDetermined && m_signIn) {
        // The local copy keeps the callable and its captures alive while the sign-in is awaited,
        // even if m_signIn is replaced meanwhile.
        const SignInHandler signIn = m_signIn;
        QCoro::Task<void> shown = signIn(SignInReason::signIn);
        co_await shown;
        if (!self)
            co_return MusicAuthorizationStatus::notDetermined;
        update();
    }
    co_return m_status;
}

MusicSubscription MusicAuthorization::subscription() const {
    return MusicSubscription{m_status == MusicAuthorizationStatus::authorized};
}

void MusicAuthorization::update() {
    const MusicAuthorizationStatus status = currentStatus();
    if (status == m_status)
        return;
    // Must be taken before m_status changes, because subscription() is computed from it. Going
    // from notDetermined to denied emits statusChanged alone, as canPlayCatalogContent stays
    // false.
    const MusicSubscription before = subscription();
    m_status = status;
    emit statusChanged(m_status);
    if (subscription() != before)
        emit subscriptionChanged(subscription());
}

} // namespace lirn::applemusic
