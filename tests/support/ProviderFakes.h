#pragma once

#include "ai/AIProviderKind.h"
#include "support/AnthropicFake.h"
#include "support/GeminiFake.h"
#include "support/OpenAIChatFake.h"

namespace lirn {
class Defaults;
}

namespace lirn::test {

/// The four hosted providers' fakes, each expecting one key, with the client's base-address
/// settings pointing at them.
struct ProviderFakes {
    ProviderFakes(Defaults &defaults, const QString &key);

    OpenAIChatFake openAI;
    OpenAIChatFake openRouter{QStringLiteral("/api/v1/chat/completions")};
    AnthropicFake anthropic;
    GeminiFake gemini;

    /// The server of the provider's fake; OpenAI's also serves the local provider.
    LoopbackHttpServer &server(AIProviderKind provider);
    /// Replies that provider's fake sends in turn instead of its own.
    void setReplies(AIProviderKind provider, const QList<CannedResponse> &replies);
};

} // namespace lirn::test
