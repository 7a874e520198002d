#pragma once

#include "ai/AIProviderKind.h"

#include <QString>

#include <optional>

namespace lirn {

/// Why a model call failed. description() is the fixed user-facing text; no case ever carries
/// an API key (reply bodies that echo the key have it blanked out).
struct AIProviderError {
    enum class Kind {
        missingAPIKey,    ///< a hosted provider without a key; nothing was sent
        invalidEndpoint,  ///< the request address does not parse
        insecureEndpoint, ///< plain http to a host other than this computer; nothing was sent
        httpError,        ///< a status outside 200-299
        malformedJSON,    ///< the reply text could not be encoded
        emptyResponse,    ///< the reply held no text
        decodingFailed,   ///< the reply body is not the provider's reply shape
        transportFailed,  ///< no connection or a cut-off reply
        replyTooLarge,    ///< the reply passed its size cap and was dropped unread
        timedOut,         ///< the reply was not complete by its deadline
        cancelled,        ///< the client went away while waiting
        declined,         ///< a refusal, a content filter or a safety block; text: the reason
        cutOff,           ///< the reply stopped at the provider's length limit
        providerFailed,   ///< a 2xx body that holds the provider's error; text: its message
    };

    Kind kind = Kind::emptyResponse;
    AIProviderKind provider = AIProviderKind::openRouter; ///< for missingAPIKey
    QString text;                                         ///< address, body, message or detail
    int status = 0;                                       ///< for httpError
    std::optional<int> retryAfterSeconds;                 ///< the wait the provider asked for, if any

    static AIProviderError missingAPIKey(AIProviderKind provider);
    static AIProviderError invalidEndpoint(const QString &address);
    static AIProviderError insecureEndpoint(const QString &address);
    static AIProviderError httpError(int status, const QString &body);
    static AIProviderError malformedJSON(const QString &text);
    static AIProviderError emptyResponse();
    static AIProviderError decodingFailed(const QString &detail);
    static AIProviderError transportFailed(const QString &detail);
    static AIProviderError replyTooLarge();
    static AIProviderError timedOut();
    static AIProviderError cancelled();
    static AIProviderError declined(const QString &reason);
    static AIProviderError cutOff();
    static AIProviderError providerFailed(const QString &message);

    /// The user-facing text, e.g. "AI provider returned HTTP 500: <first 240 characters>", or
    /// for a 429 "Rate limited: try again in 27 s. <the provider's message>"; a reply that cannot
    /// be read says so and what to do, then what was wrong with it.
    QString description() const;
};

} // namespace lirn
