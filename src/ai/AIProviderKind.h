#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// The language-model providers, in the order pickers offer them. The raw value (the display
/// name) is also the stored form of the choice and the name shown in messages and run records.
enum class AIProviderKind {
    openRouter,
    gemini,
    anthropic,
    openAI,
    customOpenAI,
};

/// Every provider, in picker order.
QList<AIProviderKind> allAIProviderKinds();
/// The display name, e.g. "Google Gemini API".
QString aiProviderRawValue(AIProviderKind kind);
/// Exactly one of the five raw values (case-sensitive, whole text); anything else gives none.
std::optional<AIProviderKind> aiProviderFromRawValue(const QString &text);
/// The keychain account of the provider's key, also the last part of its model settings key.
QString aiProviderKeychainAccount(AIProviderKind kind);
/// The model used when none is stored or the chosen one is blank.
QString aiProviderDefaultModel(AIProviderKind kind);
/// Whether a request may only be sent with a key (every provider but the local server).
bool aiProviderRequiresAPIKey(AIProviderKind kind);
/// Whether the provider has a web-search tool the client sends when asked.
bool aiProviderHasWebSearch(AIProviderKind kind);

} // namespace lirn
