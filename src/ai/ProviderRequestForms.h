#pragma once

#include "ai/AIProviderKind.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace lirn {

/// The parts of each provider's request that its documentation revises over time: role names,
/// tool types and versions, header values. Each provider's forms are one table here, so moving
/// to a newer documented form is one edit.
struct OpenAIChatForm {
    QString instructionsRole; ///< the role of the message that carries the system text
    QJsonObject webPlugin;    ///< OpenRouter's web plugin; empty: none
};

struct AnthropicForm {
    QByteArray version;        ///< the "anthropic-version" header
    int maxTokens = 0;         ///< "max_tokens"
    QJsonObject webSearchTool; ///< the server tool sent with web search
    int maxPauses = 0;         ///< paused turns sent again before the reply counts as cut off
};

struct GeminiForm {
    QString apiVersion;     ///< the path's version segment
    QJsonObject searchTool; ///< the tool sent with web search
    QString jsonMimeType;   ///< "responseMimeType" when no search runs
};

/// The chat-completions forms of OpenRouter, OpenAI and a local server.
OpenAIChatForm openAIChatForm(AIProviderKind provider);
AnthropicForm anthropicForm();
GeminiForm geminiForm();

/// The sampling temperature of every research request.
inline constexpr double researchTemperature = 0.4;

/// Whether a model accepts sampling parameters ("temperature", "top_p", "top_k"). Some model
/// families reject any non-default value with a 400; they are listed in one table by provider
/// and family, and every other model takes them.
bool modelTakesSampling(AIProviderKind provider, const QString &model);

} // namespace lirn
