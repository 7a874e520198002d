/*
 * Packs an embedding's floats into bytes when a record is built, decodes them again on each
 * request, and checks a record against a model name and element count without decoding.
 */
#include "store/MusicEmbedding.h"

#include "store/VectorMath.h"

#include "core/Clock.h"

namespace lirn {

MusicEmbedding::MusicEmbedding(const QString &cacheKey, const QString &musicKitID, const QString &kindRaw,
                               const QString &title, const QString &subtitle, const QString &modelName,
                               const QList<float> &vector, bool includedArtwork, bool includedAudio)
    : id(QUuid::createUuid()), cacheKey(cacheKey), musicKitID(musicKitID), kindRaw(kindRaw), title(title),
      subtitle(subtitle), modelName(modelName), dimensions(vector.size()),
      vectorData(encodeFloatVector(vector)), includedArtwork(includedArtwork), includedAudio(includedAudio),
      updatedAt(Clock::now()) {}

QList<float> MusicEmbedding::vector() const {
    return decodeFloatVector(vectorData, dimensions);
}

bool MusicEmbedding::matches(const QString &model, qint64 count) const {
    // The remainder test is needed because the division rounds down: for a count of 3, 14 bytes
    // also divide to 3, but 14 % 4 is 2, so there is no match.
    return modelName == model && dimensions == count && vectorData.size() % 4 == 0 &&
           vectorData.size() / 4 == count;
}

} // namespace lirn
