#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/ProviderFakeFailure.h"
#include "support/ProviderFixtures.h"

#include <QList>

namespace lirn::test {

/// A loopback messages service as Anthropic documents it: POST "/v1/messages" with "x-api-key"
/// and "anthropic-version"; replies are "message" objects whose content holds text blocks and,
/// when the request carried the web-search tool and sources are set, a "server_tool_use"
/// block, a "web_search_tool_result" block and text blocks with "web_search_result_location"
/// citations. Errors come as {"type": "error", "error": {"type", "message"}}.
class AnthropicFake {
public:
    AnthropicFake();

    LoopbackHttpServer &server() { return m_server; }
    QString baseURL() const { return m_server.baseURL().toString(); }

    void setExpectedKey(const QString &key) { m_key = key; }
    /// The text blocks of the reply, in order.
    void setReplyTexts(const QStringList &texts) { m_texts = texts; }
    void setSources(const QList<FakeSource> &sources) { m_sources = sources; }
    void setFailure(ProviderFakeFailure failure) { m_failure = failure; }
    /// Answers a request that carries "temperature", "top_p" or "top_k" with the 400 the
    /// service gives for the models that do not take them.
    void setRejectsSampling(bool rejects) { m_rejectsSampling = rejects; }
    /// Replies sent in turn, after the key check, instead of the fake's own (e.g. fixtures).
    void setReplies(const QList<CannedResponse> &replies) { m_turns.set(replies); }

private:
    CannedResponse answer(const RecordedRequest &request) const;

    LoopbackHttpServer m_server;
    QString m_key;
    QStringList m_texts{QStringLiteral("{\"ok\":true}")};
    QList<FakeSource> m_sources;
    ProviderFakeFailure m_failure = ProviderFakeFailure::none;
    CannedTurns m_turns;
    bool m_rejectsSampling = false;
};

} // namespace lirn::test
