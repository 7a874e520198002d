#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace lirn {

/// The cached embedding vector of one card's content, under the card's cache key.
struct MusicEmbedding {
    QUuid id;
    QString cacheKey;
    QString musicKitID;
    QString kindRaw;
    QString title;
    QString subtitle;
    QString modelName;
    qint64 dimensions = 0;
    /// The vector packed 4 bytes per element.
    QByteArray vectorData;
    bool includedArtwork = false;
    bool includedAudio = false;
    QDateTime updatedAt;

    MusicEmbedding() = default;
    /// A new row with a fresh id, updated now, not in any store.
    MusicEmbedding(const QString &cacheKey, const QString &musicKitID, const QString &kindRaw,
                   const QString &title, const QString &subtitle, const QString &modelName,
                   const QList<float> &vector, bool includedArtwork, bool includedAudio);

    /// The stored vector; empty when the bytes are too few or dimensions is not positive.
    QList<float> vector() const;
    /// Usable for this model and element count: same name (case-sensitive), same count, exact byte length.
    bool matches(const QString &model, qint64 count) const;
};

} // namespace lirn
