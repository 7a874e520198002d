/*
 * Sends requests with the account's tokens to the Apple Music service, and downloads media without
 * them. The text-address methods resolve their input with resolveAddress and pass it to perform,
 * which checks tokens, waits out the last "Retry-After", sends, and turns the outcome into a
 * DataResponse or an AppleMusicError. Requests share m_retryAfterUntil: a 429 answer in one sets
 * how long later ones wait. The client can be destroyed while a coroutine is suspended, so after a
 * wait a QPointer is tested before any member is touched.
 */
#include "platform/applemusic/AppleMusicClient.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/LinkRules.h"
#include "platform/applemusic/AppleMusicTokenStore.h"
#include "platform/network/NetworkAccess.h"
#include "platform/network/ServiceLimits.h"

#include <QLocale>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace lirn::applemusic {

namespace {

// Accepts a bare origin, with at most "/" as its path: setBaseURL clears the path, and request
// paths supply their own "/v1/".
bool isBaseUrlAcceptable(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() && isLoopbackHttpAllowed(url) && url.userInfo().isEmpty() &&
           !url.hasQuery() && !url.hasFragment() && (url.path().isEmpty() || url.path() == u"/");
}

AppleMusicError errorFor(NetworkFailure failure) {
    switch (failure) {
    case NetworkFailure::tooLarge:
        return AppleMusicError::tooLarge;
    case NetworkFailure::timedOut:
        return AppleMusicError::timedOut;
    case NetworkFailure::redirectRefused:
        return AppleMusicError::insecureLink;
    // Cancellation shares the final return, which also gives a value outside the cases a defined
    // result.
    case NetworkFailure::cancelled:
        break;
    }
    return AppleMusicError::cancelled;
}

// The order matters: the specific codes come before the general 4xx test. A 403 blames the user
// token when the path was a personal one, and otherwise means forbidden. Whatever matches no test,
// such as 302 or 503, ends as serverError.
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

// Matches "us" or "ab-x1" but not "US", so setDefaultStorefront lowercases its input before
// asking.
bool isStorefrontID(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2}(-[a-z0-9]{1,8})?$"));
    return pattern.match(text).hasMatch();
}

namespace {

// Drops the parameters and normalises case: "Image/JPEG; q=1" becomes "image/jpeg".
QString mimeTypeOf(const NetworkAnswer &answer) {
    const QString header = QString::fromLatin1(answer.header("Content-Type"));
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

AppleMusicClient::AppleMusicClient(AppleMusicTokenStore *tokens, SharedNetwork &network, QObject *parent)
    : QObject(parent), m_tokens(tokens), m_network(std::make_unique<NetworkAccess>(network)),
      m_baseURL(defaultBaseURL()), m_defaultStorefront(defaultStorefrontID()) {
    // A null token store is accepted; perform then answers notAuthorized, while downloadMedia
    // still works.
    if (m_tokens) {
        // A different account may live in another storefront.
        connect(m_tokens, &AppleMusicTokenStore::tokensChanged, this, &AppleMusicClient::resetStorefront);
    }
}

AppleMusicClient::~AppleMusicClient() {
    // Every coroutine still waiting wakes up now and, seeing m_closing, ends as cancelled.
    m_closing = true;
    m_pauses.wakeAll();
    // Resetting the network here, in the destructor's body, means that a coroutine resumed by it
    // still finds the other members alive.
    m_network.reset();
}

void AppleMusicClient::applySettings(const Defaults &defaults) {
    const QString base = defaults.string(baseUrlKey());
    // A missing or unacceptable setting falls back to the default address instead of keeping the
    // previous one. Either way setBaseURL succeeds once, so the account's storefront is forgotten
    // too.
    if (base.isEmpty() || !setBaseURL(QUrl(base, QUrl::StrictMode)))
        setBaseURL(defaultBaseURL());
    const QString storefront = defaults.string(storefrontKey()).trimmed();
    setDefaultStorefront(storefront.isEmpty() ? defaultStorefrontID() : storefront);
}

// On refusal nothing changes: the old base URL and the account's storefront both stay.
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
    // Invalid text selects the built-in default, not the value set before.
    m_defaultStorefront = isStorefrontID(trimmed) ? trimmed : defaultStorefrontID();
}

QString AppleMusicClient::storefront() const {
    // The account's storefront, when known, wins over the configured default.
    return m_accountStorefront.value_or(m_defaultStorefront);
}

void AppleMusicClient::resetStorefront() {
    m_accountStorefront.reset();
    m_storefrontRetryAt = QDateTime();
}

std::chrono::milliseconds AppleMusicClient::retryDelay() const {
    if (!m_retryAfterUntil.isValid())
        return std::chrono::milliseconds(0);
    // Once the moment has passed, the difference is negative and becomes 0, so an old value needs
    // no clearing.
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
        // The parsed clock reading carries local time, as the quoted GMT is mere literal text to
        // the parser. Setting the zone keeps the reading and declares it UTC; converting it would
        // shift the moment by the local offset.
        date.setTimeZone(QTimeZone::utc());
        if (date.isValid())
            seconds = now.secsTo(date);
    }
    // A missing or unreadable header clears an earlier wait instead of leaving it in force.
    if (!seconds) {
        m_retryAfterUntil = QDateTime();
        return;
    }
    // A date in the past or a negative number becomes 0, and a long wait is cut to maxRetryAfter,
    // so one answer cannot block requests beyond that limit.
    const qint64 bounded = std::clamp<qint64>(*seconds, 0, maxRetryAfter.count());
    m_retryAfterUntil = now.addSecs(bounded);
}

