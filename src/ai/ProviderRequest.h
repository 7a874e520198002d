#pragma once

#include "ai/AIProviderError.h"
#include "ai/LLMConfiguration.h"
#include "ai/ProviderCitation.h"
#include "core/Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace lirn {

/// The base addresses of the hosted providers (scheme, host, optional port and path prefix).
struct ProviderEndpoints {
    QString openRouter;
    QString openAI;
    QString anthropic;
    QString gemini;
    /// The canvas page's origin, sent to OpenRouter as "HTTP-Referer".
    QString canvasOrigin;
};

/// One request ready to send: address, headers in order, compact JSON body.
struct ProviderRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    /// The value of a header, empty when missing.
    QByteArray header(const QByteArray &name) const;
};

/// A reply's text and the citations of its raw body.
struct ProviderReplyText {
    QString text;
    QList<ProviderCitation> citations;
    /// Anthropic paused the turn ("pause_turn"): its content, to send back so the model goes on.
    std::optional<QJsonArray> pausedContent;
};

/// Builds the provider's request for one prompt. Fails for a key a hosted provider needs, an
/// address that does not parse or a model that is no valid path segment (invalidEndpoint), and
/// plain http with a key to a host other than this computer (insecureEndpoint).
Result<ProviderRequest, AIProviderError> buildProviderRequest(const QString &systemText,
                                                              const QString &userText,
                                                              const LLMConfiguration &config, bool webSearch,
                                                              const ProviderEndpoints &endpoints);

/// The same request with a paused turn's content appended as the assistant's message, which
/// lets the model continue that turn.
ProviderRequest continuedRequest(const ProviderRequest &request, const QJsonArray &pausedContent);

/// The reply text of a 2xx body in the provider's reply shape, its blocks or parts joined as
/// one text, with the body's citations. Fails with decodingFailed when a required member is
/// missing or the body is not JSON, providerFailed for an error body, declined for a refusal,
/// a content filter or a safety block, cutOff at the length limit and emptyResponse when there
/// is no text (a paused turn may have none).
Result<ProviderReplyText, AIProviderError> decodeProviderReply(AIProviderKind provider,
                                                               const QByteArray &body);

/// Every web citation in a raw reply body, whatever the provider's shape; never fails.
QList<ProviderCitation> extractProviderCitations(const QByteArray &body);

} // namespace lirn
