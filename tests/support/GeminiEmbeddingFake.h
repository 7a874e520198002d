#pragma once

#include "support/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

namespace lirn::test {

/// A loopback embedding service as Gemini documents embedContent: POST
/// "/v1beta/models/<model>:embedContent" with the key in "x-goog-api-key" and the body
/// {"model": "models/<model>", "content": {"parts": [...]}, "outputDimensionality": n}, where a
/// part is {"text": ...} or {"inlineData": {"mimeType", "data" (base64)}}. It answers
/// {"embedding": {"values": [...]}} with a vector made from the request's text, so the same
/// text always gives the same vector. Errors come as {"error": {"code", "message", "status"}}.
class GeminiEmbeddingFake {
public:
    GeminiEmbeddingFake();

    LoopbackHttpServer &server() { return m_server; }
    QString baseURL() const { return m_server.baseURL().toString(); }
    static QString path();

    void setExpectedKey(const QString &key) { m_key = key; }
    /// How many values each reply holds (the documented default is the requested count).
    void setValueCount(int count) { m_valueCount = count; }
    /// Requests whose text contains this answer 500 with an INTERNAL error.
    void failTextContaining(const QString &text) { m_failingText = text; }
    /// The next `times` requests answer 429 RESOURCE_EXHAUSTED with the wait in the body's
    /// RetryInfo ("retryDelay", e.g. "27s"), as the service documents its rate limit.
    void setRateLimited(int times, const QString &retryDelay) {
        m_rateLimitedTimes = times;
        m_retryDelay = retryDelay;
    }
    /// Every answer waits this long, so overlapping requests can be counted.
    void setDelayMs(int milliseconds) { m_delayMs = milliseconds; }
    /// The most requests that were being answered at the same time.
    int maxConcurrent() const;

    /// The deterministic unit-length-free vector the fake gives a text.
    static QList<float> vectorFor(const QString &text, int count);

private:
    CannedResponse answer(const RecordedRequest &request);

    LoopbackHttpServer m_server;
    QString m_key;
    int m_valueCount = -1;
    QString m_failingText;
    int m_delayMs = 0;
    int m_rateLimitedTimes = 0;
    QString m_retryDelay;
    QElapsedTimer m_clock;
    QList<QPair<qint64, qint64>> m_spans;
};

} // namespace lirn::test
