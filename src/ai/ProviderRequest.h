#pragma once

#include "ai/AIProviderError.h"
#include "ai/LLMConfiguration.h"
#include "ai/ProviderCitation.h"
#include "core/Result.h"

#include <QByteArray>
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
};

/// Builds the provider's request for one prompt. Fails for a key a hosted provider needs, an
/// address that does not parse or a model that is no valid path segment (invalidEndpoint), and
/// plain http to a host other than this computer (insecureEndpoint).
Result<ProviderRequest, AIProviderError> buildProviderRequest(const QString &systemText,
                                                              const QString &userText,
                                                              const LLMConfiguration &config, bool webSearch,
                                                              const ProviderEndpoints &endpoints);

/// The reply text of a 2xx body in the provider's reply shape (decodingFailed when a required
/// member is missing or the body is not JSON, emptyResponse when there is no text) with the
/// body's citations.
Result<ProviderReplyText, AIProviderError> decodeProviderReply(AIProviderKind provider,
                                                               const QByteArray &body);

/// Every web citation in a raw reply body, whatever the provider's shape; never fails.
QList<ProviderCitation> extractProviderCitations(const QByteArray &body);

} // namespace lirn
