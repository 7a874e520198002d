/*
 * Builds a cache row from a phrase and its vector, storing the vector as encoded bytes along with
 * its length, which vector() needs to decode those bytes again.
 */
#include "store/AxisPoleEmbedding.h"

#include "store/VectorMath.h"

#include "core/Clock.h"

namespace lirn {

AxisPoleEmbedding::AxisPoleEmbedding(const QString &phrase, const QString &modelName,
                                     const QList<float> &vector, const QUuid &id)
    : id(id), phraseKey(phrase.toLower().trimmed()), phrase(phrase), modelName(modelName),
      dimensions(vector.size()), vectorData(encodeFloatVector(vector)), updatedAt(Clock::now()) {}

QList<float> AxisPoleEmbedding::vector() const {
    return decodeFloatVector(vectorData, dimensions);
}

} // namespace lirn
