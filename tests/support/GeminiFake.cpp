/*
 * Answers generateContent requests over loopback, choosing the reply in a fixed order: key error,
 * then a canned reply, then the configured failure, then a reply built from the set parts and
 * sources. The built reply depends on the request in two places: a tools array switches grounding
 * on, and the model in the path comes back as the model version. Handling a request leaves the
 * configured parts, sources and failure as they were, so those apply until a test changes them.
 */
#include "support/GeminiFake.h"

#include <QJsonArray>

namespace lirn::test {

namespace {

// The code is used twice, in the error body and as the HTTP status, so the two cannot disagree.
CannedResponse geminiError(int code, const QString &message, const QString &status) {
    return CannedResponse::json(
        QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code},
                                                          {QStringLiteral("message"), message},
                                                          {QStringLiteral("status"), status}}}},
        code);
}

} // namespace

GeminiFake::GeminiFake() {
    // The capture takes everything between the prefix and the action, slashes included, and is
    // read again when the reply names its model.
    m_server.routeMatch("POST", QRegularExpression(QStringLiteral("^/v1beta/models/(.+):generateContent$")),
                        [this](const RecordedRequest &request) { return answer(request); });
}

CannedResponse GeminiFake::answer(const RecordedRequest &request) const {
    if (request.header("x-goog-api-key") != m_key.toUtf8())
        return geminiError(400, QStringLiteral("API key not valid. Please pass a valid API key."),
                           QStringLiteral("INVALID_ARGUMENT"));
    // Canned replies outrank a configured failure, which takes effect when no canned reply comes
    // back. A request with a wrong key has returned already and takes no turn.
    if (const std::optional<CannedResponse> canned = m_turns.next())
        return *canned;
    switch (m_failure) {
    case ProviderFakeFailure::rateLimited:
        return geminiError(429, QStringLiteral("Resource has been exhausted (e.g. check quota)."),
                           QStringLiteral("RESOURCE_EXHAUSTED"))
            .withHeader("retry-after", "12");
    case ProviderFakeFailure::serverError:
        return geminiError(500, QStringLiteral("An internal error has occurred."),
                           QStringLiteral("INTERNAL"));
    // The text stops in the middle of an object, so parsing itself fails; the next case parses
    // well but has no candidates. Together they cover both ways a client can find nothing to read.
    case ProviderFakeFailure::malformedJSON:
        return CannedResponse::jsonText("{\"candidates\": [{\"content\": ");
    case ProviderFakeFailure::emptyObject:
        return CannedResponse::jsonText("{}");
    case ProviderFakeFailure::none:
        break;
    }

    // A non-empty tools array is enough; which tool it holds is not looked at.
    const bool searching = !request.jsonBody().value(QStringLiteral("tools")).toArray().isEmpty();
    QJsonArray parts;
    for (const QString &text : m_parts) {
        // Null and empty differ here: an empty but non-null string still makes a text part, with
        // "" as its text.
        if (text.isNull())
            parts.append(QJsonObject{{QStringLiteral("thought"), true}});
        else
            parts.append(QJsonObject{{QStringLiteral("text"), text}});
    }
    QJsonObject candidate{
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("parts"), parts}, {QStringLiteral("role"), QStringLiteral("model")}}},
        {QStringLiteral("finishReason"), QStringLiteral("STOP")},
        {QStringLiteral("index"), 0}};
    if (searching && !m_sources.isEmpty()) {
        QJsonArray chunks;
        QJsonArray supports;
        for (int i = 0; i < m_sources.size(); ++i) {
            // Every source gets a chunk, so a chunk's index equals its source's index, but a
            // support is added just for a source with a passage. With two sources of which the
            // second alone has a passage, there are two chunks and one support, which points at
            // chunk 1. The segment's 0 and 5 are fixed and do not follow the passage's length.
            chunks.append(QJsonObject{
                {QStringLiteral("web"), QJsonObject{{QStringLiteral("uri"), m_sources.at(i).url},
                                                    {QStringLiteral("title"), m_sources.at(i).title}}}});
            // The answer's segment that the source grounds, when the source has one.
            if (!m_sources.at(i).passage.isEmpty())
                supports.append(QJsonObject{{QStringLiteral("segment"),
                                             QJsonObject{{QStringLiteral("startIndex"), 0},
                                                         {QStringLiteral("endIndex"), 5},
                                                         {QStringLiteral("text"), m_sources.at(i).passage}}},
                                            {QStringLiteral("groundingChunkIndices"), QJsonArray{i}}});
        }
        // This has to come before the candidate is appended below, since the array takes a copy
        // and later inserts would not reach the reply.
        candidate.insert(
            QStringLiteral("groundingMetadata"),
            QJsonObject{{QStringLiteral("webSearchQueries"), QJsonArray{QStringLiteral("q")}},
                        {QStringLiteral("searchEntryPoint"),
                         QJsonObject{{QStringLiteral("renderedContent"), QStringLiteral("<div></div>")}}},
                        {QStringLiteral("groundingChunks"), chunks},
                        {QStringLiteral("groundingSupports"), supports}});
    }
    QJsonArray candidates;
    // When no candidates are wanted the array stays empty, but the key is still sent along with
    // the usage and version fields.
    if (!m_noCandidates) {
        candidates.append(candidate);
        // A second candidate is never read.
        candidates.append(QJsonObject{
            {QStringLiteral("content"),
             QJsonObject{
                 {QStringLiteral("parts"),
                  QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("{\"second\":1}")}}}},
                 {QStringLiteral("role"), QStringLiteral("model")}}},
            {QStringLiteral("index"), 1}});
    }
    // The model is read back from the request's path, so a test can see which model the client
    // named; value() gives an empty string if there is no capture.
    return CannedResponse::json(QJsonObject{
        {QStringLiteral("candidates"), candidates},
        {QStringLiteral("usageMetadata"),
         QJsonObject{{QStringLiteral("promptTokenCount"), 10}, {QStringLiteral("candidatesTokenCount"), 4}}},
        {QStringLiteral("modelVersion"), request.captures.value(0)}});
}

} // namespace lirn::test
