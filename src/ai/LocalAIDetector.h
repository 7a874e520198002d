#pragma once

#include "ai/DetectedLocalServer.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

namespace lirn {

class Defaults;

/// Looks for Ollama ("/api/tags" on port 11434) and LM Studio ("/v1/models" on port 1234) on
/// the loopback address, both at once, with short time-outs (1.2 s without data, 1.8 s in
/// all). The ports are settings (AISettingsKeys) so tests can probe their own fakes. Nothing
/// fails: a server that does not answer with a 2xx is absent; an unreadable listing gives a
/// server without models. Changes nothing by itself. Runs on the main thread's event loop.
class LocalAIDetector {
public:
    /// The servers found, Ollama first.
    static QCoro::Task<QList<DetectedLocalServer>> detect(const Defaults &defaults);
    static QCoro::Task<std::optional<DetectedLocalServer>> probeOllama(int port);
    static QCoro::Task<std::optional<DetectedLocalServer>> probeLMStudio(int port);
};

} // namespace lirn
