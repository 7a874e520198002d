#include "ai/ProviderRequest.h"

#include "ai/AISettingsKeys.h"
#include "core/LinkRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lirn {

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

// A base address plus a fixed path; only http(s) with a host, and plain http only to a
// loopback host, since the key travels in a header.
Result<QUrl, AIProviderError> checkedAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https" && scheme != u"http"))
        return AIProviderError::invalidEndpoint(shown(url, text));
    if (!isLoopbackHttpAllowed(url))
        return AIProviderError::insecureEndpoint(shown(url, text));
    return url;
}

Result<QUrl, AIProviderError> joined(QString base, const QString &path) {
    while (base.endsWith(u'/'))
        base.chop(1);
    return checkedAddress(base + path);
}

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ProviderRequest openAICompatible(const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &extraHeaders,
                                 const QString &systemText, const QString &userText,
                                 const LLMConfiguration &config, bool jsonResponse, bool webPlugin) {
    ProviderRequest request;
    request.url = url;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (!config.apiKey.isEmpty())
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + config.apiKey.toUtf8()));
    request.headers.append(extraHeaders);
    QJsonObject body{
        {QStringLiteral("model"), config.model},
        {QStringLiteral("temperature"), 0.4},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                {QStringLiteral("content"), systemText}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), userText}}}},
    };
    if (jsonResponse)
        body.insert(QStringLiteral("response_format"),
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}});
    if (webPlugin)
        body.insert(QStringLiteral("plugins"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("web")},
                                           {QStringLiteral("max_results"), 8}}});
    request.body = compact(body);
    return request;
}

ProviderRequest anthropic(const QUrl &url, const QString &systemText, const QString &userText,
                          const LLMConfiguration &config, bool webSearch) {
    ProviderRequest request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json"},
                       {"x-api-key", config.apiKey.toUtf8()},
                       {"anthropic-version", "2023-06-01"}};
    QJsonObject body{
        {QStringLiteral("model"), config.model},
        {QStringLiteral("max_tokens"), 8192},
        {QStringLiteral("temperature"), 0.4},
        {QStringLiteral("system"), systemText},
        {QStringLiteral("messages"), QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                            {QStringLiteral("content"), userText}}}},
    };
    if (webSearch)
        body.insert(QStringLiteral("tools"),
                    QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search_20250305")},
                                           {QStringLiteral("name"), QStringLiteral("web_search")},
                                           {QStringLiteral("max_uses"), 5}}});
    request.body = compact(body);
    return request;
}

ProviderRequest gemini(const QUrl &url, const QString &systemText, const QString &userText,
                       const LLMConfiguration &config, bool webSearch) {
    ProviderRequest request;
    request.url = url;
    // The key goes in the header the API documents, never in the address.
    request.headers = {{"Content-Type", "application/json"}, {"x-goog-api-key", config.apiKey.toUtf8()}};
    QJsonObject generation{{QStringLiteral("temperature"), 0.4}};
    if (!webSearch)
        generation.insert(QStringLiteral("responseMimeType"), QStringLiteral("application/json"));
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
        body.insert(QStringLiteral("tools"),
                    QJsonArray{QJsonObject{{QStringLiteral("google_search"), QJsonObject()}}});
    request.body = compact(body);
    return request;
}

// The model becomes exactly one path segment: a typed "/", "?", "#" or ":" cannot change the
// address, and the dot segments a URL parser would fold away are refused.
std::optional<QString> modelSegment(const QString &model) {
    if (model.isEmpty() || model == u"." || model == u"..")
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(model));
}

} // namespace

Result<ProviderRequest, AIProviderError> buildProviderRequest(const QString &systemText,
                                                              const QString &userText,
                                                              const LLMConfiguration &config, bool webSearch,
                                                              const ProviderEndpoints &endpoints) {
    if (aiProviderRequiresAPIKey(config.provider) && config.apiKey.isEmpty())
        return AIProviderError::missingAPIKey(config.provider);

    switch (config.provider) {
    case AIProviderKind::openRouter: {
        auto url = joined(endpoints.openRouter, QStringLiteral("/api/v1/chat/completions"));
        if (!url)
            return url.error();
        const QList<QPair<QByteArray, QByteArray>> extra{{"HTTP-Referer", endpoints.canvasOrigin.toUtf8()},
                                                         {"X-Title", "Lirn"}};
        return openAICompatible(url.value(), extra, systemText, userText, config, false, webSearch);
    }
    case AIProviderKind::openAI: {
        auto url = joined(endpoints.openAI, QStringLiteral("/v1/chat/completions"));
        if (!url)
            return url.error();
        return openAICompatible(url.value(), {}, systemText, userText, config, true, false);
    }
    case AIProviderKind::customOpenAI: {
        const QString address =
            config.customBaseURL.isEmpty() ? AISettingsDefaults::customBaseURL() : config.customBaseURL;
        auto url = checkedAddress(address);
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
        const QString address = base + QStringLiteral("/v1beta/models/") + segment.value_or(QString()) +
                                QStringLiteral(":generateContent");
        if (!segment)
            return AIProviderError::invalidEndpoint(address);
        auto url = checkedAddress(address);
        if (!url)
            return url.error();
        return gemini(url.value(), systemText, userText, config, webSearch);
    }
    }
    return AIProviderError::invalidEndpoint(QString());
}

} // namespace lirn
