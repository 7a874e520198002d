/*
 * Looks up cached vectors by key, in batches, and returns those that fit the requested model and
 * length. Each batch becomes one query through musicEmbeddingCacheKeyPredicate, and the results
 * gather in a single hash.
 */
#include "store/EmbeddingCache.h"

#include "store/StoreContext.h"
#include "store/VectorMath.h"

namespace lirn {

Condition musicEmbeddingCacheKeyPredicate(const QList<QString> &keys) {
    QVariantList values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append(key);
    return Condition::in(QStringLiteral("cacheKey"), values);
}

StoreResult<QHash<QString, QList<float>>> fetchCachedMusicEmbeddings(const QSet<QString> &cacheKeys,
                                                                     const QString &modelName,
                                                                     qint64 dimensions,
                                                                     StoreContext &context) {
    QHash<QString, QList<float>> vectors;
    if (cacheKeys.isEmpty())
        return vectors;
    const QList<QString> keys(cacheKeys.cbegin(), cacheKeys.cend());
    // With 1200 keys the batches hold 500, 500 and 200; mid shortens the last one by itself.
    for (qsizetype start = 0; start < keys.size(); start += kEmbeddingKeyBatch) {
        FetchDescriptor descriptor;
        descriptor.where.append(musicEmbeddingCacheKeyPredicate(keys.mid(start, kEmbeddingKeyBatch)));
        StoreResult<QList<MusicEmbedding>> rows = context.fetch<MusicEmbedding>(descriptor);
        // An error in a later batch also drops the vectors already gathered, so callers never get
        // a partial answer.
        if (!rows)
            return rows.error();
        for (const MusicEmbedding &row : std::as_const(*rows)) {
            // The query filters by key only, so rows for another model or length are dropped here
            // and their keys are simply absent from the result.
            if (row.matches(modelName, dimensions))
                vectors.insert(row.cacheKey, decodeFloatVector(row.vectorData, row.dimensions));
        }
    }
    return vectors;
}

} // namespace lirn
