#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace lirn {

/// One track row of an album, playlist or artist listing. A plain value; its JSON form uses
/// the field names as keys, in declaration order.
struct TrackPreviewItem {
    /// The track's Apple Music identifier; the identity of the value.
    QString id;
    std::optional<qint64> trackNumber;
    QString title;
    QString artistName;
    std::optional<double> durationSeconds;
    std::optional<QString> artworkURLString;

    /// Field-by-field equality; a NaN duration is unequal to everything.
    bool operator==(const TrackPreviewItem &other) const;
    bool operator!=(const TrackPreviewItem &other) const { return !(*this == other); }

    /// "m:ss" (minutes unpadded and unbounded); empty when the duration is absent or not positive.
    QString durationText() const;

    QJsonObject toJsonObject() const;
    /// Compact JSON text with the keys in declaration order.
    QByteArray toJson() const;
    /// Strict decoding, the same rules as MusicItemSummary.
    static std::optional<TrackPreviewItem> fromJson(const QJsonObject &object);
    static std::optional<TrackPreviewItem> fromJson(const QByteArray &json);
};

/// Feeds all six fields in order (presence markers for optionals, -0 and 0 alike).
size_t qHash(const TrackPreviewItem &item, size_t seed = 0);

/// A compact JSON array of tracks: the content of an album track file.
QByteArray encodeTrackPreviewItems(const QList<TrackPreviewItem> &tracks);
/// Fails as a whole when the text is not an array or any element fails.
std::optional<QList<TrackPreviewItem>> decodeTrackPreviewItems(const QJsonArray &array);
std::optional<QList<TrackPreviewItem>> decodeTrackPreviewItems(const QByteArray &json);

} // namespace lirn
