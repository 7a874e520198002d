#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/ProviderFakeFailure.h"
#include "support/ProviderFixtures.h"

#include <QList>

namespace lirn::test {

/// A loopback chat-completions service in the OpenAI dialect, as OpenAI, OpenRouter and the
/// local servers speak it: POST <path> with "Authorization: Bearer <key>" (when a key is
/// expected), replies shaped as "chat.completion" objects, errors as {"error": {...}}. With
/// web sources set, the message carries OpenRouter's "url_citation" annotations.
class OpenAIChatFake {
public:
    /// path: "/v1/chat/completions" (OpenAI, local servers) or "/api/v1/chat/completions".
    explicit OpenAIChatFake(const QString &path = QStringLiteral("/v1/chat/completions"));

    LoopbackHttpServer &server() { return m_server; }
    /// Scheme, host and port, e.g. "http://127.0.0.1:5123".
    QString baseURL() const;
    /// The whole chat address.
    QString endpointURL() const;

    /// The key the fake accepts; empty: no Authorization header is required.
    void setExpectedKey(const QString &key) { m_key = key; }
    /// The assistant's content; a null text sends "content": null.
    void setReplyText(const QString &text) { m_text = text; }
    void setSources(const QList<FakeSource> &sources) { m_sources = sources; }
    void setFailure(ProviderFakeFailure failure) { m_failure = failure; }
    /// Replies sent in turn, after the key check, instead of the fake's own (e.g. fixtures).
    void setReplies(const QList<CannedResponse> &replies) { m_turns.set(replies); }
    /// Sends "choices": [] instead of one choice.
    void setNoChoices(bool none) { m_noChoices = none; }

private:
    CannedResponse answer(const RecordedRequest &request) const;

    LoopbackHttpServer m_server;
    QString m_path;
    QString m_key;
    QString m_text = QStringLiteral("{\"ok\":true}");
    QList<FakeSource> m_sources;
    ProviderFakeFailure m_failure = ProviderFakeFailure::none;
    CannedTurns m_turns;
    bool m_noChoices = false;
};

} // namespace lirn::test
