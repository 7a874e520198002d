#pragma once

#include <QString>
#include <QStringList>

namespace lirn {

/// A local OpenAI-compatible server found on this machine.
struct DetectedLocalServer {
    QString id;          ///< "ollama" or "lmstudio"
    QString name;        ///< "Ollama" or "LM Studio", for display
    QString endpointURL; ///< its chat-completions address, for AISettingsStore::setCustomBaseURL
    QStringList models;  ///< the model names it listed, in its order

    bool operator==(const DetectedLocalServer &other) const = default;
};

} // namespace lirn
