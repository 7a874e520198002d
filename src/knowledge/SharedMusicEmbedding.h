#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// A sonic vector the shared knowledge server already holds for a catalog item. JSON keys are
/// the field names; all four are required.
struct SharedMusicEmbedding {
    /// The key under which the caller keeps the vector.
    QString cacheKey;
    QList<float> vector;
    bool includedArtwork = false;
    bool includedAudio = false;

    bool operator==(const SharedMusicEmbedding &other) const = default;

    /// The server's answer {"embeddings": [...]}; other keys are ignored.
    static std::optional<QList<SharedMusicEmbedding>> listFromAnswer(const QByteArray &text);
};

/// The server's answer {"poles": {phrase: vector}} to a phrase request; other keys are ignored.
std::optional<QHash<QString, QList<float>>> poleVectorsFromAnswer(const QByteArray &text);

} // namespace lirn
