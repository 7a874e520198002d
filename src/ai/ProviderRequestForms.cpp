#include "ai/ProviderRequestForms.h"

#include <array>

namespace lirn {

namespace {

struct SamplingRule {
    AIProviderKind provider;
    const char *family; ///< a model id prefix, ending at a "-", ".", ":" or "@" or the end
};

// The model families that answer a request with a non-default temperature, top_p or top_k
// with 400. OpenRouter leaves out what a model does not take, and the local servers and Gemini
// take them all, so only the direct Anthropic and OpenAI families are listed.
constexpr std::array samplingRefused{
    SamplingRule{AIProviderKind::anthropic, "claude-sonnet-5"},
    SamplingRule{AIProviderKind::anthropic, "claude-opus-4-7"},
    SamplingRule{AIProviderKind::anthropic, "claude-opus-4-8"},
    // OpenAI's reasoning models.
    SamplingRule{AIProviderKind::openAI, "o1"},
    SamplingRule{AIProviderKind::openAI, "o3"},
    SamplingRule{AIProviderKind::openAI, "o4"},
    SamplingRule{AIProviderKind::openAI, "gpt-5"},
    SamplingRule{AIProviderKind::openAI, "gpt-6"},
};

bool inFamily(const QString &model, const QLatin1StringView family) {
    if (!model.startsWith(family, Qt::CaseInsensitive))
        return false;
    if (model.size() == family.size())
        return true;
    const QChar next = model.at(family.size());
    return next == u'-' || next == u'.' || next == u':' || next == u'@';
}

} // namespace

OpenAIChatForm openAIChatForm(AIProviderKind provider) {
    switch (provider) {
    case AIProviderKind::openRouter:
        // The web plugin searches on every request; the newer server tool leaves it to the
        // model whether to search at all, so a research pass could run without sources.
        return {QStringLiteral("system"), QJsonObject{{QStringLiteral("id"), QStringLiteral("web")},
                                                      {QStringLiteral("max_results"), 8}}};
    case AIProviderKind::openAI:
        // OpenAI's newer models take instructions as "developer"; its older ones read it as
        // "system".
        return {QStringLiteral("developer"), {}};
    default:
        // Local servers know only the older role.
        return {QStringLiteral("system"), {}};
    }
}

AnthropicForm anthropicForm() {
    // The newer search tool version filters results with code execution, which not every
    // model offers; this one works with all of them.
    return {"2023-06-01", 8192,
            QJsonObject{{QStringLiteral("type"), QStringLiteral("web_search_20250305")},
                        {QStringLiteral("name"), QStringLiteral("web_search")},
                        {QStringLiteral("max_uses"), 5}},
            3};
}

GeminiForm geminiForm() {
    return {QStringLiteral("v1beta"), QJsonObject{{QStringLiteral("google_search"), QJsonObject()}},
            QStringLiteral("application/json")};
}

bool modelTakesSampling(AIProviderKind provider, const QString &model) {
    for (const SamplingRule &rule : samplingRefused) {
        if (rule.provider == provider && inFamily(model.trimmed(), QLatin1StringView(rule.family)))
            return false;
    }
    return true;
}

} // namespace lirn
