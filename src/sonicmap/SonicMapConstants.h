#pragma once

#include <QString>

namespace lirn::SonicMap {

/// The embedding model: the path segment of the endpoint and the model name of stored rows.
inline QString modelName() {
    return QStringLiteral("gemini-embedding-2");
}
/// Every sonic vector has exactly this many values; anything else is refused.
constexpr qsizetype dimensions = 768;
/// The keychain account of the embedding key.
inline QString keyAccount() {
    return QStringLiteral("gemini_api_key");
}
constexpr int maxRequestsInFlight = 5;
constexpr int maxInfluenceNames = 8;
constexpr int artworkPixels = 256;
constexpr int neighbourArtworkPixels = 400;
/// The cover is a 256 x 256 rendition; anything near this size is not a cover.
constexpr qint64 maxArtworkBytes = 4'499'999;

} // namespace lirn::SonicMap