// Encodes "/" as well, so "a/b" becomes "a%2Fb" and stays one path segment.
QString AppleMusicClient::encodePathSegment(const QString &id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Refuses empty text and text made of dots alone: "." and ".." are path steps that URL handling
// removes, which would change the address. "a.b" passes.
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
    // A relative text takes scheme, host and port from the base, but a full URL, or one starting
    // with "//", brings its own host. The checks below therefore look at the resolved result, not
    // at the input. Ports are compared as written, so an explicit ":443" does not match a base
    // without a port.
    const QUrl url = m_baseURL.resolved(relative);
    if (!url.isValid() || url.scheme() != m_baseURL.scheme() ||
        url.host().compare(m_baseURL.host(), Qt::CaseInsensitive) != 0 ||
        url.port(-1) != m_baseURL.port(-1) || !url.userInfo().isEmpty() || !url.path().startsWith(u"/v1/"))
        return std::nullopt;
    QUrl clean = url;
    clean.setFragment(QString());
    return clean;
}

// Expects a path that is already percent-encoded. StrictMode keeps "%2F" as it is, where the
// default mode would encode the percent sign again as "%252F". The query is split off first:
// "/v1/x?l=en" gives path "/v1/x" and query "l=en".
QUrl AppleMusicClient::apiURL(const QString &path) const {
    QUrl url = m_baseURL;
    const qsizetype query = path.indexOf(u'?');
    url.setPath(query < 0 ? path : path.left(query), QUrl::StrictMode);
    if (query >= 0)
        url.setQuery(path.mid(query + 1), QUrl::StrictMode);
    return url;
}

// The argument has to bring its own leading slash: with storefront "us", "/albums/1" gives
// "/v1/catalog/us/albums/1".
QUrl AppleMusicClient::catalogURL(const QString &pathAfterStorefront) const {
    return apiURL(QStringLiteral("/v1/catalog/") + encodePathSegment(storefront()) + pathAfterStorefront);
}

QCoro::Task<bool> AppleMusicClient::waitOutRetryAfter(QDeadlineTimer budget) {
    const std::chrono::milliseconds asked = retryDelay();
    if (asked.count() <= 0)
        co_return true;
    // The wait counts against the operation's budget; one that cannot be waited out in it fails.
    if (!budget.isForever() && budget.remainingTimeAsDuration() < asked)
        co_return false;
    QPointer<AppleMusicClient> self(this);
    auto waiting = m_pauses.pause(asked);
    const bool whole = co_await std::move(waiting);
    // A pause cut short counts as a failure. The pointer is tested before m_closing, because that
    // member is gone once the client is.
    co_return whole &&self && !m_closing;
}

