#include "ai/CloudLLMClient.h"

#include "ai/AISettingsKeys.h"
#include "core/CanvasPageOrigin.h"
#include "core/Defaults.h"
#include "core/Json.h"
#include "platform/network/NetworkTeardown.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace lirn {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QString setting(const Defaults &defaults, const QString &key, const QString &fallback) {
    const QString value = defaults.string(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

// Some services quote the key they rejected; it must not reach an error text.
QString withoutKey(QString text, const QString &key) {
    if (key.size() >= 4)
        text.replace(key, QStringLiteral("[API key]"));
    return text;
}

QString transportText(QNetworkReply::NetworkError error, const QUrl &url) {
    const QString host = url.host();
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the connection to %1 was refused.").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("the host %1 was not found.").arg(host);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("%1 did not answer in time.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 closed the connection before the reply was complete.").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the secure connection to %1 failed.").arg(host);
    default:
        return QStringLiteral("the request to %1 failed (network error %2).").arg(host).arg(int(error));
    }
}

} // namespace

CloudLLMClient::CloudLLMClient(Defaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_network(std::make_unique<QNetworkAccessManager>()) {}

CloudLLMClient::~CloudLLMClient() {
    // Every coroutine still waiting wakes up now and, seeing m_closing, ends as cancelled.
    m_closing = true;
    closeNetworkAccess(m_network);
}

ProviderEndpoints CloudLLMClient::endpoints() const {
    ProviderEndpoints endpoints;
    endpoints.openRouter =
        setting(m_defaults, AISettingsKeys::openRouterBaseURL(), AISettingsDefaults::openRouterBaseURL());
    endpoints.openAI =
        setting(m_defaults, AISettingsKeys::openAIBaseURL(), AISettingsDefaults::openAIBaseURL());
    endpoints.anthropic =
        setting(m_defaults, AISettingsKeys::anthropicBaseURL(), AISettingsDefaults::anthropicBaseURL());
    endpoints.gemini =
        setting(m_defaults, AISettingsKeys::geminiBaseURL(), AISettingsDefaults::geminiBaseURL());
    endpoints.canvasOrigin = canvasPageOrigin();
    return endpoints;
}

QCoro::Task<LLMResult> CloudLLMClient::complete(QString systemText, QString userText, LLMConfiguration config,
                                                bool webSearch) {
    const QString system = systemText;
    const QString user = userText;
    const LLMConfiguration configuration = config;
    const bool search = webSearch;

    auto built = buildProviderRequest(system, user, configuration, search, endpoints());
    if (!built)
        co_return built.error();
    const ProviderRequest &providerRequest = built.value();

    QNetworkRequest request(providerRequest.url);
    for (const auto &[name, value] : providerRequest.headers)
        request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(m_timeout.count()));

    QPointer<CloudLLMClient> self(this);
    ReplyPointer reply(m_network->post(request, providerRequest.body));
    co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    if (!self || m_closing)
        co_return AIProviderError::cancelled();

    const QByteArray body = reply->readAll();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        if (status < 200 || status >= 300) {
            QString text = QString::fromUtf8(body);
            if (text.toUtf8() != body)
                text.clear();
            AIProviderError error =
                AIProviderError::httpError(status, withoutKey(text, configuration.apiKey));
            bool ok = false;
            const int retryAfter = reply->rawHeader("retry-after").trimmed().toInt(&ok);
            if (ok && retryAfter >= 0)
                error.retryAfterSeconds = retryAfter;
            co_return error;
        }
    }
    // A 2xx whose body broke off, or no HTTP answer at all.
    if (reply->error() != QNetworkReply::NoError || !statusAttribute.isValid())
        co_return AIProviderError::transportFailed(transportText(reply->error(), providerRequest.url));

    auto decoded = decodeProviderReply(configuration.provider, body);
    if (!decoded)
        co_return decoded.error();

    const QString cut = cutToOutermostJsonObject(decoded.value().text);
    const QByteArray json = cut.toUtf8();
    // Lone surrogates do not survive encoding.
    if (QString::fromUtf8(json) != cut)
        co_return AIProviderError::malformedJSON(QStringLiteral("Non-UTF8 output"));
    co_return LLMReply{json, decoded.value().citations};
}

} // namespace lirn
