#pragma once

#include <QString>

namespace lirn {

/// Defaults key of the public encyclopedia's base address (scheme and host, optionally a path
/// prefix); https, or plain http to a loopback host for local test servers.
inline const QString kEncyclopediaBaseURLKey = QStringLiteral("lirn.encyclopedia.baseURL");
/// The English-language encyclopedia's public API host.
inline const QString kEncyclopediaDefaultBaseURL = QStringLiteral("https://en.wikipedia.org");

} // namespace lirn
