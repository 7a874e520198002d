// The embedding request and the cover download.
#include "sonicmap/EmbeddingService.h"

#include "ai/AIProviderError.h"
#include "ai/ProviderErrorReply.h"
#include "core/Defaults.h"
#include "core/GuardedPause.h"
#include "core/LinkRules.h"
#include "platform/network/NetworkAccess.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/VectorMath.h"

#include <QJsonDocument>
#include <QNetworkRequest>

namespace lirn {

namespace {

// Sends embedding requests and downloads covers, and turns network, status and decoding trouble
// into plain results. requestEmbedding repeats requestEmbeddingOnce as long as the failure carries
// a wait worth taking and retries remain. A vector that leaves here has the expected length and is
// normalised. A failed request comes back as an EmbeddingFailure, whereas a failed cover download
// gives just nothing, so the card is still embedded without its picture.
EmbeddingFailure failure(const AIProviderError &error) {
    // The wait is passed on only if it is worth taking. An empty retryAfterSeconds is what ends
    // the loop in requestEmbedding at once.
    return {error.description(), retryWaitWorthTaking(error, 0) ? error.retryAfterSeconds : std::nullopt};
}

EmbeddingFailure failure(NetworkFailure reason) {
    switch (reason) {
    case NetworkFailure::tooLarge:
        return failure(AIProviderError::replyTooLarge());
    case NetworkFailure::timedOut:
        return failure(AIProviderError::timedOut());
    case NetworkFailure::redirectRefused:
    case NetworkFailure::cancelled:
        break;
    }
    return failure(AIProviderError::cancelled());
}

// Expects an object "embedding" with an array "values". One entry that is no number, as in [0.1,
// "x"], rejects the whole reply, since skipping it would shift the later values. An empty array
// passes here and fails the length check of the caller.
std::optional<QList<float>> valuesOf(const QByteArray &body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue embedding = document.object().value(QLatin1String("embedding"));
    if (!embedding.isObject())
        return std::nullopt;
    const QJsonValue values = embedding.toObject().value(QLatin1String("values"));
    if (!values.isArray())
        return std::nullopt;
    QList<float> vector;
    for (const QJsonValue &value : values.toArray()) {
        if (!value.isDouble())
            return std::nullopt;
        vector.append(float(value.toDouble()));
    }
    return vector;
}

} // namespace

QCoro::Task<EmbeddingResult<QList<float>>>
EmbeddingService::requestEmbedding(QJsonArray parts, QString apiKey, CancelToken cancel) {
    const QJsonArray requestParts = parts;
    const QString key = apiKey;
    const CancelToken token = cancel;
    QPointer<EmbeddingService> self(this);
    // The first attempt runs with retries at 0, so at most mostRetriesAfterWait + 1 requests are
    // sent.
    for (int retries = 0;; ++retries) {
        auto requesting = requestEmbeddingOnce(requestParts, key, token);
        EmbeddingResult<QList<float>> result = co_await requesting;
        // The order matters: success is ruled out before error() is read, and the service is known
        // to be alive before the pause below uses this.
        if (result || !self || !result.error().retryAfterSeconds || retries >= mostRetriesAfterWait)
            co_return result;
        auto pausing =
            pauseUnlessCancelled(this, token, std::chrono::seconds(*result.error().retryAfterSeconds));
        // A cancel during the pause is reported as a cancellation, not as the error that led to
        // the wait.
        if (!co_await pausing)
            co_return failure(AIProviderError::cancelled());
    }
}

QCoro::Task<EmbeddingResult<QList<float>>>
EmbeddingService::requestEmbeddingOnce(QJsonArray parts, QString apiKey, CancelToken cancel) {
    const QJsonArray requestParts = parts;
    const QString key = apiKey;
    const CancelToken token = cancel;

    // Read anew for each attempt, so a changed setting already counts for a retry.
    QString base = m_defaults.string(baseURLKey()).trimmed();
    if (base.isEmpty())
        base = defaultBaseURL();
    // The path added below begins with its own slash, so the slashes at the end of the base are
    // cut, however many there are.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString address =
        base + QStringLiteral("/v1beta/models/") + SonicMap::modelName() + QStringLiteral(":embedContent");
    const QUrl url(address, QUrl::StrictMode);
    // A query in the base would swallow the path appended after it, so the joined address is
    // tested and not the setting alone.
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery())
        co_return failure(AIProviderError::invalidEndpoint(address));
    // Must come before the request is sent, because the request carries the key.
    if (!isLoopbackHttpAllowed(url))
        co_return failure(AIProviderError::insecureEndpoint(address));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The key travels in a header, never in the address, so no log or error text can show it.
    request.setRawHeader(QByteArrayLiteral("x-goog-api-key"), key.toUtf8());
    // Asks for the same number of values that the length check below insists on.
    const QJsonObject body{
        {QStringLiteral("model"), QString(QStringLiteral("models/") + SonicMap::modelName())},
        {QStringLiteral("content"), QJsonObject{{QStringLiteral("parts"), requestParts}}},
        {QStringLiteral("outputDimensionality"), int(SonicMap::dimensions)},
    };

