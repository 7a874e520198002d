#include "platform/applemusic/AppleMusicClient.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/LinkRules.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/applemusic/ReplyLimits.h"
#include "platform/network/NetworkTeardown.h"

#include <QCoro/QCoroNetworkReply>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace lirn::applemusic {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

bool isBaseUrlAcceptable(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() && isLoopbackHttpAllowed(url) && url.userInfo().isEmpty() &&
           !url.hasQuery() && !url.hasFragment() && (url.path().isEmpty() || url.path() == u"/");
}

AppleMusicError errorForStatus(int status, bool personal) {
    if (status == 401)
        return AppleMusicError::developerTokenRejected;
    if (status == 403)
        return personal ? AppleMusicError::userTokenRejected : AppleMusicError::forbidden;
    if (status == 404)
        return AppleMusicError::notFound;
    if (status == 429)
        return AppleMusicError::rateLimited;
    if (status >= 400 && status < 500)
        return AppleMusicError::requestRejected;
    return AppleMusicError::serverError;
}

} // namespace

bool isStorefrontID(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2}(-[a-z0-9]{1,8})?$"));
    return pattern.match(text).hasMatch();
}

namespace {

QString mimeTypeOf(const QNetworkReply &reply) {
    const QString header = reply.header(QNetworkRequest::ContentTypeHeader).toString();
    return header.section(u';', 0, 0).trimmed().toLower();
}

} // namespace

QString AppleMusicClient::baseUrlKey() {
    return QStringLiteral("lirn.appleMusic.baseURL");
}
QString AppleMusicClient::storefrontKey() {
    return QStringLiteral("lirn.appleMusic.storefront");
}
QUrl AppleMusicClient::defaultBaseURL() {
    return QUrl(QStringLiteral("https://api.music.apple.com"));
}
QString AppleMusicClient::defaultStorefrontID() {
    return QStringLiteral("us");
}

AppleMusicClient::AppleMusicClient(AppleMusicTokenStore *tokens, QObject *parent)
    : QObject(parent), m_tokens(tokens), m_network(std::make_unique<QNetworkAccessManager>()),
      m_baseURL(defaultBaseURL()), m_defaultStorefront(defaultStorefrontID()) {
    if (m_tokens) {
        // A different account may live in another storefront.
        connect(m_tokens, &AppleMusicTokenStore::tokensChanged, this, &AppleMusicClient::resetStorefront);
    }
}

AppleMusicClient::~AppleMusicClient() {
    // Every coroutine still waiting wakes up now and, seeing m_closing, ends as cancelled.
    m_closing = true;
    closeNetworkAccess(m_network);
}

void AppleMusicClient::applySettings(const Defaults &defaults) {
    const QString base = defaults.string(baseUrlKey());
    if (base.isEmpty() || !setBaseURL(QUrl(base, QUrl::StrictMode)))
        setBaseURL(defaultBaseURL());
    const QString storefront = defaults.string(storefrontKey()).trimmed();
    setDefaultStorefront(storefront.isEmpty() ? defaultStorefrontID() : storefront);
}

bool AppleMusicClient::setBaseURL(const QUrl &url) {
    if (!isBaseUrlAcceptable(url))
        return false;
    QUrl base = url;
    base.setPath(QString());
    m_baseURL = base;
    resetStorefront();
    return true;
}

void AppleMusicClient::setDefaultStorefront(const QString &storefront) {
    const QString trimmed = storefront.trimmed().toLower();
    m_defaultStorefront = isStorefrontID(trimmed) ? trimmed : defaultStorefrontID();
}

QString AppleMusicClient::storefront() const {
    return m_accountStorefront.value_or(m_defaultStorefront);
}

void AppleMusicClient::resetStorefront() {
    m_accountStorefront.reset();
    m_storefrontRetryAt = QDateTime();
}

std::chrono::milliseconds AppleMusicClient::retryDelay() const {
    if (!m_retryAfterUntil.isValid())
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::max<qint64>(0, Clock::now().msecsTo(m_retryAfterUntil)));
}

void AppleMusicClient::noteRetryAfter(const QByteArray &value) {
    // "Retry-After" is either a number of seconds or an HTTP date.
    const QString text = QString::fromLatin1(value).trimmed();
    const QDateTime now = Clock::now();
    std::optional<qint64> seconds;
    bool isNumber = false;
    const qint64 number = text.toLongLong(&isNumber);
    if (isNumber) {
        seconds = number;
    } else if (!text.isEmpty()) {
        // The HTTP date form, "Sun, 06 Nov 1994 08:49:37 GMT", always in English and GMT.
        QDateTime date = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        date.setTimeZone(QTimeZone::utc());
        if (date.isValid())
            seconds = now.secsTo(date);
    }
    if (!seconds) {
        m_retryAfterUntil = QDateTime();
        return;
    }
    const qint64 bounded = std::clamp<qint64>(*seconds, 0, maxRetryAfter.count());
    m_retryAfterUntil = now.addSecs(bounded);
}

