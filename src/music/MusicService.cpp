/*
 * Keeps the account state of the music service and runs its start-up, sign-in and log-out. The
 * authorization status is either read quietly or requested, and only an authorized one leads on to
 * the subscription and the library. At launch the disk cache, the subscription, the recent
 * additions and the saved queue follow one another in that order. The coroutines test after their
 * waits that the service still exists, and the launch also stops once a log-out has cancelled the
 * library's work.
 */
#include "music/MusicService.h"

#include "store/StartupFlags.h"

#include "core/Defaults.h"
#include "core/StateKeys.h"
#include "music/AlbumTrackStore.h"
#include "music/ObservedSetter.h"
#include "platform/applemusic/AppleMusicPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace lirn {

using applemusic::MusicAuthorizationStatus;

LIRN_OBSERVED_SETTER(MusicService, AuthorizationStatus, authorizationStatus, AuthorizationStatus)
LIRN_OBSERVED_SETTER(MusicService, bool, hasAppleMusicSubscription, HasAppleMusicSubscription)
LIRN_OBSERVED_SETTER(MusicService, bool, canPlayCatalogContent, CanPlayCatalogContent)
LIRN_OBSERVED_SETTER(MusicService, const std::optional<QString> &, lastError, LastError)
LIRN_OBSERVED_SETTER(MusicService, const std::optional<QString> &, statusBanner, StatusBanner)

QString MusicService::defaultAccentHex() {
    return QStringLiteral("#008FD5");
}

// Playback is created in the body, after the status is set and the other three parts exist, so its
// own start-up finds them in place.
MusicService::MusicService(applemusic::AppleMusicClient *client, applemusic::AppleMusicPlayer *player,
                           applemusic::MusicAuthorization *authorization, Defaults *defaults, QObject *parent)
    : QObject(parent), m_client(client), m_player(player), m_authorization(authorization),
      m_defaults(defaults), m_favorites(new MusicFavorites(this)), m_catalog(new MusicCatalog(this)),
      m_library(new MusicLibrary(this)) {
    // The status is read without prompting, and only when the defaults say asking is wanted.
    const bool mayQuery = m_defaults ? shouldQueryMusicAuthorization(*m_defaults) : true;
    setAuthorizationStatus(mayQuery && m_authorization ? m_authorization->currentStatus()
                                                       : MusicAuthorizationStatus::notDetermined);
    reportKeychainProblem();

    m_playback = new MusicPlayback(this, player, defaults);

    // The position must survive the quit: save and flush while the process is still here.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, m_playback, &MusicPlayback::savePlaybackSnapshotNow);
}

// Runs in the destructor's body, while the service's members are still intact. After a normal quit
// this is a second save.
MusicService::~MusicService() {
    m_playback->savePlaybackSnapshotNow();
}

// Does not wait for anything itself: the connection and the first values are in place when the
// call returns.
QCoro::Task<void> MusicService::startSubscriptionObservation() {
    // Without this, a second call would leave two connections and apply each change twice.
    // Disconnecting an empty connection does nothing.
    disconnect(m_subscriptionConnection);
    if (!m_authorization)
        co_return;
    m_subscriptionConnection = connect(m_authorization, &applemusic::MusicAuthorization::subscriptionChanged,
                                       this, &MusicService::applySubscription);
    // The updates begin with the subscription as it stands.
    applySubscription(m_authorization->subscription());
    co_return;
}

// Both flags come from one field. They are set one after the other, so a slot directly connected
// to the first signal still reads the old value of the second.
void MusicService::applySubscription(const applemusic::MusicSubscription &subscription) {
    setCanPlayCatalogContent(subscription.canPlayCatalogContent);
    setHasAppleMusicSubscription(subscription.canPlayCatalogContent);
}

bool MusicService::isObservingSubscription() const {
    return bool(m_subscriptionConnection);
}

// Signs in, then follows the subscription and imports the library. An earlier error is cleared
// first, so what remains afterwards belongs to this attempt.
QCoro::Task<void> MusicService::requestAuthorization() {
    if (!m_authorization)
        co_return;
    QPointer<MusicService> self(this);
    setLastError(std::nullopt);
    const AuthorizationStatus status = co_await m_authorization->request();
    if (!self)
        co_return;
    // Must come before the report, which reads the stored status and not the local one.
    setAuthorizationStatus(status);
    reportKeychainProblem();
    // Written for every outcome, before the early return, so a refusal is recorded as false.
    if (m_defaults)
        m_defaults->setValue(statekeys::musicConnected(), status == AuthorizationStatus::authorized);
    if (status != AuthorizationStatus::authorized)
        co_return;
    co_await startSubscriptionObservation();
    if (!self)
        co_return;
    co_await m_library->importLibrary();
}

