#pragma once

#include <QString>

namespace lirn {

/// Defaults key of the grounding-redirect service's base address. Links on its host whose path
/// begins "/grounding-api-redirect/" are resolved to their destination before they open; the
/// HEAD request goes to this base with the link's path and query (tests point it at loopback).
inline const QString kGroundingRedirectBaseURLKey = QStringLiteral("lirn.browse.groundingRedirectBaseURL");
inline const QString kGroundingRedirectDefaultBaseURL =
    QStringLiteral("https://vertexaisearch.cloud.google.com");

} // namespace lirn
