#include "browse/CitationDestination.h"

#include "browse/BrowseAlbumCache.h"
#include "browse/BrowseSettingsKeys.h"
#include "core/Defaults.h"
#include "core/LinkRules.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace lirn {

namespace {

constexpr int kTimeoutMs = 4000;
const QLatin1StringView kRedirectPathPrefix("/grounding-api-redirect/");

} // namespace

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
    : QObject(parent), m_directory(cacheDirectory), m_serviceBaseURL(serviceBaseURL) {
    // Like an ephemeral session: nothing of these requests is kept.
    m_network.setCookieJar(nullptr);
    m_network.setCache(nullptr);
}

CitationDestination::~CitationDestination() = default;

bool CitationDestination::isGroundingRedirect(const QUrl &url) const {
    // QUrl folds the scheme's case; "exactly https" is checked on the text as written.
    if (!url.toString(QUrl::FullyEncoded).startsWith(QLatin1StringView("https:")))
        return false;
    const QString host = url.host().toLower();
    return !host.isEmpty() && host == m_serviceBaseURL.host().toLower() &&
           url.path().startsWith(kRedirectPathPrefix) && url.port() == -1 && url.userInfo().isEmpty() &&
           !url.authority().contains(QLatin1Char('@'));
}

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
    if (!m_pending.contains(target)) {
        QFile cached(file);
        if (cached.open(QIODevice::ReadOnly)) {
            if (const std::optional<QUrl> destination = publicSourceLink(QString::fromUtf8(cached.readAll())))
                co_return *destination;
        }
    }
    const quint64 generation = m_generation.load();
    QCoro::Task<std::optional<QUrl>> fetching = fetchDestination(target);
    const std::optional<QUrl> destination = co_await fetching;
    if (!destination)
        co_return target;
    if (generation == m_generation.load()) {
        QDir().mkpath(m_directory);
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
    std::shared_ptr<QNetworkReply> reply = m_pending.value(target);
    if (!reply) {
        QUrl requestURL = m_serviceBaseURL;
        requestURL.setPath(target.path(QUrl::FullyEncoded), QUrl::StrictMode);
        requestURL.setQuery(target.query(QUrl::FullyEncoded), QUrl::StrictMode);
        QNetworkRequest request(requestURL);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(kTimeoutMs);
        reply = std::shared_ptr<QNetworkReply>(m_network.head(request),
                                               [](QNetworkReply *r) { r->deleteLater(); });
        m_pending.insert(target, reply);
    }
    QPointer<CitationDestination> guard(this);
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    if (!guard)
        co_return std::nullopt;
    if (m_pending.value(target) == reply)
        m_pending.remove(target);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 300 || status > 399 || !reply->hasRawHeader("Location"))
        co_return std::nullopt;
    const std::optional<QUrl> destination = publicSourceLink(QString::fromUtf8(reply->rawHeader("Location")));
    if (!destination || isGroundingRedirect(*destination))
        co_return std::nullopt;
    co_return destination;
}

void CitationDestination::clear() {
    ++m_generation;
    QDir folder(m_directory);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

} // namespace lirn
