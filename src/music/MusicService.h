#pragma once

#include "core/CancelToken.h"
#include "music/MusicCatalog.h"
#include "music/MusicFavorites.h"
#include "music/MusicItemSummary.h"
#include "music/MusicLibrary.h"
#include "music/MusicPlayback.h"
#include "music/PageCard.h"
#include "music/QueueDisplayItem.h"
#include "music/TrackPreviewItem.h"
#include "platform/applemusic/Album.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "platform/applemusic/AppleMusicPlayer.h"
#include "platform/applemusic/AppleMusicResult.h"
#include "platform/applemusic/Artist.h"
#include "platform/applemusic/Artwork.h"
#include "platform/applemusic/CatalogRequests.h"
#include "platform/applemusic/MusicAuthorization.h"
#include "platform/applemusic/Playlist.h"
#include "platform/applemusic/Song.h"
#include "store/CanvasNodeKind.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace lirn {

class Defaults;
struct CanvasNode;

/// The application's one music service: the Apple Music account (authorization, subscription,
/// the last error and status texts, the account operations) and the owner of the four parts
/// that share it, each with a state of its own: library() (import, disk cache, local index),
/// catalog() (lookups, resolve, quick search, artists, tracks and their caches), playback()
/// (what plays, the queue) and favorites(). A caller that needs one part takes that part.
///
/// Observed state: every property has a getter, a setter and a <name>Changed() signal; the
/// setter stores an equal value silently and emits only when the value differs (a NaN never
/// equals). Lives on the main thread; its coroutines and those of its parts resume there.
///
/// Definitions: MusicService.cpp (state, start-up, authorization, subscription, the log-out
/// reset), MusicService_Account.cpp (playlist export, links to the web site, an artist's
/// library albums).
class MusicService : public QObject {
    Q_OBJECT
public:
    using Artwork = applemusic::Artwork;
    using AuthorizationStatus = applemusic::MusicAuthorizationStatus;

    /// The accent of items without artwork colour.
    static QString defaultAccentHex();

    /// Creates the service: reads the initial authorization status (only when the defaults
    /// allow asking), creates its parts (playback restores its snapshot and starts observing
    /// the player) and saves the snapshot when the application quits. The dependencies must
    /// outlive it.
    MusicService(applemusic::AppleMusicClient *client, applemusic::AppleMusicPlayer *player,
                 applemusic::MusicAuthorization *authorization, Defaults *defaults,
                 QObject *parent = nullptr);
    /// Saves the snapshot synchronously (see MusicPlayback::savePlaybackSnapshotNow()).
    ~MusicService() override;

    applemusic::AppleMusicClient *client() const { return m_client; }
    applemusic::AppleMusicPlayer *player() const { return m_player; }
    bool isAuthorized() const { return m_authorizationStatus == AuthorizationStatus::authorized; }

    /// The imported library and its local index.
    MusicLibrary *library() const { return m_library; }
    /// What the catalog says, and its caches.
    MusicCatalog *catalog() const { return m_catalog; }
    /// What plays and what is queued.
    MusicPlayback *playback() const { return m_playback; }
    /// The favourites of the account.
    MusicFavorites *favorites() const { return m_favorites; }

    // ---- Observed state --------------------------------------------------------------------
    // Authorization
    /// The Apple Music authorization as last read or requested.
    AuthorizationStatus authorizationStatus() const { return m_authorizationStatus; }
    /// The account can play catalog content (from the subscription updates).
    bool hasAppleMusicSubscription() const { return m_hasAppleMusicSubscription; }
    /// The same value as hasAppleMusicSubscription.
    bool canPlayCatalogContent() const { return m_canPlayCatalogContent; }
    // Messages
    /// The user-facing text of the last failed action.
    const std::optional<QString> &lastError() const { return m_lastError; }
    /// A user-facing progress or confirmation text.
    const std::optional<QString> &statusBanner() const { return m_statusBanner; }