QString AppleMusicClient::encodePathSegment(const QString &id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

bool AppleMusicClient::isUsablePathID(const QString &id) {
    return !id.isEmpty() && std::any_of(id.begin(), id.end(), [](QChar c) { return c != u'.'; });
}

std::optional<QUrl> AppleMusicClient::resolveAddress(const QString &pathOrURL) const {
    const QString text = pathOrURL.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl relative(text, QUrl::StrictMode);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl url = m_baseURL.resolved(relative);
    if (!url.isValid() || url.scheme() != m_baseURL.scheme() ||
        url.host().compare(m_baseURL.host(), Qt::CaseInsensitive) != 0 ||
        url.port(-1) != m_baseURL.port(-1) || !url.userInfo().isEmpty() || !url.path().startsWith(u"/v1/"))
        return std::nullopt;
    QUrl clean = url;
    clean.setFragment(QString());
    return clean;
}

QUrl AppleMusicClient::apiURL(const QString &path) const {
    QUrl url = m_baseURL;
    const qsizetype query = path.indexOf(u'?');
    url.setPath(query < 0 ? path : path.left(query), QUrl::StrictMode);
    if (query >= 0)
        url.setQuery(path.mid(query + 1), QUrl::StrictMode);
    return url;
}

QUrl AppleMusicClient::catalogURL(const QString &pathAfterStorefront) const {
    return apiURL(QStringLiteral("/v1/catalog/") + encodePathSegment(storefront()) + pathAfterStorefront);
}

QCoro::Task<AppleMusicResult<DataResponse>> AppleMusicClient::perform(QByteArray method, QUrl url,
                                                                      QByteArray body, bool anyStatus) {
    if (m_closing)
        co_return AppleMusicError::cancelled;
    const bool personal = url.path().startsWith(u"/v1/me/") || url.path() == u"/v1/me";
    if (!m_tokens || !m_tokens->hasDeveloperToken() || (personal && !m_tokens->hasMusicUserToken()))
        co_return AppleMusicError::notAuthorized;

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + m_tokens->developerToken().toUtf8());
    if (m_tokens->hasMusicUserToken())
        request.setRawHeader("Music-User-Token", m_tokens->musicUserToken().toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Redirects are not followed: the tokens must never travel to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QPointer<AppleMusicClient> self(this);
    ReplyPointer reply(m_network->sendCustomRequest(request, method, body));
    ReplyLimits limits(reply.get(), m_timeout, m_replySizeCap);
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    if (!self || m_closing)
        co_return AppleMusicError::cancelled;
    if (const std::optional<AppleMusicError> refused = limits.refusal())
        co_return *refused;

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        co_return AppleMusicError::network;
    const int status = statusAttribute.toInt();
    if (status < 200 || status >= 300) {
        const AppleMusicError error = errorForStatus(status, personal);
        if (error == AppleMusicError::developerTokenRejected || error == AppleMusicError::userTokenRejected)
            emit tokenRejected(error);
        if (error == AppleMusicError::rateLimited)
            noteRetryAfter(reply->rawHeader("Retry-After"));
        if (!anyStatus)
            co_return error;
    }
    DataResponse response;
    response.status = status;
    response.body = reply->readAll();
    if (response.body.size() > m_replySizeCap)
        co_return AppleMusicError::tooLarge;
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    response.url = url;
    co_return response;
}

QCoro::Task<AppleMusicResult<DataResponse>> AppleMusicClient::dataRequest(QString pathOrURL) {
    const std::optional<QUrl> url = resolveAddress(pathOrURL);
    if (!url)
        co_return AppleMusicError::invalidAddress;
    co_return co_await perform(QByteArrayLiteral("GET"), *url, {});
}

QCoro::Task<AppleMusicResult<DataResponse>> AppleMusicClient::send(QByteArray method, QString pathOrURL,
                                                                   QByteArray body) {
    const std::optional<QUrl> url = resolveAddress(pathOrURL);
    if (!url)
        co_return AppleMusicError::invalidAddress;
    co_return co_await perform(method.toUpper(), *url, body);
}

QCoro::Task<AppleMusicResult<DataResponse>>
AppleMusicClient::sendForAnyStatus(QByteArray method, QString pathOrURL, QByteArray body) {
    const std::optional<QUrl> url = resolveAddress(pathOrURL);
    if (!url)
        co_return AppleMusicError::invalidAddress;
    co_return co_await perform(method.toUpper(), *url, body, true);
}

QCoro::Task<AppleMusicResult<MediaDownload>> AppleMusicClient::downloadMedia(QUrl url, qint64 maxBytes) {
    if (m_closing)
        co_return AppleMusicError::cancelled;
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !isLoopbackHttpAllowed(url))
        co_return AppleMusicError::insecureLink;

    QNetworkRequest request(url);
    // Each hop of a redirect is checked like the first link.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);

    QPointer<AppleMusicClient> self(this);
    ReplyPointer reply(m_network->get(request));
    QNetworkReply *raw = reply.get();
    ReplyLimits limits(raw, m_timeout, maxBytes);
    const QMetaObject::Connection redirects =
        connect(raw, &QNetworkReply::redirected, raw, [raw, &limits](const QUrl &target) {
            if (target.isValid() && target.userInfo().isEmpty() && isLoopbackHttpAllowed(target))
                emit raw->redirectAllowed();
            else
                limits.refuse(AppleMusicError::insecureLink);
        });
    co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
    // The lambda above refers to this frame; cut it off before the frame goes away.
    disconnect(redirects);
    if (!self || m_closing)
        co_return AppleMusicError::cancelled;
    if (const std::optional<AppleMusicError> refused = limits.refusal())
        co_return *refused;
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        co_return AppleMusicError::network;
    const int status = statusAttribute.toInt();
    if (status != 200) {
        // No token was sent, so a 401 or 403 here says nothing about the account.
        if (status == 404 || status == 429)
            co_return errorForStatus(status, false);
        co_return status >= 400 && status < 500 ? AppleMusicError::requestRejected
                                                : AppleMusicError::serverError;
    }
    MediaDownload download;
    download.data = raw->readAll();
    if (download.data.size() > maxBytes)
        co_return AppleMusicError::tooLarge;
    download.mimeType = mimeTypeOf(*raw);
    co_return download;
}

} // namespace lirn::applemusic
