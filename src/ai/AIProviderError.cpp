/*
 * Builds the values that describe a failed AI request and turns them into the English sentence
 * shown for them. Each factory fixes the kind and keeps only the details that kind needs;
 * description() later chooses the wording by kind. The single text field changes meaning with the
 * kind: an address, a reply body, a parser's detail or a provider's message. Factories store it
 * whole, and where a provider's words are quoted they are shortened only while the sentence is
 * built.
 */
#include "ai/AIProviderError.h"

#include "core/TextLimits.h"

#include <QCoreApplication>

namespace lirn {

namespace {

// Sets kind and text only; the other fields keep what default construction gives them, so a
// factory that needs one assigns it afterwards.
AIProviderError make(AIProviderError::Kind kind, const QString &text = {}) {
    AIProviderError error;
    error.kind = kind;
    error.text = text;
    return error;
}

// A provider's text is shown up to this many characters.
QString shortened(const QString &text) {
    return firstCharacters(text, 240);
}

QString rateLimitedText(std::optional<int> seconds) {
    if (!seconds)
        return QStringLiteral("Rate limited: try again later. ");
    // The trailing space lets the provider's text follow directly: 30 seconds with the body "slow
    // down" reads "Rate limited: try again in 30 s. slow down". A wait of 0 still takes this
    // branch, because only an empty optional counts as unknown.
    return QStringLiteral("Rate limited: try again in %1 s. ").arg(*seconds);
}

} // namespace

AIProviderError AIProviderError::missingAPIKey(AIProviderKind provider) {
    AIProviderError error = make(Kind::missingAPIKey);
    error.provider = provider;
    return error;
}
AIProviderError AIProviderError::invalidEndpoint(const QString &address) {
    return make(Kind::invalidEndpoint, address);
}
AIProviderError AIProviderError::insecureEndpoint(const QString &address) {
    return make(Kind::insecureEndpoint, address);
}
// Does not set retryAfterSeconds, which description() reads for status 429; a known wait has to be
// put on the returned value separately.
AIProviderError AIProviderError::httpError(int status, const QString &body) {
    AIProviderError error = make(Kind::httpError, body);
    error.status = status;
    return error;
}
AIProviderError AIProviderError::malformedJSON(const QString &text) {
    return make(Kind::malformedJSON, text);
}
AIProviderError AIProviderError::emptyResponse() {
    return make(Kind::emptyResponse);
}
AIProviderError AIProviderError::decodingFailed(const QString &detail) {
    return make(Kind::decodingFailed, detail);
}
AIProviderError AIProviderError::transportFailed(const QString &detail) {
    return make(Kind::transportFailed, detail);
}
AIProviderError AIProviderError::replyTooLarge() {
    return make(Kind::replyTooLarge);
}
AIProviderError AIProviderError::timedOut() {
    return make(Kind::timedOut);
}
AIProviderError AIProviderError::cancelled() {
    return make(Kind::cancelled);
}
AIProviderError AIProviderError::declined(const QString &reason) {
    return make(Kind::declined, reason);
}
AIProviderError AIProviderError::cutOff() {
    return make(Kind::cutOff);
}
AIProviderError AIProviderError::providerFailed(const QString &message) {
    return make(Kind::providerFailed, message);
}

QString AIProviderError::description() const {
    switch (kind) {
    case Kind::missingAPIKey:
        // The only kind whose wording reads provider, which the other factories leave unset.
        return QStringLiteral("Add your ") + aiProviderRawValue(provider) +
               QStringLiteral(" API key in Settings (Ctrl+,) to use AI canvas features.");
    case Kind::invalidEndpoint:
        return QStringLiteral("Invalid AI endpoint URL: ") + text;
    case Kind::insecureEndpoint:
        return QStringLiteral("AI endpoint must use https to send an API key; plain http with a key is "
                              "allowed only to this computer: ") +
               text;
    case Kind::httpError:
        // Status 429 gets advice on when to retry in place of the number; a 503 with the body
        // "overloaded" goes on to read "AI provider returned HTTP 503: overloaded".
        if (status == 429)
            return rateLimitedText(retryAfterSeconds) + shortened(text);
        return QStringLiteral("AI provider returned HTTP ") + QString::number(status) + QStringLiteral(": ") +
               shortened(text);
    case Kind::malformedJSON:
        return QStringLiteral("Could not parse AI response: ") + text;
    case Kind::emptyResponse:
        return QStringLiteral("AI provider returned an empty response.");
    case Kind::decodingFailed:
        // The detail (what the reply lacked, or the parser's word) trails the advice, as the
        // provider's own message does after an HTTP status.
        return QStringLiteral("The AI provider's reply was not in a form Lirn can read. Try again; if it "
                              "keeps happening, check the provider and its address in Settings. ") +
               text;
    case Kind::transportFailed:
        return QStringLiteral("Could not reach the AI provider: ") + text;
    case Kind::replyTooLarge:
        return QStringLiteral("The AI provider's reply was larger than Lirn accepts.");
    case Kind::timedOut:
        return QStringLiteral("The AI provider did not finish its reply in time.");
    case Kind::cancelled:
        return QStringLiteral("The AI request was cancelled.");
    case Kind::declined:
        // Without a reason the sentence ends in a full stop, so no colon is left dangling.
        return text.isEmpty() ? QStringLiteral("The AI provider declined to answer.")
                              : QStringLiteral("The AI provider declined to answer: ") + shortened(text);
    case Kind::cutOff:
        return QStringLiteral("The AI provider's reply was cut off at its length limit before it was "
                              "complete.");
    case Kind::providerFailed:
        return QStringLiteral("The AI provider reported an error: ") + shortened(text);
    }
    // Reached only if kind matches no case. The switch has no default label, so compilers can warn
    // when a new kind is not handled above.
    return QString();
}

} // namespace lirn
