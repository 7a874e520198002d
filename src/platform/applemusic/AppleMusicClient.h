#pragma once

#include "core/CancelToken.h"
#include "core/PauseGroup.h"
#include "platform/applemusic/AppleMusicResult.h"
#include "platform/applemusic/CatalogRequests.h"
#include "platform/applemusic/MusicResource.h"
#include "platform/applemusic/PageTrail.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace lirn {
class Defaults;
class NetworkAccess;
class SharedNetwork;
} // namespace lirn

namespace lirn::applemusic {

class AppleMusicTokenStore;

/// Client of the Apple Music web API. Every request goes to the configured base URL (https,
/// or plain http to a loopback host for local test servers) with "Authorization: Bearer
/// <developer token>" and, when stored, "Music-User-Token"; tokens are never sent to any
/// other host, nor put in a URL, a log or an error. Every id placed in a path is
/// percent-encoded as one path segment. Every exchange has one overall deadline (timedOut) and
/// every API reply a size cap (tooLarge), read no further than the cap. A "Retry-After" the
/// service gave holds back every request until it has passed. The client owns its network
/// access; requests still running or waiting when it is destroyed end as cancelled.
class AppleMusicClient : public QObject {
    Q_OBJECT
public:
    /// Defaults keys of the two settings.
    static QString baseUrlKey();          ///< "lirn.appleMusic.baseURL"
    static QString storefrontKey();       ///< "lirn.appleMusic.storefront"
    static QUrl defaultBaseURL();         ///< https://api.music.apple.com
    static QString defaultStorefrontID(); ///< "us"

    /// API limits.
    static constexpr int maxIdsPerRequest = 300;
    static constexpr int maxLibraryLimit = 100;
    static constexpr int maxSearchLimit = 25;
    /// Default cap of a media download (preview clips, artwork).
    static constexpr qint64 defaultMediaSizeCap = 20 * 1024 * 1024;
    /// Default cap of the pages followed by allPages() and remainingBatches().
    static constexpr int defaultMaxPages = 200;
    /// Default cap of one API reply (JSON); larger replies fail with tooLarge.
    static constexpr qint64 defaultReplySizeCap = 16 * 1024 * 1024;
    /// The longest wait a "Retry-After" from the service can ask for.
    static constexpr std::chrono::seconds maxRetryAfter{30};
    /// How long the configured storefront stands in after the account's could not be read.
    static constexpr std::chrono::seconds storefrontRetryInterval{60};

    /// Sends through the application's network.
    AppleMusicClient(AppleMusicTokenStore *tokens, SharedNetwork &network, QObject *parent = nullptr);
    ~AppleMusicClient() override;

    /// Reads the base URL and the storefront from the defaults (falling back to the built-in
    /// values when a setting is missing or refused).
    void applySettings(const Defaults &defaults);

    /// Sets the API's base URL; refused (false, unchanged) unless https, or http to a loopback
    /// host, with a host and without user info, query or fragment.
    bool setBaseURL(const QUrl &url);
    QUrl baseURL() const { return m_baseURL; }
    /// The storefront used when the account's own cannot be read.
    void setDefaultStorefront(const QString &storefront);
    QString defaultStorefront() const { return m_defaultStorefront; }
    /// The deadline of one whole exchange, from sending to the last byte (default 60 s).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    /// The size cap of one API reply (default defaultReplySizeCap).
    void setReplySizeCap(qint64 bytes) { m_replySizeCap = bytes; }

    /// How long the service last asked to be left alone ("Retry-After" of a 429 answer, at most
    /// maxRetryAfter), counted down from that answer; zero when it asked for nothing.
    std::chrono::milliseconds retryDelay() const;

    /// The storefront catalog requests use: the account's once read, else the default.
    QString storefront() const;
    /// Reads the account's storefront from "/v1/me/storefront" and remembers it. When it cannot
    /// be read, catalog requests use the default and the account is asked again once
    /// storefrontRetryInterval (or a longer "Retry-After") has passed.
    QCoro::Task<AppleMusicResult<QString>> refreshStorefront();
    /// Forgets the account's storefront (log-out).
    void resetStorefront();

    /// Catalog search. The storefront is read first when not yet known.
    QCoro::Task<AppleMusicResult<SearchResults>> searchCatalog(CatalogSearchRequest request);
    /// One catalog resource by id; absent when the catalog does not have it (404 or no data).
    QCoro::Task<AppleMusicResult<std::optional<MusicResource>>>
    catalogResource(ResourceKind kind, QString id, ResourceRequestOptions options = {});
    /// Catalog resources by a list of ids, sent as ids=… in batches of at most batchSize
    /// (clamped to 1…maxIdsPerRequest); the results of all batches in reply order. Any failed
    /// batch fails the call (callers that want to skip failures send one batch per call).
    QCoro::Task<AppleMusicResult<QList<MusicResource>>> catalogResources(ResourceKind kind, QStringList ids,
                                                                         ResourceRequestOptions options = {},
                                                                         int batchSize = maxIdsPerRequest);
    /// One page of the user's library.
    QCoro::Task<AppleMusicResult<ResourceCollection>> library(LibraryRequest request);

