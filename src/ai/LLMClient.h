#pragma once

#include "ai/AIProviderError.h"
#include "ai/LLMConfiguration.h"
#include "ai/ProviderCitation.h"
#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace lirn {

/// A model's answer: the reply cut to its outermost JSON object (UTF-8) and the web sources
/// the provider's search tool cited.
struct LLMReply {
    QByteArray json;
    QList<ProviderCitation> citations;
};

using LLMResult = Result<LLMReply, AIProviderError>;

/// The one operation through which research sends a prompt to a language model.
class LLMClient {
public:
    virtual ~LLMClient() = default;

    /// Sends one request with the system and user texts to the configured provider, with its
    /// web-search tool when webSearch is set and the provider has one. Runs on the main thread's
    /// event loop; one request per call, no retry.
    virtual QCoro::Task<LLMResult> complete(QString systemText, QString userText, LLMConfiguration config,
                                            bool webSearch) = 0;
};

} // namespace lirn
