// The embedding request and the cover download.
#include "sonicmap/EmbeddingService.h"

#include "ai/AIProviderError.h"
#include "ai/ProviderErrorReply.h"
#include "core/Defaults.h"
#include "core/GuardedPause.h"
#include "core/LinkRules.h"
#include "sonicmap/ReplyWait.h"
#include "sonicmap/SonicMapConstants.h"
#include "store/VectorMath.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace lirn {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPointer = std::unique_ptr<QNetworkReply, ReplyDeleter>;

EmbeddingFailure failure(const AIProviderError &error) {
    return {error.description(), retryWaitWorthTaking(error, 0) ? error.retryAfterSeconds : std::nullopt};
}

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
    for (int retries = 0;; ++retries) {
        auto requesting = requestEmbeddingOnce(requestParts, key, token);
        EmbeddingResult<QList<float>> result = co_await requesting;
        if (result || !self || !result.error().retryAfterSeconds || retries >= mostRetriesAfterWait)
            co_return result;
        auto pausing =
            pauseUnlessCancelled(this, token, std::chrono::seconds(*result.error().retryAfterSeconds));
        if (!co_await pausing)
            co_return failure(AIProviderError::cancelled());
    }
}

QCoro::Task<EmbeddingResult<QList<float>>>
EmbeddingService::requestEmbeddingOnce(QJsonArray parts, QString apiKey, CancelToken cancel) {
    const QJsonArray requestParts = parts;
    const QString key = apiKey;
    const CancelToken token = cancel;

    QString base = m_defaults.string(baseURLKey()).trimmed();
    if (base.isEmpty())
        base = defaultBaseURL();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString address =
        base + QStringLiteral("/v1beta/models/") + SonicMap::modelName() + QStringLiteral(":embedContent");
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery())
        co_return failure(AIProviderError::invalidEndpoint(address));
    if (!isLoopbackHttpAllowed(url))
        co_return failure(AIProviderError::insecureEndpoint(address));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The key travels in a header, never in the address, so no log or error text can show it.
    request.setRawHeader(QByteArrayLiteral("x-goog-api-key"), key.toUtf8());
    request.setTransferTimeout(SonicMap::requestTimeoutMs);
    const QJsonObject body{
        {QStringLiteral("model"), QString(QStringLiteral("models/") + SonicMap::modelName())},
        {QStringLiteral("content"), QJsonObject{{QStringLiteral("parts"), requestParts}}},
        {QStringLiteral("outputDimensionality"), int(SonicMap::dimensions)},
    };

    QPointer<EmbeddingService> self(this);
    ReplyPointer reply(session().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    auto waiting = waitForReply(reply.get(), token, -1, SonicMap::resourceTimeoutMs);
    co_await waiting;
    if (!self || token.isCancelled())
        co_return failure(AIProviderError::cancelled());

    const QByteArray replyBody = reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300))
        co_return failure(providerHttpError(status.toInt(), replyBody, reply->rawHeader("retry-after"), key));
    if (reply->error() != QNetworkReply::NoError || !status.isValid())
        co_return failure(AIProviderError::transportFailed(transportDescription(*reply)));

    const std::optional<QList<float>> values = valuesOf(replyBody);
    if (!values)
        co_return failure(
            AIProviderError::decodingFailed(QStringLiteral("the reply holds no embedding values.")));
    // A vector of another length would be read past its end by the map; it is never used.
    if (values->size() != SonicMap::dimensions)
        co_return EmbeddingFailure{QStringLiteral("The embedding service returned %1 values instead of %2.")
                                       .arg(values->size())
                                       .arg(SonicMap::dimensions)};
    co_return l2Normalized(*values);
}

QCoro::Task<std::optional<EmbeddingService::Media>>
EmbeddingService::downloadArtwork(PendingEmbedJob job, bool includeArtwork, CancelToken cancel) {
    const std::optional<QUrl> address = job.artworkURL;
    const CancelToken token = cancel;
    if (!includeArtwork || !address || !address->isValid())
        co_return std::nullopt;
    const QString scheme = address->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        co_return std::nullopt;

    QNetworkRequest request(*address);
    request.setTransferTimeout(SonicMap::requestTimeoutMs);
    QPointer<EmbeddingService> self(this);
    ReplyPointer reply(session().get(request));
    auto waiting = waitForReply(reply.get(), token, SonicMap::maxArtworkBytes, SonicMap::resourceTimeoutMs);
    co_await waiting;
    if (!self || token.isCancelled() || reply->error() != QNetworkReply::NoError)
        co_return std::nullopt;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QByteArray data = reply->readAll();
    if (data.isEmpty() || data.size() > SonicMap::maxArtworkBytes)
        co_return std::nullopt;
    QString mimeType =
        QString::fromLatin1(reply->rawHeader("content-type")).section(QLatin1Char(';'), 0, 0).trimmed();
    if (mimeType.isEmpty())
        mimeType = QStringLiteral("image/jpeg");
    // Only an image goes into the image part; an error page or anything else is left out.
    if (!mimeType.startsWith(QLatin1String("image/"), Qt::CaseInsensitive))
        co_return std::nullopt;
    co_return Media{data, mimeType.toLower()};
}

} // namespace lirn
