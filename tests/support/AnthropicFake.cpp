/*
 * Answers requests to a loopback messages service from settings a test makes. The constructor
 * routes POST requests to answer, which works down a fixed order: key, version header, sampling
 * parameters, queued replies, chosen failure, and last a reply built from the set texts and
 * sources. The first step that applies ends the request, so a refused request uses up no queued
 * reply. Settings are read anew for each request, so a test may change them between calls.
 */
#include "support/AnthropicFake.h"

#include <QJsonArray>

namespace lirn::test {

namespace {

// The status is sent as the HTTP status only; in the body, errors differ by type and message.
CannedResponse anthropicError(int status, const QString &type, const QString &message) {
    return CannedResponse::json(
        QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                    {QStringLiteral("error"),
                     QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("message"), message}}}},
        status);
}

} // namespace

AnthropicFake::AnthropicFake() {
    m_server.route("POST", QStringLiteral("/v1/messages"),
                   [this](const RecordedRequest &request) { return answer(request); });
}

CannedResponse AnthropicFake::answer(const RecordedRequest &request) const {
    if (request.header("x-api-key") != m_key.toUtf8())
        return anthropicError(401, QStringLiteral("authentication_error"),
                              QStringLiteral("invalid x-api-key"));
    if (request.header("anthropic-version").isEmpty())
        return anthropicError(400, QStringLiteral("invalid_request_error"),
                              QStringLiteral("anthropic-version: header is required"));
    const QJsonObject asked = request.jsonBody();
    if (m_rejectsSampling) {
        // The order of this list decides which name is reported: a body with both top_k and top_p
        // is refused for top_p. Presence is enough, whatever the value, null included.
        for (const char *name : {"temperature", "top_p", "top_k"}) {
            if (asked.contains(QLatin1StringView(name)))
                return anthropicError(400, QStringLiteral("invalid_request_error"),
                                      QLatin1StringView(name) +
                                          QStringLiteral(": is not supported for this model. "
                                                         "Use the default value."));
        }
    }
    // Queued replies win over a chosen failure; m_failure counts once next has nothing to give.
    if (const std::optional<CannedResponse> canned = m_turns.next())
        return *canned;
    switch (m_failure) {
    case ProviderFakeFailure::rateLimited:
        return anthropicError(
                   429, QStringLiteral("rate_limit_error"),
                   QStringLiteral("Number of request tokens has exceeded your per-minute rate limit"))
            .withHeader("retry-after", "30");
    case ProviderFakeFailure::serverError:
        return anthropicError(500, QStringLiteral("api_error"), QStringLiteral("Internal server error"));
    // Stops inside a string, so a JSON parser fails on it. The empty object below parses but has
    // no content, which tests the step after parsing.
    case ProviderFakeFailure::malformedJSON:
        return CannedResponse::jsonText("{\"type\": \"message\", \"content\": [{\"type\": \"te");
    case ProviderFakeFailure::emptyObject:
        return CannedResponse::jsonText("{}");
    case ProviderFakeFailure::none:
        break;
    }

    // A missing tools list reads as an empty array and so counts as no search. Which tools are
    // listed makes no difference.
    const bool searching = !request.jsonBody().value(QStringLiteral("tools")).toArray().isEmpty();
    QJsonArray content;
    if (searching && !m_sources.isEmpty()) {
        // The id is repeated as tool_use_id in the result block, which ties the results to this
        // call.
        content.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("server_tool_use")},
            {QStringLiteral("id"), QStringLiteral("srvtoolu_fake01")},
            {QStringLiteral("name"), QStringLiteral("web_search")},
            {QStringLiteral("input"), QJsonObject{{QStringLiteral("query"), QStringLiteral("q")}}}});
        QJsonArray results;
        for (const FakeSource &source : m_sources) {
            results.append(
                QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search_result")},
                            {QStringLiteral("url"), source.url},
                            {QStringLiteral("title"), source.title},
                            {QStringLiteral("encrypted_content"), QStringLiteral("EqgfCioIARgBIiQ3")},
                            {QStringLiteral("page_age"), QStringLiteral("April 30, 2025")}});
        }
        content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search_tool_result")},
                                   {QStringLiteral("tool_use_id"), QStringLiteral("srvtoolu_fake01")},
                                   {QStringLiteral("content"), results}});
    }
    // With two texts and three sources in a searching request, content ends up as four blocks: the
    // tool call, its results, a text with three citations and a plain text.
    for (int i = 0; i < m_texts.size(); ++i) {
        QJsonObject block{{QStringLiteral("type"), QStringLiteral("text")},
                          {QStringLiteral("text"), m_texts.at(i)}};
        // The first text block cites what the search found, as the service does.
        if (i == 0 && searching && !m_sources.isEmpty()) {
            QJsonArray citations;
            // Built from the same list as the results, so each cited url and title also stands
            // among them.
            for (const FakeSource &source : m_sources) {
                citations.append(
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search_result_location")},
                                {QStringLiteral("url"), source.url},
                                {QStringLiteral("title"), source.title},
                                {QStringLiteral("encrypted_index"), QStringLiteral("Eo8BCioIAhgB")},
                                {QStringLiteral("cited_text"), source.passage}});
            }
            block.insert(QStringLiteral("citations"), citations);
        }
        content.append(block);
    }
    const QJsonObject body = request.jsonBody();
    // The model is echoed from the request, and a default QJsonValue is written as null. The
    // search count follows the request's tools alone, so it is 1 even when no sources are set.
    return CannedResponse::json(QJsonObject{
        {QStringLiteral("id"), QStringLiteral("msg_fake01")},
        {QStringLiteral("type"), QStringLiteral("message")},
        {QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("model"), body.value(QStringLiteral("model"))},
        {QStringLiteral("content"), content},
        {QStringLiteral("stop_reason"), QStringLiteral("end_turn")},
        {QStringLiteral("stop_sequence"), QJsonValue()},
        {QStringLiteral("usage"),
         QJsonObject{{QStringLiteral("input_tokens"), 20},
                     {QStringLiteral("output_tokens"), 9},
                     {QStringLiteral("server_tool_use"),
                      QJsonObject{{QStringLiteral("web_search_requests"), searching ? 1 : 0}}}}}});
}

} // namespace lirn::test
