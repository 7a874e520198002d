/*
 * Maps each provider to its stored name, keychain account, default model and two capability flags.
 * The names serve as a two-way table: aiProviderRawValue() gives the text, and
 * aiProviderFromRawValue() finds the kind again by comparing that text across
 * allAIProviderKinds(). A kind added to the enum but not to that list could therefore be stored
 * but not read back.
 */
#include "ai/AIProviderKind.h"

namespace lirn {

QList<AIProviderKind> allAIProviderKinds() {
    return {AIProviderKind::openRouter, AIProviderKind::gemini, AIProviderKind::anthropic,
            AIProviderKind::openAI, AIProviderKind::customOpenAI};
}

QString aiProviderRawValue(AIProviderKind kind) {
    switch (kind) {
    case AIProviderKind::openRouter:
        return QStringLiteral("OpenRouter");
    case AIProviderKind::gemini:
        // Changing one of these texts makes a choice already stored under the old text unreadable;
        // AISettingsStore then starts with OpenRouter.
        return QStringLiteral("Google Gemini API");
    case AIProviderKind::anthropic:
        return QStringLiteral("Anthropic API");
    case AIProviderKind::openAI:
        return QStringLiteral("OpenAI API");
    case AIProviderKind::customOpenAI:
        return QStringLiteral("OpenAI-Compatible (Ollama / LM Studio)");
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return QString();
}

std::optional<AIProviderKind> aiProviderFromRawValue(const QString &text) {
    for (AIProviderKind kind : allAIProviderKinds()) {
        if (aiProviderRawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

// The account names both the keychain item and the model's settings key, so renaming one leaves
// the saved key and the saved model behind.
QString aiProviderKeychainAccount(AIProviderKind kind) {
    switch (kind) {
    case AIProviderKind::openRouter:
        return QStringLiteral("openrouter_api_key");
    case AIProviderKind::gemini:
        return QStringLiteral("gemini_api_key");
    case AIProviderKind::anthropic:
        return QStringLiteral("anthropic_api_key");
    case AIProviderKind::openAI:
        return QStringLiteral("openai_api_key");
    case AIProviderKind::customOpenAI:
        return QStringLiteral("custom_openai_api_key");
    }
    return QString();
}

QString aiProviderDefaultModel(AIProviderKind kind) {
    switch (kind) {
    case AIProviderKind::openRouter:
        return QStringLiteral("google/gemini-4-neon");
    case AIProviderKind::gemini:
        return QStringLiteral("gemini-4-neon");
    case AIProviderKind::anthropic:
        return QStringLiteral("claude-sonnet-5-5");
    case AIProviderKind::openAI:
        return QStringLiteral("gpt-6.2-sol");
    case AIProviderKind::customOpenAI:
        return QStringLiteral("llama3.3");
    }
    return QString();
}

bool aiProviderRequiresAPIKey(AIProviderKind kind) {
    return kind != AIProviderKind::customOpenAI;
}

bool aiProviderHasWebSearch(AIProviderKind kind) {
    return kind == AIProviderKind::openRouter || kind == AIProviderKind::gemini ||
           kind == AIProviderKind::anthropic;
}

} // namespace lirn
