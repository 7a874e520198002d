#pragma once

#include "ai/AIProviderError.h"

#include <QString>

namespace lirn {

/// Why a research step did not produce its result.
struct ResearchError {
    enum class Kind {
        cancelled,          ///< the job was cancelled; the run ends quietly
        boardChanged,       ///< the page opened another board while the run waited; nothing lands
        webSearchRequired,  ///< the purpose needs web search and the provider has none; nothing sent
        contextUnavailable, ///< the page gave no description of the selected cards
        provider,           ///< the model call failed (see providerError)
        storeFailed,        ///< the result could not be stored (see text)
    };

    Kind kind = Kind::cancelled;
    AIProviderError providerError;
    QString text;

    static ResearchError of(Kind kind, const QString &text = {}) { return ResearchError{kind, {}, text}; }
    static ResearchError fromProvider(const AIProviderError &error) {
        return ResearchError{Kind::provider, error, {}};
    }

    /// True for the two ways a run is abandoned rather than failed.
    bool isAbandoned() const { return kind == Kind::cancelled || kind == Kind::boardChanged; }

    /// The user-facing text.
    QString description() const {
        switch (kind) {
        case Kind::cancelled:
            return QStringLiteral("The research was cancelled.");
        case Kind::boardChanged:
            return QStringLiteral("The research was stopped because another board was opened.");
        case Kind::webSearchRequired:
            return QStringLiteral("This research needs web search. Select Gemini, Anthropic or OpenRouter in "
                                  "Settings. No request was sent.");
        case Kind::contextUnavailable:
            return QStringLiteral("The selected cards could not be read from the board.");
        case Kind::provider:
            return providerError.description();
        case Kind::storeFailed:
            return text;
        }
        return QString();
    }
};

} // namespace lirn