    QPointer<EmbeddingService> self(this);
    auto sending =
        session().send(request, QByteArrayLiteral("POST"), QJsonDocument(body).toJson(QJsonDocument::Compact),
                       m_embeddingLimits, token);
    const NetworkResult sent = co_await std::move(sending);
    // Tested before the reply is looked at, so a cancelled request reports its cancellation
    // whatever has arrived meanwhile.
    if (!self || token.isCancelled())
        co_return failure(AIProviderError::cancelled());
    if (!sent)
        co_return failure(sent.error());

    const QByteArray replyBody = sent->body;
    // Judged before the transport check, so a reply such as 429 is reported with its body and its
    // retry-after header, which may lead requestEmbedding to wait and try again.
    if (sent->status && (*sent->status < 200 || *sent->status >= 300))
        co_return failure(providerHttpError(*sent->status, replyBody, sent->header("retry-after"), key));
    if (sent->isTransportFailure())
        co_return failure(AIProviderError::transportFailed(transportErrorText(sent->error, url.host())));

    const std::optional<QList<float>> values = valuesOf(replyBody);
    if (!values)
        co_return failure(
            AIProviderError::decodingFailed(QStringLiteral("The reply holds no embedding values.")));
    // A vector of another length would be read past its end by the map; it is never used.
    if (values->size() != SonicMap::dimensions)
        co_return EmbeddingFailure{QStringLiteral("The embedding service returned %1 values instead of %2.")
                                       .arg(values->size())
                                       .arg(SonicMap::dimensions)};
    // Scaled to length 1, so that dot products between stored vectors can be compared: (3, 4)
    // would become (0.6, 0.8).
    co_return l2Normalized(*values);
}

QCoro::Task<std::optional<EmbeddingService::Media>>
EmbeddingService::downloadArtwork(PendingEmbedJob job, bool includeArtwork, CancelToken cancel) {
    const std::optional<QUrl> address = job.artworkURL;
    const CancelToken token = cancel;
    // Artwork switched off, absent or with an invalid address ends here without any network use.
    if (!includeArtwork || !address || !address->isValid())
        co_return std::nullopt;
    const QString scheme = address->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        co_return std::nullopt;

    QPointer<EmbeddingService> self(this);
    // A cover goes through no redirect, like the embedding request beside it.
    NetworkLimits limits = ServiceLimits::mediaDownload.withMaxBytes(SonicMap::maxArtworkBytes);
    limits.redirects = RedirectRule::none;
    auto fetching = session().get(QNetworkRequest(*address), limits, token);
    const NetworkResult reply = co_await std::move(fetching);
    if (!self || token.isCancelled() || !reply || reply->isTransportFailure() ||
        reply->error != QNetworkReply::NoError)
        co_return std::nullopt;
    // Exactly 200 is required. Other success codes are refused too, such as 206, which brings only
    // part of a file.
    if (reply->status != 200)
        co_return std::nullopt;
    const QByteArray data = reply->body;
    if (data.isEmpty())
        co_return std::nullopt;
    // Parameters after the semicolon are cut: "image/PNG; q=1" becomes "image/PNG" here and
    // "image/png" in the returned Media.
    QString mimeType =
        QString::fromLatin1(reply->header("content-type")).section(QLatin1Char(';'), 0, 0).trimmed();
    // Only a missing type is taken for JPEG; a type that is present but no image is refused below.
    if (mimeType.isEmpty())
        mimeType = QStringLiteral("image/jpeg");
    // Only an image goes into the image part; an error page or anything else is left out.
    if (!mimeType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
        co_return std::nullopt;
    co_return Media{data, mimeType.toLower()};
}

} // namespace lirn
