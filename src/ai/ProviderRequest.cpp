/*
 * Turns a system text, a user text and a configuration into one provider's HTTP request, without
 * sending it. buildProviderRequest checks the key, puts the address together and has it checked,
 * and only then hands over to a body builder, so an error leaves before any body exists.
 * OpenRouter, OpenAI and a custom server share one builder, while Anthropic and Gemini have their
 * own. Role names, tools and versions come from the form functions, and modelTakesSampling decides
 * whether a temperature is sent. continuedRequest works on a finished Anthropic request by
 * reopening its JSON body. Nothing is kept between calls.
 */
#include "ai/ProviderRequest.h"

#include "ai/AISettingsKeys.h"
#include "ai/ProviderRequestForms.h"
#include "core/LinkRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirn {

// HTTP header names ignore case, so the comparison does too. The first match wins, and a header
// stored with an empty value looks the same as a missing one.
QByteArray ProviderRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

// Addresses are shown in errors without any user name or password they might carry.
QString shown(const QUrl &url, const QString &text) {
    return url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : text;
}

// A base address plus a fixed path; only http(s) with a host, and plain http with a key (or a
// password in the address) only to a loopback host, so a key never travels in clear.
Result<QUrl, AIProviderError> checkedAddress(const QString &text, bool sendsKey) {
    // Strict parsing refuses a malformed address, where Qt's tolerant mode would quietly repair it
    // into something else.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return AIProviderError::invalidEndpoint(shown(url, text));
    if (!isHttpAllowedForKey(url, sendsKey || !url.password().isEmpty()))
        return AIProviderError::insecureEndpoint(shown(url, text));
    return url;
}

// The hosted providers always send a key.
Result<QUrl, AIProviderError> joined(QString base, const QString &path) {
    while (base.endsWith(u'/'))
        base.chop(1);
    return checkedAddress(base + path, true);
}

// QJsonObject keeps its keys sorted, so the order of the inserts in the builders has no effect on
// the bytes sent.
QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The system text travels as the first message, under the role the provider's form names. The two
// flags add optional members, and buildProviderRequest picks them per provider.
ProviderRequest openAICompatible(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &extraHeaders,
                                 const QString &systemText, const QString &userText,
                                 const LLMConfiguration &config, bool jsonResponse, bool webPlugin) {
    ProviderRequest request;
    request.url = url;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // A custom server may run without a key; the header is then left out, not sent with an empty
    // token.
    if (!config.apiKey.isEmpty())
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + config.apiKey.toUtf8()));
    request.headers.append(extraHeaders);
    const OpenAIChatForm form = openAIChatForm(config.provider);
    QJsonObject body{
        {QStringLiteral("model"), config.model},
        {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), form.instructionsRole},
                                                            {QStringLiteral("content"), systemText}},
                                                QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                            {QStringLiteral("content"), userText}}}},
    };
    // A refused temperature is omitted entirely. For OpenAI, "gpt-5-mini" falls in the "gpt-5"
    // family and gets none, while "gpt-4o" gets 0.4; the same "gpt-5-mini" on a custom server gets
    // 0.4, because the rules are tied to the provider.
    if (modelTakesSampling(config.provider, config.model))
        body.insert(QStringLiteral("temperature"), researchTemperature);
    if (jsonResponse)
        body.insert(QStringLiteral("response_format"),
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}});
    // Both must hold: the caller asks for the search and the form has a plugin, which only
    // OpenRouter's does.
    if (webPlugin && !form.webPlugin.isEmpty())
        body.insert(QStringLiteral("plugins"), QJsonArray{form.webPlugin});
    request.body = compact(body);
    return request;
}

// Unlike the chat-completions shape, the system text is a top-level member here, so the messages
// start with the user's. continuedRequest relies on this "messages" array.
ProviderRequest anthropic(const QUrl &url, const QString &systemText, const QString &userText,
                          const LLMConfiguration &config, bool webSearch) {
    ProviderRequest request;
    request.url = url;
    const AnthropicForm form = anthropicForm();
    request.headers = {{"Content-Type", "application/json"},
                       {"x-api-key", config.apiKey.toUtf8()},
                       {"anthropic-version", form.version}};
    QJsonObject body{
        {QStringLiteral("model"), config.model},
        {QStringLiteral("max_tokens"), form.maxTokens},
        {QStringLiteral("system"), systemText},
        {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                            {QStringLiteral("content"), userText}}}},
    };
    if (modelTakesSampling(config.provider, config.model))
        body.insert(QStringLiteral("temperature"), researchTemperature);
    if (webSearch)
        body.insert(QStringLiteral("tools"), QJsonArray{form.webSearchTool});
    request.body = compact(body);
    return request;
}

// The body names no model, because the address already carries it.
ProviderRequest gemini(const QUrl &url, const QString &systemText, const QString &userText,
                       const LLMConfiguration &config, bool webSearch) {
    ProviderRequest request;
    request.url = url;
    // The key goes in the header the API documents, never in the address.
    request.headers = {{"Content-Type", "application/json"}, {"x-goog-api-key", config.apiKey.toUtf8()}};
    const GeminiForm form = geminiForm();
    QJsonObject generation;
    if (modelTakesSampling(config.provider, config.model))
        generation.insert(QStringLiteral("temperature"), researchTemperature);
    // The JSON type and the search tool exclude each other: a searching request gets the tool
    // below and no reply type, so its reply is not bound to JSON.
    if (!webSearch)
        generation.insert(QStringLiteral("responseMimeType"), form.jsonMimeType);
    QJsonObject body{
        {QStringLiteral("systemInstruction"),
         QJsonObject{
             {QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), systemText}}}}}},
        {QStringLiteral("contents"),
         QJsonArray{QJsonObject{
             {QStringLiteral("role"), QStringLiteral("user")},
             {QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), userText}}}}}}},
        {QStringLiteral("generationConfig"), generation},
    };
    if (webSearch)
        body.insert(QStringLiteral("tools"), QJsonArray{form.searchTool});
    request.body = compact(body);
    return request;
}

