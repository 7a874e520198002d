#include "ai/CloudLLMClient.h"

#include "ai/AISettingsKeys.h"
#include "ai/ProviderErrorReply.h"
#include "ai/ProviderRequestForms.h"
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

// A continued turn's text goes on where the paused one stopped.
ProviderReplyText joinedReplies(const ProviderReplyText &earlier, const ProviderReplyText &next) {
    ProviderReplyText whole = next;
    whole.text = earlier.text + next.text;
    whole.citations = earlier.citations + next.citations;
    return whole;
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
    const LLMConfiguration configuration = config;
    auto built = buildProviderRequest(systemText, userText, configuration, webSearch, endpoints());
    if (!built)
        co_return built.error();
    auto sending = send(built.value(), configuration, anthropicForm().maxPauses, ProviderReplyText());
    co_return co_await sending;
}

QCoro::Task<LLMResult> CloudLLMClient::send(ProviderRequest next, LLMConfiguration config, int pausesLeft,
                                            ProviderReplyText earlier) {
    const ProviderRequest providerRequest = next;
    const LLMConfiguration configuration = config;
    const int pauses = pausesLeft;
    const ProviderReplyText before = earlier;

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
        if (status < 200 || status >= 300)
            co_return providerHttpError(status, body, reply->rawHeader("retry-after"), configuration.apiKey);
    }
    // A 2xx whose body broke off, or no HTTP answer at all.
    if (reply->error() != QNetworkReply::NoError || !statusAttribute.isValid())
        co_return AIProviderError::transportFailed(transportText(reply->error(), providerRequest.url));

    auto decoded = decodeProviderReply(configuration.provider, body);
    if (!decoded)
        co_return withKeyBlanked(decoded.error(), configuration.apiKey);
    ProviderReplyText whole = joinedReplies(before, decoded.value());
    if (whole.pausedContent) {
        // Still paused after the turns allowed: what came so far is not the whole answer.
        if (pauses <= 0)
            co_return AIProviderError::cutOff();
        auto continuing =
            send(continuedRequest(providerRequest, *whole.pausedContent), configuration, pauses - 1, whole);
        co_return co_await continuing;
    }

    const QString cut = cutToOutermostJsonObject(whole.text);
    const QByteArray json = cut.toUtf8();
    // Lone surrogates do not survive encoding.
    if (QString::fromUtf8(json) != cut)
        co_return AIProviderError::malformedJSON(QStringLiteral("Non-UTF8 output"));
    co_return LLMReply{json, whole.citations};
}

} // namespace lirn
