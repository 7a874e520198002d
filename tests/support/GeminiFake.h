#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/ProviderFakeFailure.h"
#include "support/ProviderFixtures.h"

#include <QList>

namespace lirn::test {

/// A loopback generate-content service as Gemini documents it: POST
/// "/v1beta/models/<model>:generateContent" with the key in "x-goog-api-key"; replies hold
/// "candidates" with content parts and, when the request carried the google_search tool and
/// sources are set, "groundingMetadata" with "webSearchQueries", "groundingChunks" ({"web":
/// {"uri", "title"}}) and "groundingSupports" (a source's passage as the answer segment its
/// chunk grounds). Errors come as {"error": {"code", "message",
/// "status"}}. The model the request named (decoded) is kept for tests.
class GeminiFake {
public:
    GeminiFake();

    LoopbackHttpServer &server() { return m_server; }
    QString baseURL() const { return m_server.baseURL().toString(); }

    void setExpectedKey(const QString &key) { m_key = key; }
    /// The parts of the first candidate; a null text makes a part without "text".
    void setReplyParts(const QStringList &parts) { m_parts = parts; }
    void setSources(const QList<FakeSource> &sources) { m_sources = sources; }
    void setFailure(ProviderFakeFailure failure) { m_failure = failure; }
    /// Replies sent in turn, after the key check, instead of the fake's own (e.g. fixtures).
    void setReplies(const QList<CannedResponse> &replies) { m_turns.set(replies); }
    /// Sends "candidates": [].
    void setNoCandidates(bool none) { m_noCandidates = none; }

private:
    CannedResponse answer(const RecordedRequest &request) const;

    LoopbackHttpServer m_server;
    QString m_key;
    QStringList m_parts{QStringLiteral("{\"ok\":true}")};
    QList<FakeSource> m_sources;
    ProviderFakeFailure m_failure = ProviderFakeFailure::none;
    CannedTurns m_turns;
    bool m_noCandidates = false;
};

} // namespace lirn::test
