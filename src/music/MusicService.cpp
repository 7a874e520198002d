#include "music/MusicService.h"

#include "store/StartupFlags.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/IDText.h"
#include "music/SavedPlaybackSnapshot.h"
#include "platform/applemusic/AppleMusicPlayer.h"

#include <QCoreApplication>
#include <QTimer>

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
LIRN_OBSERVED_SETTER(bool, isPlaying, IsPlaying)
LIRN_OBSERVED_SETTER(bool, isBuffering, IsBuffering)
LIRN_OBSERVED_SETTER(double, playbackTime, PlaybackTime)
LIRN_OBSERVED_SETTER(double, playbackDuration, PlaybackDuration)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, currentTitle, CurrentTitle)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, currentSubtitle, CurrentSubtitle)
LIRN_OBSERVED_SETTER(const std::optional<applemusic::Artwork> &, currentArtwork, CurrentArtwork)
LIRN_OBSERVED_SETTER(const std::optional<QUrl> &, currentArtworkURL, CurrentArtworkURL)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, currentMusicKitID, CurrentMusicKitID)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, currentAlbumTitle, CurrentAlbumTitle)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, activeContextLabel, ActiveContextLabel)
LIRN_OBSERVED_SETTER(const std::optional<QUuid> &, sourceBoardID, SourceBoardID)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, sourceBoardName, SourceBoardName)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, sourceShapeID, SourceShapeID)
LIRN_OBSERVED_SETTER(const QList<QueueDisplayItem> &, queueItems, QueueItems)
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
LIRN_OBSERVED_SETTER(const ArtworkCache &, artworkCache, ArtworkCache)
LIRN_OBSERVED_SETTER(const ResolveCache &, resolveCache, ResolveCache)
LIRN_OBSERVED_SETTER(const QuickSearchCache &, quickSearchCache, QuickSearchCache)
LIRN_OBSERVED_SETTER(int, quickSearchGeneration, QuickSearchGeneration)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, lastError, LastError)
LIRN_OBSERVED_SETTER(const std::optional<QString> &, statusBanner, StatusBanner)
LIRN_OBSERVED_SETTER(const QDateTime &, lastPlaybackSaveDate, LastPlaybackSaveDate)

#undef LIRN_OBSERVED_SETTER

void MusicService::setLocalLibraryIndex(const LocalLibraryIndex &value) {
    // A new index is always announced: it has no cheap equality, and every build is fresh.
    m_localLibraryIndex = value;
    emit localLibraryIndexChanged();
}

QString MusicService::savedPlaybackSnapshotKey() {
    return QStringLiteral("lirn.savedPlaybackSnapshot");
}

QString MusicService::defaultAccentHex() {
    return QStringLiteral("#008FD5");
}

MusicService::MusicService(applemusic::AppleMusicClient *client, applemusic::AppleMusicPlayer *player,
                           applemusic::MusicAuthorization *authorization, Defaults *defaults, QObject *parent)
    : QObject(parent), m_client(client), m_player(player), m_authorization(authorization),
      m_defaults(defaults), m_favorites(new MusicFavorites(this)) {
    m_stateSettle = new QTimer(this);
    m_stateSettle->setSingleShot(true);
    m_stateSettle->setInterval(stateSettleMs);
    connect(m_stateSettle, &QTimer::timeout, this, &MusicService::syncPlaybackState);

    m_queueSettle = new QTimer(this);
    m_queueSettle->setSingleShot(true);
    m_queueSettle->setInterval(queueSettleMs);
    connect(m_queueSettle, &QTimer::timeout, this, [this] {
        updateNowPlaying();
        refreshQueueItems();
    });

    m_ticker = new QTimer(this);
    m_ticker->setInterval(tickerMs);
    connect(m_ticker, &QTimer::timeout, this, &MusicService::onTick);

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

    restorePlaybackSnapshot();
    startPlayerObservation();

    // The position must survive the quit: save and flush while the process is still here.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MusicService::savePlaybackSnapshotNow);
}

MusicService::~MusicService() {
    savePlaybackSnapshotNow();
}

void MusicService::insertArtwork(const QString &id, const applemusic::Artwork &artwork) {
    m_artworkCache.insert(id, artwork);
    emit artworkCacheChanged();
}

void MusicService::storeQuickSearchResults(const QList<MusicItemSummary> &results, const QString &key) {
    if (results.size() > 500)
        return;
    if (m_quickSearchCache.size() > 63) {
        m_quickSearchCache.clear();
        emit quickSearchCacheChanged();
    }
    m_quickSearchCache.insert(key, results);
    emit quickSearchCacheChanged();
}

void MusicService::restorePlaybackSnapshot() {
    if (!m_defaults)
        return;
    const QByteArray data = m_defaults->data(savedPlaybackSnapshotKey());
    if (data.isEmpty())
        return;
    const std::optional<SavedPlaybackSnapshot> snapshot = SavedPlaybackSnapshot::fromJson(data);
    if (!snapshot)
        return;

    setCurrentMusicKitID(snapshot->musicKitID);
    setCurrentTitle(snapshot->title);
    setCurrentSubtitle(snapshot->subtitle);
    setCurrentAlbumTitle(snapshot->albumTitle);
    std::optional<QUrl> artworkURL;
    if (snapshot->artworkURLString) {
        const QUrl url(*snapshot->artworkURLString, QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty())
            artworkURL = url;
    }
    setCurrentArtworkURL(artworkURL);
    setPlaybackTime(snapshot->playbackTime);
    setPlaybackDuration(snapshot->playbackDuration);
    setActiveContextLabel(snapshot->contextLabel);
    std::optional<QUuid> boardID;
    if (snapshot->sourceBoardID) {
        const QUuid id = QUuid::fromString(*snapshot->sourceBoardID);
        if (!id.isNull())
            boardID = id;
    }
    setSourceBoardID(boardID);
    setSourceBoardName(snapshot->sourceBoardName);
    setSourceShapeID(snapshot->sourceShapeID);
}

void MusicService::savePlaybackSnapshot(bool force) {
    if (!m_currentTitle || !m_defaults)
        return;
    const QDateTime now = Clock::now();
    if (!force && m_lastPlaybackSaveDate.isValid() &&
        m_lastPlaybackSaveDate.msecsTo(now) / 1000.0 < snapshotThrottleSeconds)
        return;
    setLastPlaybackSaveDate(now);

    SavedPlaybackSnapshot snapshot;
    snapshot.musicKitID = m_currentMusicKitID;
    snapshot.title = m_currentTitle;
    snapshot.subtitle = m_currentSubtitle;
    snapshot.albumTitle = m_currentAlbumTitle;
    if (m_currentArtworkURL)
        snapshot.artworkURLString = m_currentArtworkURL->toString(QUrl::FullyEncoded);
    snapshot.playbackTime = m_playbackTime;
    snapshot.playbackDuration = m_playbackDuration;
    snapshot.contextLabel = m_activeContextLabel;
    if (m_sourceBoardID)
        snapshot.sourceBoardID = idText(*m_sourceBoardID);
    snapshot.sourceBoardName = m_sourceBoardName;
    snapshot.sourceShapeID = m_sourceShapeID;

    const QByteArray data = snapshot.toJson();
    if (data.isEmpty())
        return; // no JSON form (a time that is not a finite number)
    m_defaults->setValue(savedPlaybackSnapshotKey(), data);
}

void MusicService::savePlaybackSnapshotNow() {
    savePlaybackSnapshot(true);
    if (m_defaults)
        m_defaults->sync();
}

} // namespace lirn