    /// One page of any collection address (a path such as "/v1/me/library/albums?limit=100",
    /// or a "next" link, or an absolute URL on the base host).
    QCoro::Task<AppleMusicResult<ResourceCollection>> page(QString pathOrURL);
    /// Every page of a collection, following "next" links; fails with repeatedPage when a link
    /// comes back, and stops (returning what it has, with the last "next" kept) after maxPages
    /// or at a page without items.
    QCoro::Task<AppleMusicResult<ResourceCollection>> allPages(QString pathOrURL,
                                                               int maxPages = defaultMaxPages);
    /// The rest of a collection that came inside a resource (a relationship or view): its own
    /// items followed by every later page, at most maxPages more, with the same rules as
    /// allPages(). A cancelled token ends it with cancelled before the next page. With
    /// enoughItems >= 0 no further page is read once that many items are in.
    QCoro::Task<AppleMusicResult<ResourceCollection>> remainingBatches(ResourceCollection first,
                                                                       int maxPages = defaultMaxPages,
                                                                       CancelToken cancel = {},
                                                                       qsizetype enoughItems = -1);

    /// A plain GET on the web API; 2xx answers come back whole, other statuses as errors.
    QCoro::Task<AppleMusicResult<DataResponse>> dataRequest(QString pathOrURL);
    /// A request with a method and a JSON body (playlist creation, ratings, favourites).
    QCoro::Task<AppleMusicResult<DataResponse>> send(QByteArray method, QString pathOrURL,
                                                     QByteArray body = {});
    /// The same, but every HTTP answer comes back with its status and body (a 4xx or 5xx
    /// included); only a request that got no answer fails. For callers that show the body.
    QCoro::Task<AppleMusicResult<DataResponse>> sendForAnyStatus(QByteArray method, QString pathOrURL,
                                                                 QByteArray body = {});

    /// Downloads a media file (preview clip, artwork) into memory: only https or http to a
    /// loopback host (redirects included), only status 200, at most maxBytes (larger bodies
    /// are aborted as soon as they pass the cap). No token is sent.
    QCoro::Task<AppleMusicResult<MediaDownload>> downloadMedia(QUrl url,
                                                               qint64 maxBytes = defaultMediaSizeCap);

    /// The absolute address of a path or link on the base host; absent when it names another
    /// host, another scheme or does not parse. Relative links resolve against the base URL.
    std::optional<QUrl> resolveAddress(const QString &pathOrURL) const;
    /// How many requests were begun so far; the next one is numbered one more.
    quint64 requestsBegun() const { return m_requestsBegun; }
    /// One id as a single percent-encoded path segment: "/", "?", "#", "%" and every other
    /// reserved character are encoded ("a/b" → "a%2Fb").
    static QString encodePathSegment(const QString &id);
    /// True when an id can stand in a path: not empty and not made of dots only ("." and ".."
    /// would be read as path steps, and the URL layer does not keep "%2E" encoded).
    static bool isUsablePathID(const QString &id);

signals:
    /// A request was answered 401 (developerTokenRejected) or 403 on /v1/me
    /// (userTokenRejected): the application leads the user back to the sign-in.
    void tokenRejected(lirn::applemusic::AppleMusicError error);
    /// A request ended with timedOut: the service is not keeping up, and an operation of many
    /// requests may stop the rest instead of waiting out a deadline for each. `request` is the
    /// request's number (see requestsBegun()), so that an operation can tell the requests begun
    /// before it (those of one it replaced) from its own.
    void requestTimedOut(quint64 request);

private:
    /// One exchange, within the operation's budget when one is given (the per-request deadline
    /// otherwise): a request of an operation whose budget is spent fails with timedOut unsent.
    QCoro::Task<AppleMusicResult<DataResponse>> perform(QByteArray method, QUrl url, QByteArray body,
                                                        bool anyStatus = false,
                                                        QDeadlineTimer budget = QDeadlineTimer::Forever);
    QCoro::Task<AppleMusicResult<QJsonObject>> getJson(QUrl url,
                                                       QDeadlineTimer budget = QDeadlineTimer::Forever);
    /// Waits until the service's last "Retry-After" has passed; false when the budget cannot
    /// hold that wait or the client went away meanwhile.
    QCoro::Task<bool> waitOutRetryAfter(QDeadlineTimer budget);
    QCoro::Task<AppleMusicResult<QString>> readStorefront(QDeadlineTimer budget);
    /// Appends the pages behind "next" links until there are none, the trail is full, a page
    /// brings no items or enoughItems are in (when >= 0); a link seen before fails the whole.
    QCoro::Task<AppleMusicResult<ResourceCollection>> followNextBatches(ResourceCollection gathered,
                                                                        PageTrail trail, CancelToken cancel,
                                                                        qsizetype enoughItems);
    void noteRetryAfter(const QByteArray &value);
    QCoro::Task<QString> ensureStorefront(QDeadlineTimer budget);
    QUrl catalogURL(const QString &pathAfterStorefront) const;
    QUrl apiURL(const QString &path) const;

    QPointer<AppleMusicTokenStore> m_tokens;
    std::unique_ptr<NetworkAccess> m_network;
    QUrl m_baseURL;
    QString m_defaultStorefront;
    std::optional<QString> m_accountStorefront;
    /// Until then the account's storefront is not asked for again (after a failed read).
    QDateTime m_storefrontRetryAt;
    /// The end of the wait the service last asked for.
    QDateTime m_retryAfterUntil;
    std::chrono::milliseconds m_timeout{60000};
    qint64 m_replySizeCap = defaultReplySizeCap;
    quint64 m_requestsBegun = 0;
    /// The waits for a "Retry-After"; ended at once when the client goes.
    PauseGroup m_pauses;
    /// Set while the client is being destroyed: requests still awaited end as cancelled.
    bool m_closing = false;
};

} // namespace lirn::applemusic
