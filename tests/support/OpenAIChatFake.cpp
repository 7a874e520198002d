/*
 * Plays an OpenAI-style chat completions endpoint: one POST route on a loopback server, answered
 * by answer(). Each request passes the same stages in order: the key check, a response from
 * m_turns, the chosen failure, and last a normal completion built from the members. The first
 * stage that applies decides the answer. The members are read anew for each request, so a change
 * between two requests shows in the next answer.
 */
#include "support/OpenAIChatFake.h"

#include <QJsonArray>

namespace lirn::test {

namespace {

// Wraps the fields in an "error" object, with param always JSON null.
CannedResponse openAIError(int status, const QString &message, const QString &type, const QString &code) {
    return CannedResponse::json(
        QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                          {QStringLiteral("type"), type},
                                                          {QStringLiteral("param"), QJsonValue()},
                                                          {QStringLiteral("code"), code}}}},
        status);
}

} // namespace

// The handler captures this, so the object must stay where it is while its server can receive
// requests. Other paths and methods get the server's own fallback.
OpenAIChatFake::OpenAIChatFake(const QString &path) : m_path(path) {
    m_server.route("POST", m_path, [this](const RecordedRequest &request) { return answer(request); });
}

// Has no path; endpointURL() gives the full address that the route answers.
QString OpenAIChatFake::baseURL() const {
    return m_server.baseURL().toString();
}

QString OpenAIChatFake::endpointURL() const {
    return m_server.url(m_path).toString();
}

CannedResponse OpenAIChatFake::answer(const RecordedRequest &request) const {
    // An empty m_key turns the check off. The comparison is exact, so a missing header or "bearer"
    // in lower case is rejected too. As the check comes first, a rejected request never reaches
    // m_turns.
    if (!m_key.isEmpty() && request.header("Authorization") != "Bearer " + m_key.toUtf8()) {
        // The service names the key it rejected (masked); the client must not pass it on.
        return openAIError(401,
                           QStringLiteral("Incorrect API key provided: ") +
                               QString::fromUtf8(request.header("Authorization")).mid(7) +
                               QStringLiteral(". You can find your API key at the dashboard."),
                           QStringLiteral("invalid_request_error"), QStringLiteral("invalid_api_key"));
    }
    // A response from m_turns wins over m_failure, which matters only when next() returns nothing.
    if (const std::optional<CannedResponse> canned = m_turns.next())
        return *canned;
    switch (m_failure) {
    case ProviderFakeFailure::rateLimited:
        // The 400 extra characters make the message long enough to show how a client deals with
        // oversized error text. withHeader() returns a reference to the temporary, which is copied
        // into the result before it goes.
        return openAIError(429, QStringLiteral("Rate limit reached for requests. ") + QString(400, u'x'),
                           QStringLiteral("requests"), QStringLiteral("rate_limit_exceeded"))
            .withHeader("retry-after", "7");
    case ProviderFakeFailure::serverError:
        return openAIError(500, QStringLiteral("The server had an error while processing your request."),
                           QStringLiteral("server_error"), QString());
    case ProviderFakeFailure::malformedJSON:
        // Sent with status 200, so only parsing the cut-off body reveals the failure.
        return CannedResponse::jsonText("{\"id\": \"chatcmpl-1\", \"choices\": [");
    case ProviderFakeFailure::emptyObject:
        // Parses well and has status 200, but lacks "choices" and every other field.
        return CannedResponse::jsonText("{}");
    case ProviderFakeFailure::none:
        break;
    }

    // A null m_text gives a JSON null as content, while an empty but non-null one gives "".
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                        {QStringLiteral("content"), m_text.isNull() ? QJsonValue() : QJsonValue(m_text)},
                        {QStringLiteral("refusal"), QJsonValue()}};
    // The "annotations" key is present only when there are sources. The indexes are fixed at 0 and
    // 10, whatever the length of m_text.
    if (!m_sources.isEmpty()) {
        QJsonArray annotations;
        for (const FakeSource &source : m_sources) {
            annotations.append(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("url_citation")},
                {QStringLiteral("url_citation"), QJsonObject{{QStringLiteral("url"), source.url},
                                                             {QStringLiteral("title"), source.title},
                                                             {QStringLiteral("content"), source.passage},
                                                             {QStringLiteral("start_index"), 0},
                                                             {QStringLiteral("end_index"), 10}}}});
        }
        message.insert(QStringLiteral("annotations"), annotations);
    }
    QJsonArray choices;
    // With m_noChoices set, "choices" is still sent, as an empty array; this differs from
    // emptyObject, where the key is missing.
    if (!m_noChoices)
        choices.append(QJsonObject{{QStringLiteral("index"), 0},
                                   {QStringLiteral("message"), message},
                                   {QStringLiteral("logprobs"), QJsonValue()},
                                   {QStringLiteral("finish_reason"), QStringLiteral("stop")}});
    // Holds the whole request body; its "model" value is echoed below. If the body has none, the
    // value is undefined and QJsonObject leaves the key out.
    const QJsonObject model = request.jsonBody();
    // The id, time and token counts are constants, with 12 + 5 = 17 so that the total adds up.
    return CannedResponse::json(
        QJsonObject{{QStringLiteral("id"), QStringLiteral("chatcmpl-fake-1")},
                    {QStringLiteral("object"), QStringLiteral("chat.completion")},
                    {QStringLiteral("created"), 1767225600},
                    {QStringLiteral("model"), model.value(QStringLiteral("model"))},
                    {QStringLiteral("choices"), choices},
                    {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 12},
                                                          {QStringLiteral("completion_tokens"), 5},
                                                          {QStringLiteral("total_tokens"), 17}}}});
}

} // namespace lirn::test
