/*
 * Finds the page behind a grounding-redirect link, and hands other links back unchanged. A link is
 * first looked up in a cache folder with one file per link; failing that, a HEAD request asks the
 * service, and calls for the same link share one running request. A destination found is written
 * to the cache, while a failed lookup returns the link itself and stores nothing, so a later call
 * can ask again.
 */
#include "browse/CitationDestination.h"

#include "browse/BrowseAlbumCache.h"
#include "browse/BrowseSettingsKeys.h"
#include "core/Defaults.h"
#include "core/LinkRules.h"
#include "platform/network/NetworkAccess.h"
#include "platform/network/ServiceLimits.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>

namespace lirn {

namespace {

const QLatin1StringView kRedirectPathPrefix("/grounding-api-redirect/");

} // namespace

// The base address is read from the defaults once, on the first call, and the instance is never
// deleted.
CitationDestination &CitationDestination::shared() {
    static CitationDestination *instance = [] {
        Defaults defaults(Defaults::standardPath());
        const QUrl base(defaults.string(kGroundingRedirectBaseURLKey, kGroundingRedirectDefaultBaseURL));
        return new CitationDestination(
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                QStringLiteral("/Lirn/Citations"),
            base);
    }();
    return *instance;
}

CitationDestination::CitationDestination(const QString &cacheDirectory, const QUrl &serviceBaseURL,
                                         QObject *parent)
    : QObject(parent), m_directory(cacheDirectory), m_serviceBaseURL(serviceBaseURL),
      m_network(NetworkAccess::onApplicationNetwork()) {}

CitationDestination::~CitationDestination() {
    // Requests still running end now, while the rest of this object is still there.
    m_network.reset();
}

// Host, path prefix and the absence of a port and user info must all fit: the service's host with
// the path "/grounding-api-redirect/x" passes, but not with a port written out.
bool CitationDestination::isGroundingRedirect(const QUrl &url) const {
    // QUrl folds the scheme's case; "exactly https" is checked on the text as written.
    if (!url.toString(QUrl::FullyEncoded).startsWith(QLatin1StringView("https:")))
        return false;
    const QString host = url.host().toLower();
    return !host.isEmpty() && host == m_serviceBaseURL.host().toLower() &&
           url.path().startsWith(kRedirectPathPrefix) && url.port() == -1 && url.userInfo().isEmpty() &&
           !url.authority().contains(QLatin1Char('@'));
}

// Hashing the encoded link gives a name of fixed form, whatever the link's length or characters.
QString CitationDestination::cacheFileName(const QUrl &link) const {
    const QByteArray digest =
        QCryptographicHash::hash(link.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
    return m_directory + QLatin1Char('/') + digestHexPairs(digest).join(QString());
}

QCoro::Task<QUrl> CitationDestination::resolve(QUrl link) {
    const QUrl target = link;
    if (!isGroundingRedirect(target))
        co_return target;

    const QString file = cacheFileName(target);
    // While a request for this link is running, the file is skipped and the call joins that
    // request. Cached text has to pass the link rules again; if it does not, the link is fetched
    // anew.
    if (!m_pending.contains(target)) {
        QFile cached(file);
        if (cached.open(QIODevice::ReadOnly)) {
            if (const std::optional<QUrl> destination = publicSourceLink(QString::fromUtf8(cached.readAll())))
                co_return *destination;
        }
    }
    // Taken before the wait, so that a clear() in the meantime shows: if 4 has become 5, the
    // answer is still returned but not written into the emptied folder.
    const quint64 generation = m_generation.load();
    QCoro::Task<std::optional<QUrl>> fetching = fetchDestination(target);
    const std::optional<QUrl> destination = co_await fetching;
    if (!destination)
        co_return target;
    if (generation == m_generation.load()) {
        QDir().mkpath(m_directory);
        // The file is replaced only on commit, so a reader does not meet a half-written link.
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(destination->toString(QUrl::FullyEncoded).toUtf8());
            out.commit();
        }
    }
    co_return *destination;
}

QCoro::Task<std::optional<QUrl>> CitationDestination::fetchDestination(QUrl link) {
    const QUrl target = link;
    if (const auto running = m_pending.joining(target)) {
        QFuture<std::optional<QUrl>> joined = *running;
        co_return co_await joined;
    }
    // Registered before the first wait; otherwise a second call for the link could send its own
    // request.
    QPromise<std::optional<QUrl>> promise = m_pending.begin(target);

    QUrl requestURL = m_serviceBaseURL;
    // Path and query are carried over in encoded form, so a "%2F" in the link reaches the service
    // as "%2F".
    requestURL.setPath(target.path(QUrl::FullyEncoded), QUrl::StrictMode);
    requestURL.setQuery(target.query(QUrl::FullyEncoded), QUrl::StrictMode);
    QPointer<CitationDestination> guard(this);
    // The redirect is read, never followed.
    auto heading = m_network->send(QNetworkRequest(requestURL), QByteArrayLiteral("HEAD"), QByteArray(),
                                   ServiceLimits::citationHead);
    const NetworkResult reply = co_await std::move(heading);

    std::optional<QUrl> destination;
    // A failed request or a missing status counts as 0, which falls outside the redirect range
    // just as 200 and 404 do.
    const int status = reply ? reply->status.value_or(0) : 0;
    if (status >= 300 && status <= 399 && !reply->header("Location").isEmpty()) {
        destination = publicSourceLink(QString::fromUtf8(reply->header("Location")));
        // A destination that is itself a grounding redirect counts as no answer, so chains are not
        // followed.
        if (destination && isGroundingRedirect(*destination))
            destination.reset();
    }
    // The guard is null if this object was destroyed during the wait, and its pending list is gone
    // then too.
    if (guard)
        m_pending.end(target);
    Lookups::answer(promise, destination);
    co_return destination;
}

void CitationDestination::clear() {
    // Raised before the files go, so lookups already waiting do not write theirs back.
    ++m_generation;
    QDir folder(m_directory);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

} // namespace lirn