// The model becomes exactly one path segment: a typed "/", "?", "#" or ":" cannot change the
// address, and the dot segments a URL parser would fold away are refused.
std::optional<QString> modelSegment(const QString &model) {
    // Percent-encoding leaves dots untouched, so "." and ".." need a test of their own.
    if (model.isEmpty() || model == u"." || model == u"..")
        return std::nullopt;
    // For example "a/b:c" becomes "a%2Fb%3Ac". The encoded bytes are plain ASCII, so reading them
    // as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(model));
}

} // namespace

// Anthropic's documented way on from "pause_turn": the same request with the paused content as
// the assistant's message.
ProviderRequest continuedRequest(const ProviderRequest &request, const QJsonArray &pausedContent) {
    // The copy carries over the address and the headers, key included; the caller's request stays
    // unchanged.
    ProviderRequest next = request;
    QJsonObject body = QJsonDocument::fromJson(request.body).object();
    QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    // A turn paused again goes on in the same assistant message.
    QJsonArray content;
    // After a first pause the last message is the user's, so the content starts empty and gives
    // [user, assistant(A)]. A second pause with B takes that assistant message out and puts back
    // [user, assistant(A, B)], not two assistant messages in a row. The empty test comes first
    // because last() needs an element.
    if (!messages.isEmpty() &&
        messages.last().toObject().value(QStringLiteral("role")).toString() == u"assistant") {
        content = messages.last().toObject().value(QStringLiteral("content")).toArray();
        messages.removeLast();
    }
    for (const QJsonValue &block : pausedContent)
        content.append(block);
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                {QStringLiteral("content"), content}});
    // Replaces the old array under the same key; model, tools and token limit stay as they were.
    body.insert(QStringLiteral("messages"), messages);
    next.body = compact(body);
    return next;
}

Result<ProviderRequest, AIProviderError> buildProviderRequest(const QString &systemText,
                                                              const QString &userText,
                                                              const LLMConfiguration &config, bool webSearch,
                                                              const ProviderEndpoints &endpoints) {
    // Checked before any address, so a missing key is reported as such even when the address is
    // bad too.
    if (aiProviderRequiresAPIKey(config.provider) && config.apiKey.isEmpty())
        return AIProviderError::missingAPIKey(config.provider);

    switch (config.provider) {
    case AIProviderKind::openRouter: {
        auto url = joined(endpoints.openRouter, QStringLiteral("/api/v1/chat/completions"));
        if (!url)
            return url.error();
        const QList<QPair<QByteArray, QByteArray>> extra{{"HTTP-Referer", endpoints.canvasOrigin.toUtf8()},
                                                         {"X-Title", "Lirn"}};
        // No JSON reply is requested here; webSearch decides on the plugin.
        return openAICompatible(url.value(), extra, systemText, userText, config, false, webSearch);
    }
    case AIProviderKind::openAI: {
        auto url = joined(endpoints.openAI, QStringLiteral("/v1/chat/completions"));
        if (!url)
            return url.error();
        // webSearch has no effect for OpenAI. JSON mode is always on, and OpenAI rejects it when
        // no message mentions JSON, so the prompts must do so.
        return openAICompatible(url.value(), {}, systemText, userText, config, true, false);
    }
    case AIProviderKind::customOpenAI: {
        // The custom address is used whole, with no path added, so it must already lead to the
        // chat-completions endpoint.
        const QString address =
            config.customBaseURL.isEmpty() ? AISettingsDefaults::customBaseURL() : config.customBaseURL;
        auto url = checkedAddress(address, !config.apiKey.isEmpty());
        if (!url)
            return url.error();
        return openAICompatible(url.value(), {}, systemText, userText, config, false, false);
    }
    case AIProviderKind::anthropic: {
        auto url = joined(endpoints.anthropic, QStringLiteral("/v1/messages"));
        if (!url)
            return url.error();
        return anthropic(url.value(), systemText, userText, config, webSearch);
    }
    case AIProviderKind::gemini: {
        const std::optional<QString> segment = modelSegment(config.model);
        QString base = endpoints.gemini;
        while (base.endsWith(u'/'))
            base.chop(1);
        // Built before the segment is checked so that the error can show it; a refused model
        // leaves "/models/:generateContent". The action's colon is added after the encoding and so
        // stays literal.
        const QString address = base + u'/' + geminiForm().apiVersion + QStringLiteral("/models/") +
                                segment.value_or(QString()) + QStringLiteral(":generateContent");
        if (!segment)
            return AIProviderError::invalidEndpoint(address);
        auto url = checkedAddress(address, true);
        if (!url)
            return url.error();
        return gemini(url.value(), systemText, userText, config, webSearch);
    }
    }
    // Each case above returns, so only a provider kind without a case gets here.
    return AIProviderError::invalidEndpoint(QString());
}

} // namespace lirn