QCoro::Task<AppleMusicResult<DataResponse>> AppleMusicClient::perform(QByteArray method, QUrl url,
                                                                      QByteArray body, bool anyStatus,
                                                                      QDeadlineTimer budget) {
    const QByteArray verb = method;
    const QUrl address = url;
    const QByteArray payload = body;
    const QDeadlineTimer operation = budget;
    // Taken before the first wait, so each call has its own number, even one that fails early;
    // requestTimedOut reports it.
    const quint64 number = ++m_requestsBegun;
    if (m_closing)
        co_return AppleMusicError::cancelled;
    // Covers "/v1/me" and whatever lies below it, but not a path such as "/v1/media". It decides
    // whether a user token is required and how a 403 is read.
    const bool personal = address.path().startsWith(u"/v1/me/") || address.path() == u"/v1/me";
    if (!m_tokens || !m_tokens->hasDeveloperToken() || (personal && !m_tokens->hasMusicUserToken()))
        co_return AppleMusicError::notAuthorized;

    // Whatever the request, the service's last "Retry-After" is waited out before it goes.
    QPointer<AppleMusicClient> self(this);
    auto pausing = waitOutRetryAfter(operation);
    const bool waited = co_await std::move(pausing);
    if (!self || m_closing)
        co_return AppleMusicError::cancelled;
    if (!waited)
        co_return AppleMusicError::rateLimited;
    // Computed after the pause, so time spent waiting is already taken off the budget. With a
    // timeout of 30 seconds and 12 left in the budget, the request gets 12.
    const std::chrono::milliseconds left =
        operation.isForever() ? m_timeout
                              : std::min(m_timeout, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        operation.remainingTimeAsDuration()));
    if (left.count() <= 0) {
        emit requestTimedOut(number);
        co_return AppleMusicError::timedOut;
    }
    // Checked a second time because the tokens may have been cleared during the pause.
    if (!m_tokens || !m_tokens->hasDeveloperToken())
        co_return AppleMusicError::notAuthorized;

    QNetworkRequest request(address);
    request.setRawHeader("Authorization", "Bearer " + m_tokens->developerToken().toUtf8());
    // The user token goes along on catalog requests too when there is one; it is required just for
    // personal paths.
    if (m_tokens->hasMusicUserToken())
        request.setRawHeader("Music-User-Token", m_tokens->musicUserToken().toUtf8());
    request.setRawHeader("Accept", "application/json");
    if (!payload.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Redirects are not followed: the tokens must never travel to another address.
    const NetworkLimits limits =
        ServiceLimits::appleMusicReply.withDeadline(left).withMaxBytes(m_replySizeCap);

    auto sending = m_network->send(request, verb, payload, limits);
    const NetworkResult sent = co_await std::move(sending);
    if (!self || m_closing)
        co_return AppleMusicError::cancelled;
    if (!sent) {
        if (sent.error() == NetworkFailure::timedOut)
            emit requestTimedOut(number);
        co_return errorFor(sent.error());
    }
    if (!sent->status)
        co_return AppleMusicError::network;
    const int status = *sent->status;
    // The signals and the noted wait happen even with anyStatus: a 429 is then recorded for later
    // requests and still returned as a response with status 429.
    if (status < 200 || status >= 300) {
        const AppleMusicError error = errorForStatus(status, personal);
        if (error == AppleMusicError::developerTokenRejected || error == AppleMusicError::userTokenRejected)
            emit tokenRejected(error);
        if (error == AppleMusicError::rateLimited)
            noteRetryAfter(sent->header("Retry-After"));
        if (!anyStatus)
            co_return error;
    } else if (sent->isTransportFailure()) {
        // A 2xx whose body broke off is no answer.
        co_return AppleMusicError::network;
    }
    DataResponse response;
    response.status = status;
    response.body = sent->body;
    response.contentType = sent->header("Content-Type");
    response.url = address;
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

// An HTTP error status comes back as a DataResponse for the caller to judge; a refused address,
// missing tokens or a failed transfer are still errors.
QCoro::Task<AppleMusicResult<DataResponse>>
AppleMusicClient::sendForAnyStatus(QByteArray method, QString pathOrURL, QByteArray body) {
    const std::optional<QUrl> url = resolveAddress(pathOrURL);
    if (!url)
        co_return AppleMusicError::invalidAddress;
    co_return co_await perform(method.toUpper(), *url, body, true);
}

// Works apart from perform: it needs no tokens, does not wait for a noted "Retry-After", and
// leaves that wait unchanged when it gets a 429 itself.
QCoro::Task<AppleMusicResult<MediaDownload>> AppleMusicClient::downloadMedia(QUrl url, qint64 maxBytes) {
    const QUrl address = url;
    const qint64 cap = maxBytes;
    if (m_closing)
        co_return AppleMusicError::cancelled;
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty() ||
        !isLoopbackHttpAllowed(address))
        co_return AppleMusicError::insecureLink;

    // Each hop of a redirect stays on the link's host, and never goes from https to http.
    QPointer<AppleMusicClient> self(this);
    const NetworkLimits limits = ServiceLimits::mediaDownload.withDeadline(m_timeout).withMaxBytes(cap);
    auto fetching = m_network->get(QNetworkRequest(address), limits);
    const NetworkResult sent = co_await std::move(fetching);
    if (!self || m_closing)
        co_return AppleMusicError::cancelled;
    if (!sent)
        co_return errorFor(sent.error());
    if (!sent->status)
        co_return AppleMusicError::network;
    const int status = *sent->status;
    // Other 2xx codes are refused too: a 206 would hold just part of the file, and ends as
    // serverError below.
    if (status != 200) {
        // No token was sent, so a 401 or 403 here says nothing about the account.
        if (status == 404 || status == 429)
            co_return errorForStatus(status, false);
        co_return status >= 400 && status < 500 ? AppleMusicError::requestRejected
                                                : AppleMusicError::serverError;
    }
    if (sent->isTransportFailure())
        co_return AppleMusicError::network;
    MediaDownload download;
    download.data = sent->body;
    download.mimeType = mimeTypeOf(*sent);
    co_return download;
}

} // namespace lirn::applemusic
