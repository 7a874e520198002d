#pragma once

#include "ai/AIProviderError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace lirn {

/// The provider's own message in an error body: "error"."message" (OpenAI, OpenRouter,
/// Anthropic, Gemini) or an "error" text; empty when the body holds none.
QString providerErrorMessage(const QByteArray &body);

/// The wait, in whole seconds rounded up, that a reply asks for before the next request: the
/// "Retry-After" header (seconds or an HTTP date) or else Gemini's RetryInfo "retryDelay" in
/// the body ("27s"). None when neither gives one.
std::optional<int> providerRetryWait(const QByteArray &retryAfter, const QByteArray &body,
                                     const QDateTime &now);

/// The longest wait a rate-limited run sits out before it sends the request once more, and how
/// often it does so; a longer wait, or one more, fails the run with the provider's message.
inline constexpr int longestRetryWaitSeconds = 60;
inline constexpr int mostRetriesAfterWait = 2;

/// The wait, in seconds, before sending again a request that failed with error, after retries
/// already made; none when the error is no rate limit with a wait within the bounds above.
std::optional<int> retryWaitWorthTaking(const AIProviderError &error, int retries);

/// The error with every copy of the key in its text blanked out ("[API key]"): some services
/// quote the key they were sent.
AIProviderError withKeyBlanked(AIProviderError error, const QString &apiKey);

/// The error of a reply outside 2xx: its status, the provider's message (the body itself when
/// there is none, empty when that is not UTF-8) and the wait it asks for. A key the body quotes
/// is blanked out.
AIProviderError providerHttpError(int status, const QByteArray &body, const QByteArray &retryAfter,
                                  const QString &apiKey);

} // namespace lirn
