#pragma once

#include <QString>

// Every user-defaults key of the AI provider area, declared once.
namespace lirn::AISettingsKeys {

/// The chosen provider's raw value.
inline QString provider() {
    return QStringLiteral("lirn.ai.provider");
}
/// The model of one provider: "lirn.ai.model.<keychain account>".
inline QString model(const QString &keychainAccount) {
    return QStringLiteral("lirn.ai.model.") + keychainAccount;
}
/// The local OpenAI-compatible server's chat-completions address.
inline QString customBaseURL() {
    return QStringLiteral("lirn.ai.customBaseURL");
}

// Base addresses of the hosted providers (scheme and host, optionally a port), so tests and
// users can point them elsewhere; the request paths are fixed.
inline QString openRouterBaseURL() {
    return QStringLiteral("lirn.ai.openRouterBaseURL");
}
inline QString openAIBaseURL() {
    return QStringLiteral("lirn.ai.openAIBaseURL");
}
inline QString anthropicBaseURL() {
    return QStringLiteral("lirn.ai.anthropicBaseURL");
}
inline QString geminiBaseURL() {
    return QStringLiteral("lirn.ai.geminiBaseURL");
}

// Ports the local server detection probes on the loopback address.
inline QString ollamaProbePort() {
    return QStringLiteral("lirn.ai.ollamaProbePort");
}
inline QString lmStudioProbePort() {
    return QStringLiteral("lirn.ai.lmStudioProbePort");
}

} // namespace lirn::AISettingsKeys

namespace lirn::AISettingsDefaults {

/// The default local endpoint: plain http to this machine by its loopback host name.
inline QString customBaseURL() {
    return QStringLiteral("http://localhost:11434/v1/chat/completions");
}
inline QString openRouterBaseURL() {
    return QStringLiteral("https://openrouter.ai");
}
inline QString openAIBaseURL() {
    return QStringLiteral("https://api.openai.com");
}
inline QString anthropicBaseURL() {
    return QStringLiteral("https://api.anthropic.com");
}
inline QString geminiBaseURL() {
    return QStringLiteral("https://generativelanguage.googleapis.com");
}
inline int ollamaProbePort() {
    return 11434;
}
inline int lmStudioProbePort() {
    return 1234;
}

} // namespace lirn::AISettingsDefaults
