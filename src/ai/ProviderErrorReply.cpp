/*
 * Turns a failed HTTP reply into an error that can be shown and, for a rate limit, waited out. The
 * message and the wait are read from the same reply independently, so either may be missing
 * without losing the other. The key is blanked last, when the text is final, whether that came
 * from the provider's message or from the raw body. Whether the wait is worth taking is decided
 * separately, from the finished error and the retries already made.
 */
#include "ai/ProviderErrorReply.h"

#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace lirn {

namespace {

std::optional<QJsonObject> objectOf(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Whole seconds, rounded up; nothing for a negative, unreadable or absurd value.
std::optional<int> wholeSeconds(double seconds) {
    // The upper bound is one week, 604800 seconds, which also keeps the conversion to int in
    // range.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 86400.0 * 7)
        return std::nullopt;
    return int(std::ceil(seconds));
}

std::optional<int> headerWait(const QByteArray &header, const QDateTime &now) {
    const QString text = QString::fromLatin1(header).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // A number settles the header even when it is out of range: "-5" gives no wait and is not
    // tried as a date.
    if (ok)
        return wholeSeconds(seconds);
    // An HTTP date ends in "GMT", which the RFC 2822 reader takes only as an offset.
    QString dated = text;
    if (dated.endsWith(QStringLiteral(" GMT")))
        dated = dated.chopped(4) + QStringLiteral(" +0000");
    const QDateTime date = QDateTime::fromString(dated, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    // A date already past means a wait of 0, not none. Dividing by 1000.0 keeps the fraction for
    // rounding up: 1500 ms is 1.5 s and gives 2.
    return wholeSeconds(std::max<qint64>(0, now.msecsTo(date)) / 1000.0);
}

// Gemini: "error"."details"[] with "@type" ending in "google.rpc.RetryInfo" and a duration text.
std::optional<int> bodyWait(const QJsonObject &root) {
    // The unit is required and a sign is not accepted: "1.5s" captures 1.5 and gives 2, while "27"
    // and "-3s" do not match.
    static const QRegularExpression duration(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)s$"));
    for (const QJsonValue &detail :
         root.value(QStringLiteral("error")).toObject().value(QStringLiteral("details")).toArray()) {
        const QJsonObject object = detail.toObject();
        if (!object.value(QStringLiteral("@type"))
                 .toString()
                 .endsWith(QStringLiteral("google.rpc.RetryInfo")))
            continue;
        const QRegularExpressionMatch match =
            duration.match(object.value(QStringLiteral("retryDelay")).toString());
        if (match.hasMatch())
            return wholeSeconds(match.captured(1).toDouble());
    }
    return std::nullopt;
}

} // namespace

QString providerErrorMessage(const QByteArray &body) {
    const std::optional<QJsonObject> root = objectOf(body);
    if (!root)
        return QString();
    const QJsonValue error = root->value(QStringLiteral("error"));
    if (error.isString())
        return error.toString().trimmed();
    // An error that is absent or neither text nor object reads as an empty object, so the result
    // is empty.
    return error.toObject().value(QStringLiteral("message")).toString().trimmed();
}

std::optional<int> providerRetryWait(const QByteArray &retryAfter, const QByteArray &body,
                                     const QDateTime &now) {
    // Tests whether a wait was given, not its size, so a header of "0" still wins over the body.
    if (const std::optional<int> wait = headerWait(retryAfter, now))
        return wait;
    const std::optional<QJsonObject> root = objectOf(body);
    return root ? bodyWait(*root) : std::nullopt;
}

std::optional<int> retryWaitWorthTaking(const AIProviderError &error, int retries) {
    const bool rateLimited = error.kind == AIProviderError::Kind::httpError && error.status == 429;
    // With the present bounds, a wait of 60 passes and 61 does not; retries of 0 or 1 pass and 2
    // does not.
    if (!rateLimited || !error.retryAfterSeconds || retries >= mostRetriesAfterWait ||
        *error.retryAfterSeconds > longestRetryWaitSeconds)
        return std::nullopt;
    return error.retryAfterSeconds;
}

AIProviderError withKeyBlanked(AIProviderError error, const QString &apiKey) {
    // A key this short would blank ordinary words; no provider issues one.
    if (apiKey.size() >= 4)
        error.text.replace(apiKey, QStringLiteral("[API key]"));
    return error;
}

AIProviderError providerHttpError(int status, const QByteArray &body, const QByteArray &retryAfter,
                                  const QString &apiKey) {
    QString text = providerErrorMessage(body);
    if (text.isEmpty()) {
        text = QString::fromUtf8(body);
        // Decoding replaces invalid bytes with a substitute character, so encoding the text again
        // no longer gives the same bytes.
        if (text.toUtf8() != body)
            text.clear();
    }
    AIProviderError error = AIProviderError::httpError(status, text);
    error.retryAfterSeconds = providerRetryWait(retryAfter, body, Clock::now());
    return withKeyBlanked(error, apiKey);
}

} // namespace lirn
