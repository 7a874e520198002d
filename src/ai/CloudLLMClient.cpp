/*
 * Sends one prompt to the configured provider and returns the JSON object found in its answer.
 * complete() builds the request and hands it to send(), which posts it, turns failures into an
 * AIProviderError and decodes the reply. When the provider pauses its turn, send() calls itself
 * with a continued request and the text so far, until the answer ends or the allowed pauses run
 * out. After the network wait it checks that the client still exists before touching members.
 */
#include "ai/CloudLLMClient.h"

#include "ai/AISettingsKeys.h"
#include "ai/ProviderErrorReply.h"
#include "ai/ProviderRequestForms.h"
#include "core/CanvasPageOrigin.h"
#include "core/Defaults.h"
#include "core/Json.h"
#include "platform/network/NetworkAccess.h"

#include <QNetworkRequest>
#include <QPointer>

namespace lirn {

namespace {

// A blank or missing override counts as unset, so clearing a base address brings back the default.
QString setting(const Defaults &defaults, const QString &key, const QString &fallback) {
    const QString value = defaults.string(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

// A continued turn's text goes on where the paused one stopped.
ProviderReplyText joinedReplies(const ProviderReplyText &earlier, const ProviderReplyText &next) {
    // Starts from the newer reply, so pausedContent tells whether the latest turn paused; only
    // text and citations add up over the turns.
    ProviderReplyText whole = next;
    whole.text = earlier.text + next.text;
    whole.citations = earlier.citations + next.citations;
    return whole;
}

} // namespace

CloudLLMClient::CloudLLMClient(Defaults &defaults, SharedNetwork &network, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_network(std::make_unique<NetworkAccess>(network)) {}

CloudLLMClient::~CloudLLMClient() {
    // Every coroutine still waiting wakes up now and, seeing m_closing, ends as cancelled.
    m_closing = true;
    m_network.reset();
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
    // The endpoints are read anew for each call, so a changed base address applies from the next
    // request on.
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
    // Redirects are never followed, so the key cannot travel to another host.
    const NetworkLimits limits = m_limits;

    QPointer<CloudLLMClient> self(this);
    auto sending = m_network->send(request, QByteArrayLiteral("POST"), providerRequest.body, limits);
    const NetworkResult sent = co_await std::move(sending);
    // The pointer is tested first, since m_closing may only be read while the client still exists.
    if (!self || m_closing)
        co_return AIProviderError::cancelled();
    if (!sent) {
        if (sent.error() == NetworkFailure::tooLarge)
            co_return AIProviderError::replyTooLarge();
        if (sent.error() == NetworkFailure::timedOut)
            co_return AIProviderError::timedOut();
        co_return AIProviderError::cancelled();
    }

    const QByteArray body = sent->body;
    // The status is judged before the transport error, so a 401 whose body broke off is still
    // reported as a 401.
    if (sent->status) {
        const int status = *sent->status;
        if (status < 200 || status >= 300)
            co_return providerHttpError(status, body, sent->header("retry-after"), configuration.apiKey);
    }
    // A 2xx whose body broke off, or no HTTP answer at all.
    if (sent->isTransportFailure())
        co_return AIProviderError::transportFailed(
            transportErrorText(sent->error, providerRequest.url.host()));

    auto decoded = decodeProviderReply(configuration.provider, body);
    // A decoding error may quote the reply, so the key is blanked out of it before it is passed
    // on.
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

    // Cut only after the turns are joined, because the object may open in one turn and close in a
    // later one.
    const QString cut = cutToOutermostJsonObject(whole.text);
    const QByteArray json = cut.toUtf8();
    // Lone surrogates do not survive encoding.
    if (QString::fromUtf8(json) != cut)
        co_return AIProviderError::malformedJSON(QStringLiteral("Non-UTF8 output"));
    co_return LLMReply{json, whole.citations};
}

} // namespace lirn
