/*
 * Puts four loopback provider fakes behind one key and writes their addresses into the given
 * Defaults, so client code that reads those settings talks to the fakes. server() and setReplies()
 * then pick a fake by provider kind, and both use the same mapping.
 */
#include "support/ProviderFakes.h"

#include "ai/AISettingsKeys.h"
#include "core/Defaults.h"

namespace lirn::test {

ProviderFakes::ProviderFakes(Defaults &defaults, const QString &key) {
    openAI.setExpectedKey(key);
    openRouter.setExpectedKey(key);
    anthropic.setExpectedKey(key);
    gemini.setExpectedKey(key);
    // Only addresses go into the settings. The key is handed to the fakes alone, so a test has to
    // give the client the same key itself.
    defaults.setValue(AISettingsKeys::openAIBaseURL(), openAI.baseURL());
    defaults.setValue(AISettingsKeys::openRouterBaseURL(), openRouter.baseURL());
    defaults.setValue(AISettingsKeys::anthropicBaseURL(), anthropic.baseURL());
    defaults.setValue(AISettingsKeys::geminiBaseURL(), gemini.baseURL());
}

LoopbackHttpServer &ProviderFakes::server(AIProviderKind provider) {
    switch (provider) {
    case AIProviderKind::openRouter:
        return openRouter.server();
    case AIProviderKind::anthropic:
        return anthropic.server();
    case AIProviderKind::gemini:
        return gemini.server();
    // Every kind not named above lands on the OpenAI fake, including one added to the enum later.
    default:
        return openAI.server();
    }
}

void ProviderFakes::setReplies(AIProviderKind provider, const QList<CannedResponse> &replies) {
    switch (provider) {
    case AIProviderKind::openRouter:
        openRouter.setReplies(replies);
        break;
    case AIProviderKind::anthropic:
        anthropic.setReplies(replies);
        break;
    case AIProviderKind::gemini:
        gemini.setReplies(replies);
        break;
    default:
        openAI.setReplies(replies);
        break;
    }
}

} // namespace lirn::test
