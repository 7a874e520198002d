#pragma once

#include "platform/network/NetworkLimits.h"

namespace lirn::ServiceLimits {

using namespace std::chrono_literals;

// The bounds of each outside service, side by side so they can be weighed against each other.
// Replies of these services are small JSON documents; a few megabytes leave ample room.

/// A language-model call: a long answer with its citations.
inline constexpr NetworkLimits modelReply{8 * 1024 * 1024, 180s, 0ms, RedirectRule::none, 0};
/// One card's embedding vector.
inline constexpr NetworkLimits embeddingReply{2 * 1024 * 1024, 60s, 0ms, RedirectRule::none, 0};
/// The shared knowledge server (findings, credits, shared vectors and summaries).
inline constexpr NetworkLimits knowledgeReply{8 * 1024 * 1024, 30s, 0ms, RedirectRule::none, 0};
/// The encyclopedia's summaries and search, whose redirects between titles stay on its host.
inline constexpr NetworkLimits encyclopediaReply{2 * 1024 * 1024, 30s, 0ms, RedirectRule::sameHost, 5};
/// One Apple Music web API reply.
inline constexpr NetworkLimits appleMusicReply{16 * 1024 * 1024, 60s, 0ms, RedirectRule::none, 0};
/// A cover, portrait or preview clip from an image or media host.
inline constexpr NetworkLimits mediaDownload{20 * 1024 * 1024, 30s, 0ms, RedirectRule::sameHost, 5};
/// The HEAD request that finds where a citation link leads.
inline constexpr NetworkLimits citationHead{64 * 1024, 4s, 0ms, RedirectRule::none, 0};
/// A probe of a model server on this computer.
inline constexpr NetworkLimits localServerProbe{1024 * 1024, 1800ms, 1200ms, RedirectRule::none, 0};

} // namespace lirn::ServiceLimits
