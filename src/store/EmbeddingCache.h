#pragma once

#include "store/FetchDescriptor.h"
#include "store/StoreResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace lirn {

class StoreContext;

/// At most this many keys go into one store query.
constexpr qsizetype kEmbeddingKeyBatch = 500;

/// The condition that holds for MusicEmbedding rows whose cacheKey is one of the keys.
Condition musicEmbeddingCacheKeyPredicate(const QList<QString> &keys);

/// The usable cached vectors for these keys (model and element count must match exactly), one per
/// key; where several rows share a key the last one read wins. Fails as a whole on a store error.
StoreResult<QHash<QString, QList<float>>> fetchCachedMusicEmbeddings(const QSet<QString> &cacheKeys,
                                                                     const QString &modelName,
                                                                     qint64 dimensions,
                                                                     StoreContext &context);

} // namespace lirn