    void setAuthorizationStatus(AuthorizationStatus value);
    void setHasAppleMusicSubscription(bool value);
    void setCanPlayCatalogContent(bool value);
    void setLastError(const std::optional<QString> &value);
    void setStatusBanner(const std::optional<QString> &value);

    // ---- Authorization and subscription (MusicService.cpp) ------------------------------------
    /// Asks for Apple Music access (the sign-in when tokens are missing); records
    /// "music.connected"; when authorized, imports the library before returning.
    QCoro::Task<void> requestAuthorization();
    /// At the main window's start: the quiet status, then, when authorized, the subscription
    /// and the launch refresh. A keyring that keeps the sign-in out of reach is shown.
    QCoro::Task<void> refreshAuthorizationStatus();
    /// The text shown (as lastError, and on stderr) when the keyring keeps the Apple Music
    /// sign-in out of reach: restricted (no keyring) or denied (access refused); else absent.
    static std::optional<QString> keychainProblemText(AuthorizationStatus status);
    /// Follows the subscription (replacing an earlier observation).
    QCoro::Task<void> startSubscriptionObservation();
    bool isObservingSubscription() const;

    // ---- Account (MusicService_Account.cpp) --------------------------------------------------
    /// One card of a playlist export.
    struct ExportCard {
        QString musicKitID;
        QString kind;
        QString title;
        QString subtitle;
    };
    /// The description every playlist exported from a board carries.
    static QString exportedPlaylistDescription() { return QStringLiteral("Curated in Lirn"); }
    /// Creates a library playlist of the cards' songs, in card order.
    QCoro::Task<void> exportBoardToPlaylist(QString name, QString description, QList<ExportCard> cards);
    /// Opens the item's page on the Apple Music web site, else a search for it there.
    QCoro::Task<void> openInAppleMusic(QString musicKitID, CanvasNodeKind kind, QString title,
                                       QString subtitle);
    /// The search page address for a title and subtitle.
    static std::optional<QUrl> appleMusicSearchURL(const QString &title, const QString &subtitle);
    /// Hands a link to the desktop; only links that pass the public-link filter are opened.
    /// Tests replace it; by default (or given none) the desktop's opener.
    void setLinkOpener(std::function<void(const QUrl &)> opener) { m_openLink = std::move(opener); }
    /// The library albums of one artist, newest first; absent when not authorized or failed.
    QCoro::Task<std::optional<QList<MusicItemSummary>>> libraryAlbumsByArtist(QString artistName,
                                                                              CancelToken cancel = {});
    /// The log-out reset: stops playback and empties the queue, clears the service's state in
    /// place and deletes its disk caches. Returns what could not be removed (empty: all gone).
    QStringList resetLocalData();

signals:
    // Authorization
    void authorizationStatusChanged();
    void hasAppleMusicSubscriptionChanged();
    void canPlayCatalogContentChanged();
    // Messages
    void lastErrorChanged();
    void statusBannerChanged();

private:
    void applySubscription(const applemusic::MusicSubscription &subscription);
    /// Shows the keyring problem behind the current status, or takes back one shown before.
    void reportKeychainProblem();
    QPointer<applemusic::AppleMusicClient> m_client;
    QPointer<applemusic::AppleMusicPlayer> m_player;
    QPointer<applemusic::MusicAuthorization> m_authorization;
    QPointer<Defaults> m_defaults;
    MusicFavorites *m_favorites = nullptr;
    MusicCatalog *m_catalog = nullptr;
    MusicLibrary *m_library = nullptr;
    MusicPlayback *m_playback = nullptr;

    QMetaObject::Connection m_subscriptionConnection;
    std::function<void(const QUrl &)> m_openLink;

    // Authorization
    applemusic::MusicAuthorizationStatus m_authorizationStatus =
        applemusic::MusicAuthorizationStatus::notDetermined;
    bool m_hasAppleMusicSubscription = false;
    bool m_canPlayCatalogContent = false;
    // Messages
    std::optional<QString> m_lastError;
    std::optional<QString> m_statusBanner;
};

} // namespace lirn
