/*
 * Answers embedding requests over loopback with vectors computed from the request's text, or with
 * a scripted error. Each request passes through one handler, which records a time span, then
 * checks the key, the rate-limit counter, the body and the failing text before it builds the
 * vector. The recorded spans are what the concurrency count is later worked out from. Settings
 * apply to requests handled after they are set.
 */
#include "support/GeminiEmbeddingFake.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

namespace lirn::test {

namespace {

CannedResponse errorReply(int code, const QString &status, const QString &message) {
    return CannedResponse::json(
        QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code},
                                                          {QStringLiteral("message"), message},
                                                          {QStringLiteral("status"), status}}}},
        code);
}

} // namespace

GeminiEmbeddingFake::GeminiEmbeddingFake() {
    // The handler reads this clock for each span, so it has to run before a request can arrive.
    m_clock.start();
    m_server.route("POST", path(), [this](const RecordedRequest &request) { return answer(request); });
}

QString GeminiEmbeddingFake::path() {
    return QStringLiteral("/v1beta/models/gemini-embedding-2:embedContent");
}

QList<float> GeminiEmbeddingFake::vectorFor(const QString &text, int count) {
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    quint32 state = 2166136261u;
    // Folds the 32 digest bytes into one 32-bit seed. The unsigned arithmetic wraps, so the same
    // text gives the same seed on every platform.
    for (char c : digest)
        state = (state ^ quint8(c)) * 16777619u;
    QList<float> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves a value below 2^24, which stays non-negative as an int,
        // so the results lie between -1 and 1. For example, 5000 % 2001 is 998, less 1000 is -2,
        // which gives -0.002.
        values.append(float(int(state >> 8) % 2001 - 1000) / 1000.0f);
    }
    return values;
}

int GeminiEmbeddingFake::maxConcurrent() const {
    int most = 0;
    // The greatest overlap is reached at the start of some span, so testing the starts is enough.
    // Ends are exclusive: spans 0-50, 20-70 and 50-100 give 2, because the first is over when the
    // third begins.
    for (const auto &span : m_spans) {
        int overlapping = 0;
        for (const auto &other : m_spans)
            if (other.first <= span.first && span.first < other.second)
                ++overlapping;
        most = std::max(most, overlapping);
    }
    return most;
}

CannedResponse GeminiEmbeddingFake::answer(const RecordedRequest &request) {
    const qint64 now = m_clock.elapsed();
    // The span's end is predicted from the delay, not measured. At least 1 ms keeps the span from
    // being empty, so it counts itself even without a delay. Refused requests are recorded too.
    m_spans.append({now, now + std::max(m_delayMs, 1)});
    auto delayed = [this](CannedResponse response) { return response.withDelay(m_delayMs); };
    if (request.header("x-goog-api-key") != m_key.toUtf8())
        return delayed(errorReply(400, QStringLiteral("INVALID_ARGUMENT"),
                                  QStringLiteral("API key not valid. Please pass a valid API key.")));
    // Counted down after the key check, so a request with a wrong key does not use up a turn,
    // while one with a bad body does.
    if (m_rateLimitedTimes > 0) {
        --m_rateLimitedTimes;
        return delayed(CannedResponse::json(
            QJsonObject{{QStringLiteral("error"),
                         QJsonObject{{QStringLiteral("code"), 429},
                                     {QStringLiteral("message"),
                                      QStringLiteral("Resource has been exhausted (e.g. check quota).")},
                                     {QStringLiteral("status"), QStringLiteral("RESOURCE_EXHAUSTED")},
                                     {QStringLiteral("details"),
                                      QJsonArray{QJsonObject{
                                          {QStringLiteral("@type"),
                                           QStringLiteral("type.googleapis.com/google.rpc.RetryInfo")},
                                          {QStringLiteral("retryDelay"), m_retryDelay}}}}}}},
            429));
    }
    const QJsonObject body = request.jsonBody();
    const QJsonArray parts =
        body.value(QLatin1String("content")).toObject().value(QLatin1String("parts")).toArray();
    if (body.value(QLatin1String("model")).toString() != QLatin1String("models/gemini-embedding-2") ||
        parts.isEmpty())
        return delayed(
            errorReply(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid request.")));
    QString text;
    for (const QJsonValue &part : parts) {
        const QJsonObject object = part.toObject();
        if (object.contains(QLatin1String("text"))) {
            // Text parts are joined without a separator: "ab" and "c" give the same vector as
            // "abc".
            text += object.value(QLatin1String("text")).toString();
            continue;
        }
        const QJsonObject inlineData = object.value(QLatin1String("inlineData")).toObject();
        // Inline data is checked but does not enter the vector, so requests that differ just in
        // their data get equal vectors. Base64 decoding skips invalid characters here, so data is
        // refused when nothing at all decodes.
        if (inlineData.value(QLatin1String("mimeType")).toString().isEmpty() ||
            QByteArray::fromBase64(inlineData.value(QLatin1String("data")).toString().toLatin1()).isEmpty())
            return delayed(
                errorReply(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Invalid part.")));
    }
    // Every text contains the empty string, so without the first test an unset failing text would
    // fail each request.
    if (!m_failingText.isEmpty() && text.contains(m_failingText))
        return delayed(
            errorReply(500, QStringLiteral("INTERNAL"), QStringLiteral("An internal error has occurred.")));
    // A negative setting means the request decides, with 3072 when it names no whole number. A
    // setting of 0 is honoured and gives an empty list.
    const int count =
        m_valueCount >= 0 ? m_valueCount : body.value(QLatin1String("outputDimensionality")).toInt(3072);
    QJsonArray values;
    for (float value : vectorFor(text, count))
        values.append(double(value));
    return delayed(CannedResponse::json(
        QJsonObject{{QStringLiteral("embedding"), QJsonObject{{QStringLiteral("values"), values}}}}));
}

} // namespace lirn::test
