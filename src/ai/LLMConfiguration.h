#pragma once

#include "ai/AIProviderKind.h"

#include <QString>

namespace lirn {

/// One provider call's settings, a snapshot taken by AISettingsStore::configuration(): texts
/// trimmed, model never blank; apiKey and customBaseURL may be empty.
struct LLMConfiguration {
    AIProviderKind provider = AIProviderKind::openRouter;
    QString apiKey;
    QString model;
    QString customBaseURL;

    bool operator==(const LLMConfiguration &other) const = default;
};

} // namespace lirn
