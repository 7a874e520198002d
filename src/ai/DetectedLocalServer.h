#pragma once

#include <QString>
#include <QStringList>

namespace lirn {

/// A local OpenAI-compatible server found on this machine.
struct DetectedLocalServer {
    QString id;          ///< "ollama" or "lmstudio"
    QString name;        ///< "Ollama" or "LM Studio", for display
    QString endpointURL; ///< its chat-completions address, for AISettingsStore::setCustomBaseURL
    QStringList models;  ///< the chat model names it listed, in its order
    /// It answered that it takes requests only with an API key (LM Studio with tokens on), so
    /// it could not list its models.
    bool needsKey = false;

    bool operator==(const DetectedLocalServer &other) const = default;
};

} // namespace lirn
