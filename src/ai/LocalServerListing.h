#pragma once

#include "ai/DetectedLocalServer.h"

#include <QByteArray>

#include <optional>

namespace lirn {

/// One HTTP answer to a local server's probe.
struct LocalServerAnswer {
    int status = 0;
    QByteArray body;
};

/// The two listings the probes read: Ollama's "/api/tags" ("models", each with "name") and LM
/// Studio's "/v1/models" ("data", each with "id").
enum class LocalServerListing { ollama, lmStudio };

/// The chat model names of a listing, in its order: every entry must carry its name for the
/// listing to count, empty names are left out, and so are entries whose "type" says they are
/// embedding models.
QStringList localServerChatModels(const QByteArray &body, LocalServerListing listing);

/// The server as a probe found it: present after a 2xx (with the listing's chat models) and
/// after a 401 or 403 (it is there and wants a key, needsKey); absent after any other answer
/// or none.
std::optional<DetectedLocalServer> localServerFound(const std::optional<LocalServerAnswer> &answer,
                                                    LocalServerListing listing, DetectedLocalServer server);

} // namespace lirn
