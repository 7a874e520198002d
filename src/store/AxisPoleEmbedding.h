#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace lirn {

/// The cached embedding vector of one lens pole phrase.
struct AxisPoleEmbedding {
    QUuid id;
    /// The phrase lowercased, then trimmed of white space and newlines.
    QString phraseKey;
    QString phrase;
    QString modelName;
    qint64 dimensions = 0;
    QByteArray vectorData;
    QDateTime updatedAt;

    AxisPoleEmbedding() = default;
    /// A new row, updated now, not in any store.
    AxisPoleEmbedding(const QString &phrase, const QString &modelName, const QList<float> &vector,
                      const QUuid &id = QUuid::createUuid());

    QList<float> vector() const;
};

} // namespace lirn
