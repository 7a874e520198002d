#include "music/MusicService.h"

#include "store/StartupFlags.h"

#include "core/Defaults.h"
#include "platform/applemusic/AppleMusicPlayer.h"

#include <QCoreApplication>

namespace lirn {

using applemusic::MusicAuthorizationStatus;

// Every observed property stores an equal value silently and announces a different one. Plain
// operator== gives the rules wanted: a NaN never equals, optionals compare presence first and
// lists compare element by element.
#define LIRN_OBSERVED_SETTER(Type, name, Name)                                                               \
    void MusicService::set##Name(Type value) {                                                               \
        if (m_##name == value)                                                                               \
            return;                                                                                          \
        m_##name = value;                                                                                    \
        emit name##Changed();                                                                                \
    }

LIRN_OBSERVED_SETTER(AuthorizationStatus, authorizationStatus, AuthorizationStatus)
LIRN_OBSERVED_SETTER(bool, hasAppleMusicSubscription, HasAppleMusicSubscription)
LIRN_OBSERVED_SETTER(bool, canPlayCatalogContent, CanPlayCatalogContent)
LIRN_OBSERVED_SETTER(bool, isLoadingLibrary, IsLoadingLibrary)
LIRN_OBSERVED_SETTER(bool, didLoadDuringSetup, DidLoadDuringSetup)
LIRN_OBSERVED_SETTER(const QStringList &, failedLibraryRequests, FailedLibraryRequests)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, previewAlbums, PreviewAlbums)
LIRN_OBSERVED_SETTER(int, libraryRevision, LibraryRevision)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, libraryArtists, LibraryArtists)
LIRN_OBSERVED_SETTER(const ImportCounts &, importCounts, ImportCounts)
LIRN_OBSERVED_SETTER(const QString &, importStage, ImportStage)
LIRN_OBSERVED_SETTER(bool, hasImportedAlbums, HasImportedAlbums)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, libraryAlbums, LibraryAlbums)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, librarySongs, LibrarySongs)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, libraryPlaylists, LibraryPlaylists)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, recentlyPlayed, RecentlyPlayed)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, recentlyAdded, RecentlyAdded)
LIRN_OBSERVED_SETTER(const QList<MusicItemSummary> &, recentArtists, RecentArtists)
LIRN_OBSERVED_SETTER(bool, hasLoadedRecentActivity, HasLoadedRecentActivity)
LIRN_OBSERVED_SETTER(const QSet<QString> &, recentActivityKeys, RecentActivityKeys)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, lastError, LastError)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, statusBanner, StatusBanner)

#undef LIRN_OBSERVED_SETTER

void MusicService::setLocalLibraryIndex(const LocalLibraryIndex &value) {
    // A new index is always announced: it has no cheap equality, and every build is fresh.
    m_localLibraryIndex = value;
    emit localLibraryIndexChanged();
}

QString MusicService::defaultAccentHex() {
    return QStringLiteral("#008FD5");
}

MusicService::MusicService(applemusic::AppleMusicClient *client, applemusic::AppleMusicPlayer *player,
                           applemusic::MusicAuthorization *authorization, Defaults *defaults, QObject *parent)
    : QObject(parent), m_client(client), m_player(player), m_authorization(authorization),
      m_defaults(defaults), m_favorites(new MusicFavorites(this)), m_catalog(new MusicCatalog(this)) {
    // Over a connection too slow to finish a request in time, each request of the library load
    // would wait out a deadline of its own, one after another: the first time-out ends it.
    if (m_client)
        connect(m_client, &applemusic::AppleMusicClient::requestTimedOut, this, [this] {
            if (!m_isLoadingLibrary)
                return;
            m_importTimedOut = true;
            m_importCancel.cancel();
        });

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

MusicService::~MusicService() {
    m_playback->savePlaybackSnapshotNow();
}

QCoro::Task<void> MusicService::startSubscriptionObservation() {
    disconnect(m_subscriptionConnection);
    if (!m_authorization)
        co_return;
    m_subscriptionConnection = connect(m_authorization, &applemusic::MusicAuthorization::subscriptionChanged,
                                       this, &MusicService::applySubscription);
    // The updates begin with the subscription as it stands.
    applySubscription(m_authorization->subscription());
    co_return;
}

void MusicService::applySubscription(const applemusic::MusicSubscription &subscription) {
    setCanPlayCatalogContent(subscription.canPlayCatalogContent);
    setHasAppleMusicSubscription(subscription.canPlayCatalogContent);
}

bool MusicService::isObservingSubscription() const {
    return bool(m_subscriptionConnection);
}

} // namespace lirn
