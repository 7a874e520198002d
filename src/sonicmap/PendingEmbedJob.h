#pragma once

#include "ai/page/WebCanvasManifestItem.h"
#include "store/CanvasNodeKind.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lirn {

/// One card still waiting for its sonic vector.
struct PendingEmbedJob {
    WebCanvasManifestItem item;
    QString cacheKey;
    CanvasNodeKind kind = CanvasNodeKind::album;
    /// The cover to send with the card; only when artwork is wanted and known.
    std::optional<QUrl> artworkURL;
    /// Up to eight documented influences of the card's artist, comma-separated.
    std::optional<QString> ombrelInfluences;
};

} // namespace lirn