// Depends on the status alone. reportKeychainProblem() relies on that to recognise a message it
// set earlier by comparing texts.
std::optional<QString> MusicService::keychainProblemText(AuthorizationStatus status) {
    if (status == AuthorizationStatus::restricted)
        return QStringLiteral("Lirn cannot reach a keyring, so it cannot read your Apple Music sign-in. "
                              "Start a Secret Service (such as GNOME Keyring) and open Lirn again.");
    if (status == AuthorizationStatus::denied)
        return QStringLiteral("The keyring refused access to your Apple Music sign-in. Unlock it and try "
                              "again.");
    return std::nullopt;
}

void MusicService::reportKeychainProblem() {
    const std::optional<QString> text = keychainProblemText(m_authorizationStatus);
    if (!text) {
        // Only our own message is taken back; another failure's text stays.
        for (AuthorizationStatus status : {AuthorizationStatus::restricted, AuthorizationStatus::denied}) {
            // If the restricted text is showing and the status is now authorized, the text matches
            // here and is cleared; an unrelated error matches neither status.
            if (m_lastError && m_lastError == keychainProblemText(status))
                setLastError(std::nullopt);
        }
        return;
    }
    // The same problem found again is not printed a second time.
    if (m_lastError == text)
        return;
    // On stderr as well, for a start from a terminal or a session log.
    std::fprintf(stderr, "%s\n", qPrintable(*text));
    std::fflush(stderr);
    setLastError(text);
}

// Launch sequence without a prompt. Anything but an authorized status ends it after the keyring
// report, before the library is touched.
QCoro::Task<void> MusicService::refreshAuthorizationStatus() {
    const bool mayQuery = m_defaults ? shouldQueryMusicAuthorization(*m_defaults) : true;
    setAuthorizationStatus(mayQuery && m_authorization ? m_authorization->currentStatus()
                                                       : AuthorizationStatus::notDetermined);
    reportKeychainProblem();
    if (!isAuthorized())
        co_return;
    QPointer<MusicService> self(this);
    // A log-out during the launch ends it: the signed-out account is not imported again.
    const quint64 generation = m_library->importGeneration();
    // The cached library first, so it shows and searches before any request.
    co_await m_library->loadLibraryCache();
    // The service is tested first, because m_library may be read only while it exists. The same
    // pair of tests follows the next two waits.
    if (!self || m_library->cancelledSince(generation))
        co_return;
    co_await startSubscriptionObservation();
    if (!self || m_library->cancelledSince(generation))
        co_return;
    co_await m_library->refreshRecentlyAdded();
    if (!self || m_library->cancelledSince(generation))
        co_return;
    // Comes last, when the cache has been loaded and the subscription applied.
    co_await m_playback->restoreSavedPlaybackQueue();
}

// The order matters: pending writers are stopped first, then the state in memory is cleared, then
// the files are deleted. Deleting earlier would let a late write bring a file back.
QStringList MusicService::resetLocalData() {
    // Writes begun before this point (album loads in flight, queued cache saves) must not land.
    AlbumTrackStore::shared().advanceEpoch();
    m_library->cancelImport();
    m_library->cancelCacheWrites();
    m_playback->reset();
    setLastError(std::nullopt);
    setStatusBanner(std::nullopt);

    m_library->reset();
    m_favorites->clear();
    m_catalog->reset();

    QStringList failures;
    // A file that does not exist is no failure; only one that exists and cannot be removed is
    // named to the caller.
    if (const std::optional<QString> cache = MusicLibrary::libraryCacheURL();
        cache && QFile::exists(*cache) && !QFile::remove(*cache))
        failures.append(QStringLiteral("The library cache %1").arg(QDir::toNativeSeparators(*cache)));
    m_playback->forgetPlaybackSnapshot();
    const QString caches =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Lirn");
    // A folder that is only partly removed counts as a failure too, and is reported by its path as
    // a whole.
    if (QDir folder(caches); folder.exists() && !folder.removeRecursively())
        failures.append(QStringLiteral("The library caches in %1").arg(QDir::toNativeSeparators(caches)));
    return failures;
}

} // namespace lirn
